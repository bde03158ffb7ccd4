#include "game/tour/Tour.h"

#include "game/practice/RecordText.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace game::tour {

namespace {

constexpr const char* header = "darts tour";

}  // namespace

// The levels are the computer's, climbing from a pub beginner's average of about 28 to level
// 7's 99, and the matches from a single leg to first to three, chosen with the phone-player
// model (tools/PhonePlayer.h) so that a strong player (4 mm taps, 60 ms gauge stops) wins the
// last match about a third of the time and a fair one (6 mm, 100 ms) can reach the sixth rung
// (the README has the table). The last is one leg against the best of the tour; the champion
// (level 9, better than any person) stays outside it, the start screen's default opponent.
const std::array<Opponent, opponentCount>& opponents() {
    static const std::array<Opponent, opponentCount> ladder = {{
        {"DENNIS PUGH", "ONLY CAME IN FOR THE QUIZ.", "PUB BEGINNER", 1, 1},
        {"MAGGIE LOWE", "I PLAY TUESDAYS. MOSTLY.", "PUB REGULAR", 2, 1},
        {"TERRY HALE", "LOSER BUYS THE ROUND.", "PUB TEAM", 3, 2},
        {"PRIYA NANDRA", "CAPTAIN OF THE RED LION.", "LEAGUE CAPTAIN", 4, 2},
        {"STAN KOWALSKI", "COUNTY TRIALS NEXT WEEK.", "COUNTY PLAYER", 5, 2},
        {"FIONA GRANT", "I NEVER MISS A DOUBLE TWICE.", "COUNTY CAPTAIN", 6, 2},
        {"RICO ALVAREZ", "TURNED PRO LAST SPRING.", "PROFESSIONAL", 6, 3},
        {"JACK MERCER", "NOBODY BEATS ME ON MY BOARD.", "THE TOUR CHAMPION", 7, 1},
    }};
    return ladder;
}

const Opponent* Progress::next() const {
    return complete() ? nullptr : &opponents()[static_cast<size_t>(std::max(beaten, 0))];
}

bool Progress::matchOver(bool won) {
    if (!won || complete()) return false;
    ++beaten;
    return complete();
}

Progress TourRecord::progress(const std::string& profile) const {
    std::string name = profile;
    std::replace(name.begin(), name.end(), '\n', ' ');
    const auto found = profiles_.find(name);
    return found == profiles_.end() ? Progress{} : found->second;
}

void TourRecord::set(const std::string& profile, Progress progress) {
    // A name is one line of the record: a line break in one would end it early.
    std::string name = profile;
    std::replace(name.begin(), name.end(), '\n', ' ');
    if (!name.empty()) profiles_[name] = progress;
}

// One line a profile: the opponents beaten, then the profile's name (which may hold spaces).
std::string TourRecord::toText() const {
    std::string text = std::string(header) + " " + std::to_string(layout_) + "\n";
    for (const auto& [profile, progress] : profiles_) text += std::to_string(progress.beaten) + " " + profile + "\n";
    for (const std::string& line : otherLines_) text += line + "\n";
    return text;
}

std::optional<TourRecord> TourRecord::fromText(const std::string& text, std::string& error) {
    using namespace game::practice;
    const std::vector<RecordLine> lines = recordLines(text);
    const std::optional<int32_t> layout = recordLayout(lines, header);
    if (!layout) {
        error = "the first line is not '" + std::string(header) + " 1'";
        return std::nullopt;
    }
    TourRecord record;
    record.layout_ = *layout;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i].text;
        const std::string where = "line " + std::to_string(lines[i].number);
        const std::vector<std::string> words = recordWords(line);
        const std::optional<int32_t> beaten = recordNumber(words[0]);
        if (!beaten) {
            // A newer version's line: kept as it is.
            record.otherLines_.push_back(line);
            continue;
        }
        if (*beaten < 0 || *beaten > opponentCount || words.size() < 2) {
            error = where + " is not a profile's progress";
            return std::nullopt;
        }
        // The name is the rest of the line, as it was written (spaces inside it kept).
        const std::string profile = line.substr(line.find(words[1], words[0].size()));
        if (record.profiles_.count(profile)) {
            error = where + " repeats " + profile;
            return std::nullopt;
        }
        record.profiles_[profile] = Progress{*beaten};
    }
    return record;
}

}  // namespace game::tour
