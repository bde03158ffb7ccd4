/*
 * Integer arithmetic and parsing that throw instead of wrapping round. The operations work in 64
 * bits, where no sum, difference or product of two int32 values can overflow, and narrow then
 * checks that the result fits.
 */
#include "engine/core/Checked.h"

#include "engine/core/Errors.h"

#include <limits>
#include <string>

namespace engine {

namespace {

int32_t narrow(int64_t value, const char* what) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw OverflowException(std::string("Arithmetic operation resulted in an overflow (") + what + ")");
    return static_cast<int32_t>(value);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

// The operand is widened before the operation: 2147483647 + 1 becomes 2147483648, which narrow can
// see and reject.
int32_t checkedAdd(int32_t a, int32_t b) { return narrow(int64_t{a} + b, "addition"); }
int32_t checkedSub(int32_t a, int32_t b) { return narrow(int64_t{a} - b, "subtraction"); }
int32_t checkedMul(int32_t a, int32_t b) { return narrow(int64_t{a} * b, "multiplication"); }

int32_t parseInt(std::string_view text) {
    // Taken before trimming, so that errors show the text as it was given.
    const std::string quoted = "'" + std::string(text) + "'";
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isSpace(text[begin])) ++begin;
    while (end > begin && isSpace(text[end - 1])) --end;

    bool negative = false;
    if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // Catches empty text, blanks alone and a sign with nothing after it.
    if (begin == end) throw FormatException("Input string " + quoted + " was not in a correct format");

    // Accumulate as a negative number so that the most negative int32 parses too.
    int64_t value = 0;
    bool tooLarge = false;
    for (size_t i = begin; i < end; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') throw FormatException("Input string " + quoted + " was not in a correct format");
        // Once out of range the value is left alone, so a long run of digits cannot overflow the
        // 64 bits. The loop still goes on, because a later bad character must give a
        // FormatException, not an OverflowException.
        if (!tooLarge) {
            value = value * 10 - (c - '0');
            if (value < std::numeric_limits<int32_t>::min()) tooLarge = true;
        }
    }
    // "2147483648" has passed the loop as the most negative int32; turned positive it is one too
    // large and is caught below.
    if (!negative) value = -value;
    if (tooLarge || value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
        throw OverflowException("Value " + quoted + " was either too large or too small for an Int32");
    return static_cast<int32_t>(value);
}

}  // namespace engine
