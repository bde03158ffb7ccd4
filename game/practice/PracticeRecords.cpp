#include "game/practice/PracticeRecords.h"

#include "game/practice/RecordText.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace game::practice {

namespace {

// The first line names the record and its layout, so a later layout can still read this one.
constexpr const char* header = "darts practice records";

// The forms of two games kept apart from the form their id alone names: round the clock without
// skipping (the plain id is the skipping form, as records kept before the choice were played),
// twenty-seven with its bull round (the plain id is the form that ends at D20).
constexpr const char* plainClockForm = "no-skips";
constexpr const char* bullRoundForm = "bull";

// A key is a game's id, and for the hundred darts ":" and the area's board name; for the forms
// above ":" and the form's name.
std::optional<GameKind> kindOfKey(const std::string& key) {
    const size_t colon = key.find(':');
    const std::optional<GameKind> kind = parseGameId(std::string_view(key).substr(0, colon));
    if (!kind) return std::nullopt;
    if (colon != std::string::npos && *kind == GameKind::RoundTheClock)
        return key.substr(colon + 1) == plainClockForm ? kind : std::nullopt;
    if (colon != std::string::npos && *kind == GameKind::TwentySeven)
        return key.substr(colon + 1) == bullRoundForm ? kind : std::nullopt;
    if (*kind != GameKind::HundredDarts) return colon == std::string::npos ? kind : std::nullopt;
    if (colon == std::string::npos) return std::nullopt;
    const std::optional<Area> area = parseArea(std::string_view(key).substr(colon + 1));
    return area && area->name() == key.substr(colon + 1) ? kind : std::nullopt;
}

}  // namespace

std::string PracticeRecords::key(const GameSetup& setup) {
    std::string id(gameId(setup.kind));
    if (setup.kind == GameKind::HundredDarts) id += ":" + setup.hundredDartsArea.name();
    if (setup.kind == GameKind::RoundTheClock && !setup.clockSkips) id += std::string(":") + plainClockForm;
    if (setup.kind == GameKind::TwentySeven && setup.twentySevenBull) id += std::string(":") + bullRoundForm;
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

namespace {

constexpr int32_t bookLayout = 2;
constexpr const char* firstProfile = "PLAYER 1";

// A name is one line of the record: a line break in one would end it early.
std::string oneLine(std::string name) {
    std::replace(name.begin(), name.end(), '\n', ' ');
    std::replace(name.begin(), name.end(), '\r', ' ');
    return name;
}

}  // namespace

const PracticeRecords& PracticeBook::of(const std::string& profile) const {
    static const PracticeRecords none;
    const auto found = profiles_.find(oneLine(profile));
    return found == profiles_.end() ? none : found->second;
}

PracticeRecords& PracticeBook::of(const std::string& profile) { return profiles_[oneLine(profile)]; }

std::vector<std::string> PracticeBook::profiles() const {
    std::vector<std::string> names;
    for (const auto& entry : profiles_) names.push_back(entry.first);
    return names;
}

std::string PracticeBook::toText() const {
    std::string text = std::string(header) + " " + std::to_string(std::max(layout_, bookLayout)) + "\n";
    for (const auto& [name, records] : profiles_) {
        const std::string own = records.toText();
        text += "profile " + name + "\n" + own.substr(own.find('\n') + 1);
    }
    return text;
}

std::optional<PracticeBook> PracticeBook::fromText(const std::string& text, std::string& error) {
    const std::vector<RecordLine> lines = recordLines(text);
    const std::optional<int32_t> layout = recordLayout(lines, header);
    if (!layout) {
        error = "the first line is not '" + std::string(header) + " 2'";
        return std::nullopt;
    }
    // Each profile's lines, read as a record of their own that keeps the line numbers of the whole.
    struct Section {
        std::string name;
        std::vector<RecordLine> lines;
    };
    std::vector<Section> sections = {{firstProfile, {}}};
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> words = recordWords(lines[i].text);
        if (words[0] != "profile") {
            sections.back().lines.push_back(lines[i]);
            continue;
        }
        if (words.size() < 2) {
            error = "line " + std::to_string(lines[i].number) + ": 'profile' takes a name";
            return std::nullopt;
        }
        const std::string& line = lines[i].text;
        std::string name = line.substr(line.find(words[1], std::string("profile").size()));
        for (size_t k = 1; k < sections.size(); ++k)
            if (sections[k].name == name) {
                error = "line " + std::to_string(lines[i].number) + " repeats " + name;
                return std::nullopt;
            }
        sections.push_back({std::move(name), {}});
    }
    PracticeBook book;
    book.layout_ = std::max(*layout, bookLayout);
    for (const Section& s : sections) {
        if (&s == &sections.front() && s.lines.empty()) continue;  // nothing before the first profile
        std::string own = std::string(header) + " " + std::to_string(*layout) + "\n";
        size_t at = 1;
        for (const RecordLine& line : s.lines) {
            for (; at + 1 < line.number; ++at) own += "\n";
            own += line.text + "\n";
            ++at;
        }
        std::optional<PracticeRecords> read = PracticeRecords::fromText(own, error);
        if (!read) return std::nullopt;
        PracticeRecords& records = book.profiles_[s.name];
        // The first profile's lines before any "profile" line and under its own name are one.
        for (auto& [key, record] : read->games_) {
            if (records.games_.count(key)) {
                error = s.name + " repeats " + key;
                return std::nullopt;
            }
            records.games_[key] = record;
        }
        records.otherLines_.insert(records.otherLines_.end(), read->otherLines_.begin(), read->otherLines_.end());
    }
    return book;
}

}  // namespace game::practice
