/*
 * Keeps a running tally of Cricket legs for each profile and turns it into text and back. addLeg
 * folds a finished leg into the figures, toText writes the book, and fromText accepts it only if
 * every profile's line has the expected shape. Writer and reader share the header but must agree
 * on word order, so a change to one needs the same change in the other.
 */
#include "game/CricketRecords.h"

#include "game/practice/RecordText.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace game {

using practice::recordLayout;
using practice::recordLines;
using practice::recordNumber;
using practice::recordWords;

namespace {
constexpr const char* header = "darts cricket records";
constexpr const char* figureNames[] = {"legs", "darts", "rounds", "marks", "best"};

// A sum kept from wrapping: a record is a tally, and a tally stops at the largest number.
int32_t added(int32_t a, int32_t b) {
    // Summed in 64 bits, since the 32-bit sum could overflow before the comparison: 2147483600 +
    // 100 gives 2147483647.
    const int64_t sum = int64_t{a} + b;
    return sum > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max() : int32_t(sum);
}
}  // namespace

// A won leg also counts as played, so wins never exceed legs played, which fromText insists on.
void CricketFigures::addLeg(const CricketStats& leg, bool won) {
    legsPlayed = added(legsPlayed, 1);
    if (won) legsWon = added(legsWon, 1);
    darts = added(darts, leg.darts);
    rounds = added(rounds, leg.turns);
    marks = added(marks, leg.marks);
    // Rounded to whole hundredths: 7 marks in 3 turns are 2.333, kept as 233. A leg without turns
    // has no average to compare.
    if (leg.turns > 0) bestLeg = std::max(bestLeg, int32_t(std::lround(leg.marksPerRound() * 100)));
}

// An unknown profile reads as zeros without being added; the non-const overload does add it. The
// zeros are static so that the returned reference stays valid.
const CricketFigures& CricketBook::of(const std::string& profile) const {
    static const CricketFigures none;
    const auto it = profiles_.find(profile);
    return it == profiles_.end() ? none : it->second;
}

std::vector<std::string> CricketBook::profiles() const {
    std::vector<std::string> names;
    for (const auto& [name, figures] : profiles_) names.push_back(name);
    return names;
}

// The map is sorted by name, so equal books give identical text.
std::string CricketBook::toText() const {
    std::string text = std::string(header) + " 1\n";
    for (const auto& [name, f] : profiles_) {
        text += "profile " + name + "\n";
        text += "legs " + std::to_string(f.legsPlayed) + " " + std::to_string(f.legsWon) + " darts " +
                std::to_string(f.darts) + " rounds " + std::to_string(f.rounds) + " marks " + std::to_string(f.marks) +
                " best " + std::to_string(f.bestLeg) + "\n";
    }
    return text;
}

std::optional<CricketBook> CricketBook::fromText(const std::string& text, std::string& error) {
    const std::vector<practice::RecordLine> lines = recordLines(text);
    if (recordLayout(lines, header) != 1) {
        error = "the first line is not '" + std::string(header) + " 1'";
        return std::nullopt;
    }
    CricketBook book;
    // The callback returns an empty string to accept a profile, or the reason for refusing it.
    error = practice::readProfiles(lines, [&](const std::string& name, const practice::RecordLine& figures) {
        // legs PLAYED WON darts D rounds R marks M best B
        const std::vector<std::string> words = recordWords(figures.text);
        const std::string figuresAt = "line " + std::to_string(figures.number);
        std::vector<int32_t> numbers;
        bool shaped = words.size() == 11 && words[0] == figureNames[0];
        // Labels sit at words 3, 5, 7 and 9, matching figureNames 1 to 4; the numbers lie between
        // them.
        for (size_t w = 3, n = 1; shaped && w < words.size(); w += 2, ++n) shaped = words[w] == figureNames[n];
        for (const size_t w : {1, 2, 4, 6, 8, 10}) {
            if (!shaped) break;
            const std::optional<int32_t> value = recordNumber(words[w]);
            shaped = value && *value >= 0;
            if (shaped) numbers.push_back(*value);
        }
        // The order of the tests matters: only a shaped line is sure to have filled all six
        // numbers.
        if (!shaped || numbers[1] > numbers[0])
            return figuresAt + " is not 'legs PLAYED WON darts D rounds R marks M best B' of whole numbers";
        book.profiles_[name] = {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
        return std::string();
    });
    // One bad profile discards the whole book, including those already read.
    if (!error.empty()) return std::nullopt;
    return book;
}

}  // namespace game
