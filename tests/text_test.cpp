// Text from scene files and scripts: the engine's strings are indexed by character and always
// valid UTF-8, error messages quote outside text in a printable, bounded form, and no name in a
// scene can make the driver's JSON output fail.
#include "engine/core/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/Handles.h"
#include "tests/support/TestGame.h"

namespace {

struct Indexed {
    const char* label;
    std::string text;
    int length;
    std::vector<char32_t> characters;
};

void PrintTo(const Indexed& c, std::ostream* os) { *os << c.label; }

class StringIndexing : public testing::TestWithParam<Indexed> {};

TEST_P(StringIndexing, CountsAndIndexesCharactersNotBytes) {
    const engine::String s(GetParam().text);
    EXPECT_TRUE(engine::isValidUtf8(s.str()));
    ASSERT_EQ(s.Length(), GetParam().length);
    for (int i = 0; i < s.Length(); ++i) EXPECT_EQ(s[i].code, GetParam().characters[size_t(i)]) << "index " << i;
    EXPECT_THROW((void)s[s.Length()], engine::IndexOutOfRangeException);
}

INSTANTIATE_TEST_SUITE_P(Text, StringIndexing,
                         testing::Values(Indexed{"Ascii", "T20", 3, {'T', '2', '0'}},
                                         Indexed{"TwoByteCharacter", "S1\u00e9", 3, {'S', '1', 0xE9}},
                                         Indexed{
                                             "ThreeAndFourByteCharacters", "\u20ac\U0001F3AF", 2, {0x20AC, 0x1F3AF}},
                                         // Bytes that are no character each become one replacement character.
                                         Indexed{"CutCharacter", "1\xC3", 2, {'1', 0xFFFD}},
                                         Indexed{"StrayContinuationByte",
                                                 "\x80"
                                                 "5",
                                                 2,
                                                 {0xFFFD, '5'}},
                                         Indexed{"OverlongSlash", "\xC0\xAF", 2, {0xFFFD, 0xFFFD}},
                                         Indexed{"SurrogateHalf", "\xED\xA0\x80", 3, {0xFFFD, 0xFFFD, 0xFFFD}}),
                         [](const testing::TestParamInfo<Indexed>& c) { return std::string(c.param.label); });

TEST(Text, PrintableEscapesControlAndBrokenBytesAndCutsLongTextAtACharacter) {
    struct Case {
        std::string text;
        size_t max;
        std::string printed;
    };
    const std::vector<Case> cases = {
        {"frames 3", 80, "frames 3"},
        {"a\nb\tc\rd", 80, "a\\nb\\tc\\rd"},
        {std::string("nul\0here", 8), 80, "nul\\x00here"},
        {"bell\x07 esc\x1b del\x7f", 80, "bell\\x07 esc\\x1b del\\x7f"},
        {"cut \xC3", 80, "cut \\xc3"},
        {"S1\u00e9", 80, "S1\u00e9"},
        {"\u00e9\u00e9\u00e9\u00e9", 2, "\u00e9\u00e9... (8 bytes)"},
        {std::string(10 << 20, 'x'), 5, "xxxxx... (10485760 bytes)"},
        // Characters a terminal acts on: the C1 escape U+009B, the direction marks, separators.
        {"csi\u009b2J", 80, "csi\\u009b2J"},
        {"evil\u202etxt.exe", 80, "evil\\u202etxt.exe"},
        {"\u2066a\u2069 \u200f \u061c \u2028", 80, "\\u2066a\\u2069 \\u200f \\u061c \\u2028"},
        {"\u00a0\u00e9 kept", 80, "\u00a0\u00e9 kept"},
    };
    for (const Case& c : cases) {
        const std::string printed = engine::printable(c.text, c.max);
        EXPECT_EQ(printed, c.printed);
        EXPECT_TRUE(engine::isValidUtf8(printed)) << printed;
    }
}

// The game itself with a board area named "S1" plus an e-acute: its start-up error quotes the
// number text "1" plus the whole e-acute, and the state line is valid JSON. Run through the real
// program, where such a name used to abort it.
TEST(Text, ANonAsciiAreaNameReachesTheStateLineWhole) {
    const std::filesystem::path dir = testing_support::scratchDir("Text.nonAsciiName");
    const std::filesystem::path scene =
        testing_support::sourceDir() / "tests" / "fixtures" / "loader" / "non_ascii_segment.json";
    std::ofstream(dir / "script.txt") << "state\nframes 1\nstate\n";
    const std::string command = "'" + std::string(DARTS_EXECUTABLE) + "' --headless --scene '" + scene.string() +
                                "' '" + (dir / "script.txt").string() + "' > '" + (dir / "out.txt").string() +
                                "' 2> '" + (dir / "err.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream out(dir / "out.txt");
    std::vector<nlohmann::json> states;
    for (std::string line; std::getline(out, line);) states.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(states.size(), 2u);
    ASSERT_FALSE(states[0]["errors"].empty());
    EXPECT_EQ(states[0]["errors"][0]["type"], "FormatException");
    EXPECT_EQ(states[0]["errors"][0]["message"], "Input string '1\u00e9' was not in a correct format");
}

}  // namespace
