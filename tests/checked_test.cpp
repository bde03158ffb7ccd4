// Checked 32-bit arithmetic and the integer parse behind scores and board area names: a board
// name that is not a number must raise FormatException, a total that cannot fit must raise
// OverflowException, and neither may wrap or silently give 0.
#include "engine/core/Checked.h"
#include "engine/core/Errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using engine::checkedAdd;
using engine::checkedMul;
using engine::checkedSub;
using engine::FormatException;
using engine::OverflowException;
using engine::parseInt;

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

enum class Outcome { Value, Format, Overflow };

struct ParseCase {
    std::string text;
    Outcome outcome;
    int32_t value = 0;
};

std::string shown(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + "\"";
}

TEST(ParseInt, AcceptsOnlySpaceSignDigitsAndRaisesTheRightError) {
    const std::vector<ParseCase> cases = {
        // digits, with white space on either side and at most one sign
        {"0", Outcome::Value, 0},
        {"7", Outcome::Value, 7},
        {"20", Outcome::Value, 20},
        {"007", Outcome::Value, 7},
        {"  25", Outcome::Value, 25},
        {"25  ", Outcome::Value, 25},
        {"\t 19 \n", Outcome::Value, 19},
        {"\r\n-3\t", Outcome::Value, -3},
        {"+5", Outcome::Value, 5},
        {"-5", Outcome::Value, -5},
        {"-0", Outcome::Value, 0},
        {" +12 ", Outcome::Value, 12},
        // the ends of the 32-bit range parse exactly
        {"2147483647", Outcome::Value, kMax},
        {"+2147483647", Outcome::Value, kMax},
        {"-2147483648", Outcome::Value, kMin},
        {"  -2147483648  ", Outcome::Value, kMin},
        {"-0002147483648", Outcome::Value, kMin},
        // not a number at all
        {"", Outcome::Format},
        {"   ", Outcome::Format},
        {"+", Outcome::Format},
        {"-", Outcome::Format},
        {" - ", Outcome::Format},
        {"+-1", Outcome::Format},
        {"--1", Outcome::Format},
        {"++1", Outcome::Format},
        {"1 2", Outcome::Format},
        {"- 1", Outcome::Format},
        {"1-", Outcome::Format},
        {"abc", Outcome::Format},
        {"1a", Outcome::Format},
        {"a1", Outcome::Format},
        {"2O", Outcome::Format},  // letter O, as a mistyped board name might have
        {"1.5", Outcome::Format},
        {"0x10", Outcome::Format},
        {"1,000", Outcome::Format},
        {"_5", Outcome::Format},
        // a long run of digits with a letter in it is still not a number
        {"99999999999x", Outcome::Format},
        // one past either end, and far past
        {"2147483648", Outcome::Overflow},
        {"+2147483648", Outcome::Overflow},
        {"-2147483649", Outcome::Overflow},
        {"4294967296", Outcome::Overflow},
        {"99999999999999999999", Outcome::Overflow},
        // 2^64 and 2^64 + 5: an accumulator that wraps would read these as 0 and 5
        {"18446744073709551616", Outcome::Overflow},
        {"-18446744073709551621", Outcome::Overflow},
        {"-99999999999999999999", Outcome::Overflow},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE("parseInt(" + shown(c.text) + ")");
        switch (c.outcome) {
            case Outcome::Value:
                EXPECT_EQ(parseInt(c.text), c.value);
                break;
            case Outcome::Format:
                try {
                    parseInt(c.text);
                    ADD_FAILURE() << "no error raised";
                } catch (const FormatException& e) {
                    EXPECT_STREQ(e.type(), "FormatException");
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "wrong error: " << e.what();
                }
                break;
            case Outcome::Overflow:
                try {
                    parseInt(c.text);
                    ADD_FAILURE() << "no error raised";
                } catch (const OverflowException& e) {
                    EXPECT_STREQ(e.type(), "OverflowException");
                } catch (const std::exception& e) {
                    ADD_FAILURE() << "wrong error: " << e.what();
                }
                break;
        }
    }
}

TEST(ParseInt, ReadsOnlyTheGivenView) {
    // Board names are parsed from a slice of the name; the characters after it must not count.
    const std::string name = "T20_inner";
    EXPECT_EQ(parseInt(std::string_view(name).substr(1, 2)), 20);
    EXPECT_THROW(parseInt(std::string_view(name).substr(1, 3)), FormatException);
}

enum class Op { Add, Sub, Mul };

struct ArithmeticCase {
    Op op;
    int32_t a, b;
    bool overflows;
};

TEST(CheckedArithmetic, GivesTheExactResultOrRaisesOverflow) {
    const std::vector<ArithmeticCase> cases = {
        {Op::Add, 501, -60, false},      {Op::Add, kMax, 0, false},      {Op::Add, kMax, kMin, false},
        {Op::Add, kMax - 1, 1, false},   {Op::Add, kMin + 1, -1, false}, {Op::Add, kMax, 1, true},
        {Op::Add, 1, kMax, true},        {Op::Add, kMin, -1, true},      {Op::Add, kMax, kMax, true},
        {Op::Add, kMin, kMin, true},     {Op::Sub, 60, 41, false},       {Op::Sub, -1, kMin, false},
        {Op::Sub, kMin, 0, false},       {Op::Sub, kMin, 1, true},       {Op::Sub, 0, kMin, true},
        {Op::Sub, kMax, -1, true},       {Op::Sub, kMin, kMax, true},    {Op::Mul, 20, 3, false},
        {Op::Mul, 0, kMin, false},       {Op::Mul, -1, kMax, false},     {Op::Mul, 46340, 46340, false},
        {Op::Mul, -65536, 32768, false},                                 // exactly the most negative value
        {Op::Mul, 46341, 46341, true},   {Op::Mul, 65536, 32768, true},  // 2^31, one past the top
        {Op::Mul, kMin, -1, true},       {Op::Mul, -1, kMin, true},      {Op::Mul, kMax, 2, true},
        {Op::Mul, kMin, 2, true},
    };
    for (const ArithmeticCase& c : cases) {
        const char* name = c.op == Op::Add ? "checkedAdd" : c.op == Op::Sub ? "checkedSub" : "checkedMul";
        SCOPED_TRACE(std::string(name) + "(" + std::to_string(c.a) + ", " + std::to_string(c.b) + ")");
        const int64_t exact = c.op == Op::Add   ? int64_t{c.a} + c.b
                              : c.op == Op::Sub ? int64_t{c.a} - c.b
                                                : int64_t{c.a} * c.b;
        // The table states which cases leave the range; check the table against the exact value.
        ASSERT_EQ(c.overflows, exact < kMin || exact > kMax);
        auto run = [&] {
            return c.op == Op::Add   ? checkedAdd(c.a, c.b)
                   : c.op == Op::Sub ? checkedSub(c.a, c.b)
                                     : checkedMul(c.a, c.b);
        };
        if (c.overflows) {
            try {
                run();
                ADD_FAILURE() << "no error raised";
            } catch (const OverflowException& e) {
                EXPECT_STREQ(e.type(), "OverflowException");
            }
        } else {
            EXPECT_EQ(run(), exact);
        }
    }
}

}  // namespace
