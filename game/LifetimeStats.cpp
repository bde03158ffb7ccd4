#include "game/LifetimeStats.h"

#include <algorithm>
#include <charconv>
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

void LifetimeStats::addLeg(const PlayerStats& leg, bool won) {
    legsPlayed = add(legsPlayed, 1);
    darts = add(darts, leg.darts);
    points = add(points, leg.points);
    oneEighties = add(oneEighties, leg.oneEighties);
    if (won) {
        legsWon = add(legsWon, 1);
        if (bestLeg == 0 || leg.darts < bestLeg) bestLeg = leg.darts;
        if (leg.highestCheckout > highestCheckout) highestCheckout = leg.highestCheckout;
    }
}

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

}  // namespace game
