#include "game/LifetimeStats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace game {

namespace {

// The first line names the record and its layout, so a later layout can still read this one.
constexpr const char* header = "darts lifetime statistics";

struct Entry {
    const char* name;
    int32_t LifetimeStats::*member;
};
constexpr Entry entries[] = {
    {"legsPlayed", &LifetimeStats::legsPlayed},   {"legsWon", &LifetimeStats::legsWon},
    {"bestLeg", &LifetimeStats::bestLeg},         {"darts", &LifetimeStats::darts},
    {"points", &LifetimeStats::points},           {"highestCheckout", &LifetimeStats::highestCheckout},
    {"oneEighties", &LifetimeStats::oneEighties},
};

// Sums that would pass the largest count stop there rather than wrap.
int32_t add(int32_t a, int32_t b) {
    const int64_t sum = int64_t(a) + b;
    return sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(sum);
}

}  // namespace

std::string LifetimeStats::toText() const {
    std::string text = std::string(header) + " " + std::to_string(std::max(layout, 1)) + "\n";
    for (const Entry& e : entries) text += std::string(e.name) + " " + std::to_string(this->*e.member) + "\n";
    for (const std::string& line : otherLines) text += line + "\n";
    return text;
}

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trimmed(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A whole number of 0 or more that fits, perhaps with a "+" before it.
std::optional<int32_t> count(const std::string& value) {
    const char* first = value.data();
    const char* last = first + value.size();
    if (first != last && *first == '+') ++first;
    if (first == last || *first < '0' || *first > '9') return std::nullopt;
    int32_t v = 0;
    const auto r = std::from_chars(first, last, v);
    if (r.ec != std::errc() || r.ptr != last || v < 0) return std::nullopt;
    return v;
}

// A record's text as a user may quote it in a message: printable ASCII, cut short.
std::string shown(const std::string& text) {
    std::string out;
    for (const char c : text.substr(0, 40)) out += c >= ' ' && c <= '~' ? c : '?';
    return text.size() > 40 ? out + "..." : out;
}

}  // namespace

std::optional<LifetimeStats> LifetimeStats::fromText(const std::string& whole, std::string& error) {
    // A byte-order mark before the first line is no part of it.
    const std::string text = whole.compare(0, 3, "\xEF\xBB\xBF") == 0 ? whole.substr(3) : whole;
    // The text's lines, as std::getline would give them (no string streams in the browser's program).
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(trimmed(text.substr(at, end - at)));
        at = end + 1;
    }
    LifetimeStats stats;
    // "darts lifetime statistics N": N is the layout, 1 here; a newer version's is read as far
    // as this one knows it.
    const std::string prefix = std::string(header) + " ";
    std::optional<int32_t> layout;
    if (!lines.empty() && lines[0].compare(0, prefix.size(), prefix) == 0)
        layout = count(trimmed(lines[0].substr(prefix.size())));
    if (!layout || *layout < 1) {
        error = "the first line is not '" + std::string(header) + " 1'";
        return std::nullopt;
    }
    stats.layout = *layout;
    bool seen[std::size(entries)] = {};
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t number = i + 1;
        if (line.empty()) continue;
        size_t space = 0;
        while (space < line.size() && !isSpace(line[space])) ++space;
        const std::string name = line.substr(0, space);
        const std::string value = trimmed(line.substr(space));
        size_t k = 0;
        while (k < std::size(entries) && name != entries[k].name) ++k;
        if (k == std::size(entries)) {
            // A newer version's line: kept as it is.
            stats.otherLines.push_back(line);
            continue;
        }
        if (seen[k]) {
            error = "line " + std::to_string(number) + ": '" + name + "' a second time";
            return std::nullopt;
        }
        const std::optional<int32_t> v = count(value);
        if (!v) {
            error = "line " + std::to_string(number) + ": '" + name +
                    "' takes a whole number from 0 to 2147483647, not '" + shown(value) + "'";
            return std::nullopt;
        }
        stats.*entries[k].member = *v;
        seen[k] = true;
    }
    for (size_t k = 0; k < std::size(entries); ++k)
        if (!seen[k]) {
            error = std::string("'") + entries[k].name + "' is missing";
            return std::nullopt;
        }
    if (stats.legsWon > stats.legsPlayed) {
        error = "more legs won than played";
        return std::nullopt;
    }
    return stats;
}

// ---- Profiles: the second layout ----

