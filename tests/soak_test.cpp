// A short soak: random touches at random moments and random frame times against the real game,
// with legs put at low counts so that busts and checkouts come quickly; after every state the
// counts, the turn starts, the dart and player numbers and every position must make sense and
// no runtime error may have been raised. `build/tools/soak` runs the same for a million frames.
#include "tools/Soak.h"

#include <gtest/gtest.h>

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
