#include "game/practice/PracticeRecords.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace game::practice {

namespace {

// The first line names the record and its layout, so a later layout can still read this one.
constexpr const char* header = "darts practice records 1";

std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    for (size_t at = 0; at < line.size();) {
        const size_t end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

std::optional<int32_t> parseNumber(const std::string& word) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (word.empty() || error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

// A key is a game's id, and for the hundred darts ":" and the area's board name.
bool isKey(const std::string& key) {
    const size_t colon = key.find(':');
    const std::optional<GameKind> kind = parseGameId(std::string_view(key).substr(0, colon));
    if (!kind) return false;
    if (*kind != GameKind::HundredDarts) return colon == std::string::npos;
    if (colon == std::string::npos) return false;
    const std::optional<Area> area = parseArea(std::string_view(key).substr(colon + 1));
    return area && area->name() == key.substr(colon + 1);
}

GameKind kindOfKey(const std::string& key) { return *parseGameId(std::string_view(key).substr(0, key.find(':'))); }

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
    std::string text = std::string(header) + "\n";
    for (const auto& [key, record] : games_) {
        text += key + " " + std::to_string(record.played) + " " + (record.best ? std::to_string(*record.best) : "-");
        for (const int32_t score : record.recent) text += " " + std::to_string(score);
        text += "\n";
    }
    return text;
}

std::optional<PracticeRecords> PracticeRecords::fromText(const std::string& text, std::string& error) {
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.empty() || lines[0] != header) {
        error = "it is not a practice record";
        return std::nullopt;
    }
    PracticeRecords records;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string where = "line " + std::to_string(i + 1);
        const std::vector<std::string> words = splitWords(lines[i]);
        if (words.size() < 3 || !isKey(words[0])) {
            error = where + " is not a game's record";
            return std::nullopt;
        }
        if (records.games_.count(words[0])) {
            error = where + " repeats " + words[0];
            return std::nullopt;
        }
        GameRecord record;
        const std::optional<int32_t> played = parseNumber(words[1]);
        if (!played || *played < 0) {
            error = where + " has no count of games";
            return std::nullopt;
        }
        record.played = *played;
        if (words[2] != "-") {
            record.best = parseNumber(words[2]);
            if (!record.best) {
                error = where + " has no best";
                return std::nullopt;
            }
        }
        for (size_t w = 3; w < words.size(); ++w) {
            const std::optional<int32_t> score = parseNumber(words[w]);
            if (!score || record.recent.size() == recentResults) {
                error = where + " has a result that is not one";
                return std::nullopt;
            }
            record.recent.push_back(*score);
        }
        // A best that some recent result beats, or results without a best, were not written by this game.
        const GameKind kind = kindOfKey(words[0]);
        const bool consistent = record.best ? std::none_of(record.recent.begin(), record.recent.end(),
                                                           [&](int32_t s) { return isBetter(kind, s, *record.best); })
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