namespace {

constexpr int32_t profileLayout = 2;

struct FigureEntry {
    const char* name;
    int32_t GameFigures::*member;
};
constexpr FigureEntry figureEntries[] = {
    {"legsPlayed", &GameFigures::legsPlayed},
    {"legsWon", &GameFigures::legsWon},
    {"bestLeg", &GameFigures::bestLeg},
    {"darts", &GameFigures::darts},
    {"points", &GameFigures::points},
    {"firstNineDarts", &GameFigures::firstNineDarts},
    {"firstNinePoints", &GameFigures::firstNinePoints},
    {"highestCheckout", &GameFigures::highestCheckout},
    {"oneEighties", &GameFigures::oneEighties},
    {"doubleDarts", &GameFigures::doubleDarts},
    {"doublesHit", &GameFigures::doublesHit},
};

// A double as the record names it: D1 to D20, BULL.
std::string doubleName(size_t index) { return index == bullIndex ? "BULL" : "D" + std::to_string(index + 1); }
size_t doubleNamed(const std::string& name) {
    for (size_t i = 0; i < doubleCount; ++i)
        if (doubleName(i) == name) return i;
    return doubleCount;
}

// A name is one line of the record: a line break in one would end it early.
std::string oneLine(std::string name) {
    for (char& c : name)
        if (c == '\n' || c == '\r') c = ' ';
    return name;
}

std::vector<std::string> wordsOf(const std::string& line) {
    std::vector<std::string> words;
    for (size_t at = 0; at < line.size();) {
        while (at < line.size() && isSpace(line[at])) ++at;
        size_t end = at;
        while (end < line.size() && !isSpace(line[end])) ++end;
        if (end > at) words.push_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

}  // namespace

void GameFigures::addLeg(const PlayerStats& leg, bool won) {
    legsPlayed = add(legsPlayed, 1);
    darts = add(darts, leg.darts);
    points = add(points, leg.points);
    firstNineDarts = add(firstNineDarts, leg.firstNineDarts);
    firstNinePoints = add(firstNinePoints, leg.firstNinePoints);
    oneEighties = add(oneEighties, leg.oneEighties);
    doubleDarts = add(doubleDarts, leg.checkoutAttempts);
    doublesHit = add(doublesHit, leg.checkouts);
    for (size_t i = 0; i < doubleCount; ++i) {
        doubles[i].darts = add(doubles[i].darts, leg.doubles[i].darts);
        doubles[i].hits = add(doubles[i].hits, leg.doubles[i].hits);
    }
    if (won) {
        legsWon = add(legsWon, 1);
        if (bestLeg == 0 || leg.darts < bestLeg) bestLeg = leg.darts;
        if (leg.highestCheckout > highestCheckout) highestCheckout = leg.highestCheckout;
    }
    // A leg with no dart has no average to show.
    if (leg.darts > 0) {
        recent.push_back(int32_t(std::lround(leg.average() * 100)));
        if (recent.size() > recentLegs) recent.erase(recent.begin(), recent.end() - recentLegs);
    }
}

const GameFigures& LifetimeRecord::figures(const std::string& profile, int32_t game) const {
    static const GameFigures none;
    const auto found = figures_.find({oneLine(profile), game});
    return found == figures_.end() ? none : found->second;
}

GameFigures& LifetimeRecord::figures(const std::string& profile, int32_t game) {
    return figures_[{oneLine(profile), game}];
}

void LifetimeRecord::reset(const std::string& profile, int32_t game) {
    const auto found = figures_.find({oneLine(profile), game});
    if (found == figures_.end()) return;
    GameFigures fresh;
    fresh.otherLines = std::move(found->second.otherLines);
    found->second = std::move(fresh);
}

std::vector<LifetimeRecord::Key> LifetimeRecord::keys() const {
    std::vector<Key> all;
    for (const auto& entry : figures_) all.push_back(entry.first);
    return all;
}

// After the first line, a newer version's lines, then each profile's figures in each game: a
// line "profile GAME NAME", a line for each number, one for each double thrown at
// ("double D20 12 5": darts, hits) and the latest legs' averages in hundredths.
std::string LifetimeRecord::toText() const {
    std::string text = std::string(header) + " " + std::to_string(std::max(layout_, profileLayout)) + "\n";
    for (const std::string& line : otherLines_) text += line + "\n";
    for (const auto& [key, f] : figures_) {
        text += "profile " + std::to_string(key.second) + " " + key.first + "\n";
        for (const FigureEntry& e : figureEntries)
            text += std::string(e.name) + " " + std::to_string(f.*e.member) + "\n";
        for (size_t i = 0; i < doubleCount; ++i)
            if (f.doubles[i].darts || f.doubles[i].hits)
                text += "double " + doubleName(i) + " " + std::to_string(f.doubles[i].darts) + " " +
                        std::to_string(f.doubles[i].hits) + "\n";
        text += "recent";
        for (const int32_t average : f.recent) text += " " + std::to_string(average);
        text += "\n";
        for (const std::string& line : f.otherLines) text += line + "\n";
    }
    return text;
}

std::optional<LifetimeRecord> LifetimeRecord::fromText(const std::string& whole, std::string& error) {
    const std::string text = whole.compare(0, 3, "\xEF\xBB\xBF") == 0 ? whole.substr(3) : whole;
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(trimmed(text.substr(at, end - at)));
        at = end + 1;
    }
    const std::string prefix = std::string(header) + " ";
    std::optional<int32_t> layout;
    if (!lines.empty() && lines[0].compare(0, prefix.size(), prefix) == 0)
        layout = count(trimmed(lines[0].substr(prefix.size())));
    if (!layout || *layout < 1) {
        error = "the first line is not '" + std::string(header) + " 2'";
        return std::nullopt;
    }
    LifetimeRecord record;
    if (*layout == 1) {
        // The first layout: one player's numbers, 301 and 501 together, from before profiles.
        // They are the first profile's 501 figures; nothing of them is lost.
        const std::optional<LifetimeStats> old = LifetimeStats::fromText(whole, error);
        if (!old) return std::nullopt;
        GameFigures& f = record.figures(firstProfileName, 501);
        f.legsPlayed = old->legsPlayed;
        f.legsWon = old->legsWon;
        f.bestLeg = old->bestLeg;
        f.darts = old->darts;
        f.points = old->points;
        f.highestCheckout = old->highestCheckout;
        f.oneEighties = old->oneEighties;
        // A newer version's lines stay, before the profiles; one that would read as the start
        // of a profile's figures is marked as the old record's.
        for (const std::string& line : old->otherLines)
            record.otherLines_.push_back(wordsOf(line).front() == "profile" ? "old " + line : line);
        return record;
    }
    record.layout_ = *layout;
    GameFigures* current = nullptr;
    std::string currentName;
    bool seen[std::size(figureEntries)] = {};
    bool recentSeen = false;
    std::array<bool, doubleCount> doubleSeen{};
    // A profile's figures are whole: every number once, and no more won than played.
    const auto finish = [&]() -> bool {
        if (!current) return true;
        for (size_t k = 0; k < std::size(figureEntries); ++k)
            if (!seen[k]) {
                error = currentName + ": '" + figureEntries[k].name + "' is missing";
                return false;
            }
        if (current->legsWon > current->legsPlayed || current->doublesHit > current->doubleDarts) {
            error = currentName + ": more won than played";
            return false;
        }
        return true;
    };
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = "line " + std::to_string(i + 1);
        if (line.empty()) continue;
        const std::vector<std::string> words = wordsOf(line);
        if (words[0] == "profile") {
            if (!finish()) return std::nullopt;
            const std::optional<int32_t> game = words.size() > 1 ? count(words[1]) : std::nullopt;
            if (!game || *game < 2 || words.size() < 3) {
                error = where + ": 'profile' takes a game (301, 501) and a name";
                return std::nullopt;
            }
            // The name is the rest of the line, its inner spaces kept.
            const size_t gameAt = line.find(words[1], std::string("profile").size());
            const std::string name = trimmed(line.substr(gameAt + words[1].size()));
            if (record.figures_.count({name, *game})) {
                error = where + ": '" + shown(name) + "' in " + std::to_string(*game) + " a second time";
                return std::nullopt;
            }
            current = &record.figures_[{name, *game}];
            currentName = "'" + shown(name) + "' in " + std::to_string(*game);
            std::fill(std::begin(seen), std::end(seen), false);
            doubleSeen.fill(false);
            recentSeen = false;
            continue;
        }
        if (!current) {
            // Before the first profile: a newer version's line, kept as it is.
            record.otherLines_.push_back(line);
            continue;
        }
        if (words[0] == "recent") {
            if (recentSeen) {
                error = where + ": 'recent' a second time";
                return std::nullopt;
            }
            recentSeen = true;
            for (size_t w = 1; w < words.size(); ++w) {
                const std::optional<int32_t> average = count(words[w]);
                if (!average || *average > 18000) {
                    error = where + ": 'recent' takes averages in hundredths from 0 to 18000, not '" + shown(words[w]) +
                            "'";
                    return std::nullopt;
                }
                current->recent.push_back(*average);
            }
            // A newer version may keep more legs: the latest are the ones shown.
            if (current->recent.size() > GameFigures::recentLegs)
                current->recent.erase(current->recent.begin(), current->recent.end() - GameFigures::recentLegs);
            continue;
        }
        if (words[0] == "double") {
            const size_t slot = words.size() == 4 ? doubleNamed(words[1]) : doubleCount;
            const std::optional<int32_t> darts = slot < doubleCount ? count(words[2]) : std::nullopt;
            const std::optional<int32_t> hits = darts ? count(words[3]) : std::nullopt;
            if (!hits || *hits > *darts) {
                error = where + ": 'double' takes a double (D1 to D20, BULL), its darts and its hits, not '" +
                        shown(line) + "'";
                return std::nullopt;
            }
            if (doubleSeen[slot]) {
                error = where + ": " + words[1] + " a second time";
                return std::nullopt;
            }
            doubleSeen[slot] = true;
            current->doubles[slot] = {*darts, *hits};
            continue;
        }
        size_t k = 0;
        while (k < std::size(figureEntries) && words[0] != figureEntries[k].name) ++k;
        if (k == std::size(figureEntries)) {
            current->otherLines.push_back(line);
            continue;
        }
        if (seen[k]) {
            error = where + ": '" + words[0] + "' a second time";
            return std::nullopt;
        }
        const std::optional<int32_t> v = words.size() == 2 ? count(words[1]) : std::nullopt;
        if (!v) {
            error = where + ": '" + words[0] + "' takes a whole number from 0 to 2147483647, not '" +
                    shown(trimmed(line.substr(words[0].size()))) + "'";
            return std::nullopt;
        }
        current->*figureEntries[k].member = *v;
        seen[k] = true;
    }
    if (!finish()) return std::nullopt;
    return record;
}

}  // namespace game
