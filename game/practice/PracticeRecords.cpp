#include "game/practice/PracticeRecords.h"

#include "game/practice/RecordText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace game::practice {

namespace {

// The first line names the record and its layout, so a later layout can still read this one.
constexpr const char* header = "darts practice records";

// A key is a game's id, and for the hundred darts ":" and the area's board name.
std::optional<GameKind> kindOfKey(const std::string& key) {
    const size_t colon = key.find(':');
    const std::optional<GameKind> kind = parseGameId(std::string_view(key).substr(0, colon));
    if (!kind) return std::nullopt;
    if (*kind != GameKind::HundredDarts) return colon == std::string::npos ? kind : std::nullopt;
    if (colon == std::string::npos) return std::nullopt;
    const std::optional<Area> area = parseArea(std::string_view(key).substr(colon + 1));
    return area && area->name() == key.substr(colon + 1) ? kind : std::nullopt;
}

}  // namespace

std::string PracticeRecords::key(const GameSetup& setup) {
    std::string id(gameId(setup.kind));
    if (setup.kind == GameKind::HundredDarts) id += ":" + setup.hundredDartsArea.name();
    return id;
}

const GameRecord* PracticeRecords::find(const std::string& key) const {
    const auto found = games_.find(key);
    return found == games_.end() ? nullptr : &found->second;
}

std::vector<std::string> PracticeRecords::keys() const {
    std::vector<std::string> all;
    for (const auto& entry : games_) all.push_back(entry.first);
    return all;
}

bool PracticeRecords::add(const GameSetup& setup, int32_t score) {
    GameRecord& record = games_[key(setup)];
    if (record.played < std::numeric_limits<int32_t>::max()) ++record.played;
    record.recent.insert(record.recent.begin(), score);
    if (record.recent.size() > recentResults) record.recent.resize(recentResults);
    if (record.best && !isBetter(setup.kind, score, *record.best)) return false;
    record.best = score;
    return true;
}

// One line a game: the key, the games played, the best ("-" before the first), the recent results.
std::string PracticeRecords::toText() const {
    std::string text = std::string(header) + " " + std::to_string(layout_) + "\n";
    for (const auto& [key, record] : games_) {
        text += key + " " + std::to_string(record.played) + " " + (record.best ? std::to_string(*record.best) : "-");
        for (const int32_t score : record.recent) text += " " + std::to_string(score);
        text += "\n";
    }
    for (const std::string& line : otherLines_) text += line + "\n";
    return text;
}

std::optional<PracticeRecords> PracticeRecords::fromText(const std::string& text, std::string& error) {
    const std::vector<RecordLine> lines = recordLines(text);
    const std::optional<int32_t> layout = recordLayout(lines, header);
    if (!layout) {
        error = "the first line is not '" + std::string(header) + " 1'";
        return std::nullopt;
    }
    PracticeRecords records;
    records.layout_ = *layout;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string where = "line " + std::to_string(lines[i].number);
        const std::vector<std::string> words = recordWords(lines[i].text);
        const std::optional<GameKind> kind = kindOfKey(words[0]);
        if (!kind) {
            // A game of a newer version: kept as it is.
            records.otherLines_.push_back(lines[i].text);
            continue;
        }
        if (records.games_.count(words[0])) {
            error = where + " repeats " + words[0];
            return std::nullopt;
        }
        GameRecord record;
        const std::optional<int32_t> played = words.size() > 1 ? recordNumber(words[1]) : std::nullopt;
        if (!played || *played < 0) {
            error = where + " has no count of games";
            return std::nullopt;
        }
        record.played = *played;
        if (words.size() < 3) {
            error = where + " has no best";
            return std::nullopt;
        }
        if (words[2] != "-") {
            record.best = recordNumber(words[2]);
            if (!record.best) {
                error = where + " has no best";
                return std::nullopt;
            }
        }
        for (size_t w = 3; w < words.size(); ++w) {
            const std::optional<int32_t> score = recordNumber(words[w]);
            if (!score || record.recent.size() == recentResults) {
                error = where + " has a result that is not one";
                return std::nullopt;
            }
            record.recent.push_back(*score);
        }
        // A best that some recent result beats, or results without a best, were not written by this game.
        const bool consistent = record.best ? std::none_of(record.recent.begin(), record.recent.end(),
                                                           [&](int32_t s) { return isBetter(*kind, s, *record.best); })
                                            : record.recent.empty();
        if (!consistent || static_cast<size_t>(record.played) < record.recent.size()) {
            error = where + " does not add up";
            return std::nullopt;
        }
        records.games_[words[0]] = record;
    }
    return records;
}

}  // namespace game::practice
