#include "game/tour/Tour.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace game::tour {

namespace {

constexpr const char* header = "darts tour 1";

}  // namespace

// The levels are the computer's five; the matches grow from a single leg to first to five.
const std::array<Opponent, opponentCount>& opponents() {
    static const std::array<Opponent, opponentCount> ladder = {{
        {"DENNIS PUGH", "ONLY CAME IN FOR THE QUIZ.", "PUB BEGINNER", 1, 1},
        {"MAGGIE LOWE", "I PLAY TUESDAYS. MOSTLY.", "PUB REGULAR", 1, 1},
        {"TERRY HALE", "LOSER BUYS THE ROUND.", "PUB TEAM", 2, 2},
        {"PRIYA NANDRA", "CAPTAIN OF THE RED LION.", "LEAGUE CAPTAIN", 2, 2},
        {"STAN KOWALSKI", "COUNTY TRIALS NEXT WEEK.", "COUNTY PLAYER", 3, 3},
        {"FIONA GRANT", "I NEVER MISS A DOUBLE TWICE.", "COUNTY CAPTAIN", 3, 3},
        {"RICO ALVAREZ", "TURNED PRO LAST SPRING.", "PROFESSIONAL", 4, 4},
        {"JACK MERCER", "NOBODY BEATS ME ON MY BOARD.", "THE CHAMPION", 5, 5},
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
    std::string text = std::string(header) + "\n";
    for (const auto& [profile, progress] : profiles_) text += std::to_string(progress.beaten) + " " + profile + "\n";
    return text;
}

std::optional<TourRecord> TourRecord::fromText(const std::string& text, std::string& error) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.empty() || lines[0] != header) {
        error = "it is not a tour record";
        return std::nullopt;
    }
    TourRecord record;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = "line " + std::to_string(i + 1);
        const size_t space = line.find(' ');
        int32_t beaten = -1;
        const auto [end, failed] = std::from_chars(line.data(), line.data() + std::min(space, line.size()), beaten);
        if (space == std::string::npos || failed != std::errc() || end != line.data() + space || beaten < 0 ||
            beaten > opponentCount || space + 1 == line.size()) {
            error = where + " is not a profile's progress";
            return std::nullopt;
        }
        const std::string profile = line.substr(space + 1);
        if (record.profiles_.count(profile)) {
            error = where + " repeats " + profile;
            return std::nullopt;
        }
        record.profiles_[profile] = Progress{beaten};
    }
    return record;
}

}  // namespace game::tour
