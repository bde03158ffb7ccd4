/*
 * Keeps a running dart count and sum of squared misses for each profile name, and turns the book
 * into text and back. Play feeds in through add, of hands the totals out as an estimate, and
 * toText writes the lines that fromText parses. Both totals stay whole and non-negative, which the
 * text form and the overflow check rely on.
 */
#include "game/AccuracyRecords.h"

#include "game/practice/RecordText.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace game {

using practice::recordLayout;
using practice::recordLines;
using practice::recordWords;

namespace {
constexpr const char* header = "darts accuracy records";

// A whole number of 0 or more that fits in 63 bits.
std::optional<int64_t> wholeNumber(const std::string& word) {
    const char* first = word.data();
    const char* last = first + word.size();
    // from_chars takes no leading plus, so one is skipped here; a lone "+" is then empty and
    // refused.
    if (first != last && *first == '+') ++first;
    if (first == last) return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // Requiring end == last refuses trailing characters, so "12x" is no number, and a value past
    // 63 bits comes back as an error.
    if (error != std::errc() || end != last || value < 0) return std::nullopt;
    return value;
}

// A tally kept from wrapping: it stops at the largest number.
int64_t added(int64_t a, int64_t b) {
    // Comparing against max - b avoids overflowing in the test itself; this holds only while b is
    // not negative.
    return a > std::numeric_limits<int64_t>::max() - b ? std::numeric_limits<int64_t>::max() : a + b;
}
}  // namespace

AccuracyEstimate AccuracyBook::of(const std::string& profile) const {
    const auto it = profiles_.find(profile);
    if (it == profiles_.end()) return {};
    constexpr int64_t most = std::numeric_limits<int32_t>::max();
    return {int32_t(std::min(it->second.darts, most)), double(it->second.squares)};
}

void AccuracyBook::add(const std::string& profile, int32_t darts, double sumSquares) {
    // Written as a negation so that NaN is refused too. Returning before the lookup keeps a
    // refused call from creating an empty profile.
    if (darts <= 0 || !(sumSquares >= 0)) return;
    Kept& kept = profiles_[profile];
    kept.darts = added(kept.darts, darts);
    // The cap lies just under 2^63, so the cast below is defined even for an infinite sum. Each
    // call rounds separately: a sum of 0.4 adds its darts but no squares.
    const double squares = std::min(std::round(sumSquares), 9e18);
    kept.squares = added(kept.squares, int64_t(squares));
}

std::vector<std::string> AccuracyBook::profiles() const {
    std::vector<std::string> names;
    for (const auto& [name, kept] : profiles_) names.push_back(name);
    return names;
}

std::string AccuracyBook::toText() const {
    std::string text = std::string(header) + " 1\n";
    for (const auto& [name, kept] : profiles_)
        text += "profile " + name + "\ndarts " + std::to_string(kept.darts) + " squares " +
                std::to_string(kept.squares) + "\n";
    return text;
}

std::optional<AccuracyBook> AccuracyBook::fromText(const std::string& text, std::string& error) {
    const std::vector<practice::RecordLine> lines = recordLines(text);
    if (recordLayout(lines, header) != 1) {
        error = "the first line is not '" + std::string(header) + " 1'";
        return std::nullopt;
    }
    AccuracyBook book;
    // The callback returns an empty string to accept a profile, or the reason for refusing it.
    error = practice::readProfiles(lines, [&](const std::string& name, const practice::RecordLine& figures) {
        // darts D squares S
        const std::vector<std::string> words = recordWords(figures.text);
        std::optional<int64_t> darts, squares;
        if (words.size() == 4 && words[0] == "darts" && words[2] == "squares") {
            darts = wholeNumber(words[1]);
            squares = wholeNumber(words[3]);
        }
        if (!darts || !squares)
            return "line " + std::to_string(figures.number) +
                   " is not 'darts D squares S' of whole numbers of 0 or more";
        book.profiles_[name] = {*darts, *squares};
        return std::string();
    });
    if (!error.empty()) return std::nullopt;
    return book;
}

std::string spreadText(const AccuracyEstimate& estimate) {
    // lround takes halves away from zero, so 11.5 shows as 12.
    return "ABOUT " + std::to_string(std::lround(estimate.scatterMm())) + " MM";
}

}  // namespace game
