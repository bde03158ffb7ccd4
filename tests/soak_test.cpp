// A short soak: random touches at random moments and random frame times against the real game,
// with legs put at low counts so that busts and checkouts come quickly; after every state the
// counts, the turn starts, the dart and player numbers and every position must make sense and
// no runtime error may have been raised. `build/tools/soak` runs the same for a million frames.
#include "tools/Soak.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestGame.h"

namespace {

class Soak : public testing::TestWithParam<uint64_t> {};

TEST_P(Soak, RandomPlayKeepsEveryInvariant) {
    const soak::Result r = soak::run(10000, GetParam());
    EXPECT_EQ(r.broken, "");
    // The soak reached what it is for: legs started and finished, and busts.
    EXPECT_GE(r.frames, 10000);
    EXPECT_GT(r.legs, 2);
    EXPECT_GT(r.legsWon, 0);
    EXPECT_GT(r.busts, 0);
}

INSTANTIATE_TEST_SUITE_P(Soak, Soak, testing::Values(1u, 2u),
                         [](const testing::TestParamInfo<uint64_t>& c) { return "Seed" + std::to_string(c.param); });

}  // namespace

// The soak's command line, read strictly: a mistake is refused at once (status 2 and the usage)
// rather than running a million frames, and --help only prints the usage.
TEST(SoakProgram, OptionsAreReadStrictly) {
    const std::filesystem::path dir = testing_support::scratchDir("SoakProgram.options");
    struct Case {
        const char* arguments;
        int status;
        const char* said;  // in the first line of the output
    };
    const std::vector<Case> cases = {
        {"--help", 0, "usage: soak"},
        {"--frames -5", 2, "soak: --frames takes a whole number from 1 to 1000000000, not '-5'"},
        {"--frames 1e3", 2, "soak: --frames takes a whole number from 1 to 1000000000, not '1e3'"},
        {"--frames +10", 2, "not '+10'"},
        {"--frames 0", 2, "not '0'"},
        {"--frames 99999999999999999999", 2, "not '99999999999999999999'"},
        {"--frames", 2, "soak: --frames needs a value"},
        {"--seed x1", 2, "soak: --seed takes a whole number"},
        {"--frames 10 --frames 20", 2, "soak: --frames given twice"},
        {"--fast", 2, "soak: unknown option '--fast'"},
        {"10", 2, "soak: unknown option '10'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::filesystem::path out = dir / "out.txt";
        const std::string command =
            std::string("timeout 10 '") + SOAK_EXECUTABLE + "' " + c.arguments + " > '" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::ifstream in(out);
        std::string first;
        std::getline(in, first);
        EXPECT_NE(first.find(c.said), std::string::npos) << first;
    }
}
