// The shipped aim table: every point in it must land on the area it names as the camera shows
// the board, on the reference screen and on another screen of the same shape, once stretched
// the way the computer stretches it.
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace {

using testing_support::TestGame;

struct ScreenSize {
    int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.width << "x" << s.height; }

class ShippedAimTable : public testing::TestWithParam<ScreenSize> {
protected:
    ShippedAimTable() {
        app::GameOptions options;
        options.screenWidth = GetParam().width;
        options.screenHeight = GetParam().height;
        game_ = std::make_unique<TestGame>(options);
    }

    // The reference-screen point, stretched to this screen as the computer does: x/8 * (W/100),
    // y/6 * (H/100), in double precision, rounded once to float.
    std::pair<float, float> stretched(int x, int y) const {
        const ScreenSize s = GetParam();
        return {static_cast<float>(double(x) / 8 * (double(s.width) / 100)),
                static_cast<float>(double(y) / 6 * (double(s.height) / 100))};
    }

    nlohmann::json ray(float x, float y) { return nlohmann::json::parse(game_->driver().ray(x, y)); }

    std::unique_ptr<TestGame> game_;
};

TEST_P(ShippedAimTable, EveryPointHitsItsArea) {
    const engine::Array<engine::String>& table = game_->mc().throwing().computerAimTable;
    ASSERT_FALSE(table.isNull());
    ASSERT_GE(table.Length(), 21);
    for (int number = 1; number <= 20; ++number) {
        const std::string entry = table[number].str();
        ASSERT_GE(entry.size(), 18u) << "entry " << number;
        // Single, double, treble; the computer's single is the wide outer single.
        const struct {
            int offset;
            const char* format;
        } areas[] = {{0, "S%02d_outer"}, {6, "D%02d"}, {12, "T%02d"}};
        for (const auto& area : areas) {
            char expected[16];
            std::snprintf(expected, sizeof expected, area.format, number);
            SCOPED_TRACE(std::string(expected) + " from entry " + std::to_string(number) + " '" + entry + "'");
            const auto [x, y] =
                stretched(std::stoi(entry.substr(area.offset, 3)), std::stoi(entry.substr(area.offset + 3, 3)));
            const nlohmann::json hit = ray(x, y);
            ASSERT_TRUE(hit["hit"].get<bool>()) << hit.dump();
            EXPECT_EQ(hit["name"], expected) << hit.dump();
        }
    }
}

TEST_P(ShippedAimTable, EntryZeroIsWellFormed) {
    // Play never reads entry 0, but the table's layout is by board number, so it must be there
    // and hold six three-digit numbers like the others.
    const std::string entry = game_->mc().throwing().computerAimTable[0].str();
    ASSERT_EQ(entry.size(), 18u) << entry;
    for (char c : entry) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << entry;
}

TEST_P(ShippedAimTable, BesideTheBoardIsTheWallWithNoScore) {
    // Well to the side of the board at mid height: the board's radius on screen is far less
    // than a quarter of the width.
    const ScreenSize s = GetParam();
    const nlohmann::json hit = ray(static_cast<float>(s.width * 0.1), static_cast<float>(s.height * 0.5));
    ASSERT_TRUE(hit["hit"].get<bool>()) << hit.dump();
    EXPECT_EQ(hit["name"], "Wall");
    EXPECT_NE(hit["tag"], "ScoreField");
    EXPECT_FALSE(hit.contains("score")) << hit.dump();
    EXPECT_NEAR(hit["point"][2].get<double>(), -0.15, 1e-4);  // the wall stands behind the board
}

INSTANTIATE_TEST_SUITE_P(AimTable, ShippedAimTable,
                         testing::Values(ScreenSize{800, 600}, ScreenSize{1024, 768}, ScreenSize{480, 320},
                                         ScreenSize{1280, 720}),
                         [](const testing::TestParamInfo<ScreenSize>& testCase) {
                             return std::to_string(testCase.param.width) + "x" + std::to_string(testCase.param.height);
                         });

}  // namespace
