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
constexpr const char* header = "darts lifetime statistics 1";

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
    std::string text = std::string(header) + "\n";
    for (const Entry& e : entries) text += std::string(e.name) + " " + std::to_string(this->*e.member) + "\n";
    return text;
}

std::optional<LifetimeStats> LifetimeStats::fromText(const std::string& text, std::string& error) {
    // The text's lines, as std::getline would give them (no string streams in the browser's program).
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\n', at), text.size());
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (lines.empty() || lines[0] != header) {
        error = "the first line is not '" + std::string(header) + "'";
        return std::nullopt;
    }
    LifetimeStats stats;
    bool seen[std::size(entries)] = {};
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const size_t number = i + 1;
        if (line.empty()) continue;
        const size_t space = line.find(' ');
        const std::string name = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        size_t k = 0;
        while (k < std::size(entries) && name != entries[k].name) ++k;
        if (k == std::size(entries)) {
            error = "line " + std::to_string(number) + ": unknown name '" + name + "'";
            return std::nullopt;
        }
        if (seen[k]) {
            error = "line " + std::to_string(number) + ": '" + name + "' a second time";
            return std::nullopt;
        }
        int32_t v = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), v);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size() || v < 0) {
            error = "line " + std::to_string(number) + ": '" + name + "' takes a whole number of 0 or more, not '" +
                    value + "'";
            return std::nullopt;
        }
        stats.*entries[k].member = v;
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
