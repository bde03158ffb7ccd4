// The tour's ladder and a profile's progress up it, with no scene: who comes next after a win and
// after a loss, the end after the champion, and the record that keeps every profile's progress.
#include "game/tour/Tour.h"
#include "game/MatchOptions.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace game::tour;

// The ladder a player can finish: the last match is one leg against level 7, which the phone
// player of 4 mm and 60 ms wins about a third of the time (2000-leg runs of simulate_legs; the
// README's table), and the champion, level 9, is not on it.
TEST(Tour, EightOpponentsFromAPubBeginnerToTheTourChampion) {
    const auto& ladder = opponents();
    ASSERT_EQ(ladder.size(), 8u);
    EXPECT_EQ(ladder.front().level, 1);
    EXPECT_EQ(ladder.front().legsToWin, 1);
    EXPECT_EQ(ladder.back().level, 7);
    EXPECT_EQ(ladder.back().legsToWin, 1);
    EXPECT_EQ(ladder.back().title, "THE TOUR CHAMPION");
    std::set<std::string_view> names;
    for (size_t i = 0; i < ladder.size(); ++i) {
        SCOPED_TRACE(ladder[i].name);
        names.insert(ladder[i].name);
        EXPECT_FALSE(ladder[i].line.empty());
        EXPECT_LT(ladder[i].level, game::strongestLevel);  // the champion is beyond the tour
        if (i == 0) continue;
        // Never a weaker opponent further up, and up to the last never a shorter match.
        EXPECT_GE(ladder[i].level, ladder[i - 1].level);
        if (i + 1 < ladder.size()) {
            EXPECT_GE(ladder[i].legsToWin, ladder[i - 1].legsToWin);
        }
    }
    EXPECT_EQ(names.size(), 8u);
}

TEST(Tour, AWinBringsOnTheNextOpponentAndALossPlaysTheSameAgain) {
    struct Case {
        const char* what;
        std::string results;  // W a win, L a loss, in order
        int beaten;
        bool complete;
    };
    const Case cases[] = {
        {"the start", "", 0, false},        {"a loss", "L", 0, false},
        {"a win", "W", 1, false},           {"losses in between", "WLLWL", 2, false},
        {"all eight", "WWWWWWWW", 8, true}, {"after the champion nothing more", "WWWWWWWWWL", 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Progress progress;
        for (const char r : c.results) progress.matchOver(r == 'W');
        EXPECT_EQ(progress.beaten, c.beaten);
        EXPECT_EQ(progress.complete(), c.complete);
        if (c.complete)
            EXPECT_EQ(progress.next(), nullptr);
        else
            EXPECT_EQ(progress.next(), &opponents()[size_t(c.beaten)]);
    }
    Progress progress{7};
    EXPECT_FALSE(progress.matchOver(false));
    EXPECT_TRUE(progress.matchOver(true));  // the champion beaten: the closing screen
    EXPECT_FALSE(progress.matchOver(true));
}

TEST(Tour, TheRecordKeepsEachProfilesProgressApart) {
    TourRecord record;
    record.set("ANNA", Progress{3});
    record.set("BOB SMITH", Progress{8});
    EXPECT_EQ(record.progress("ANNA").beaten, 3);
    EXPECT_EQ(record.progress("BOB SMITH").beaten, 8);
    EXPECT_EQ(record.progress("CAROL").beaten, 0);
    const std::string text = record.toText();
    EXPECT_EQ(text, "darts tour 1\n3 ANNA\n8 BOB SMITH\n");
    std::string error;
    const std::optional<TourRecord> read = TourRecord::fromText(text, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, record);
    // A line break in a name cannot start a line of its own.
    record.set("EVE\n9 MALLORY", Progress{1});
    EXPECT_EQ(TourRecord::fromText(record.toText(), error)->progress("EVE 9 MALLORY").beaten, 1);
}

TEST(Tour, ARecordThatIsNotOneGivesNothingAndSaysWhy) {
    const std::string notOne = "the first line is not 'darts tour 1'";
    const std::pair<std::string, std::string> cases[] = {
        {"", notOne},
        {"darts practice records 1\n", notOne},
        {"darts tour\n3 ANNA\n", notOne},
        {"darts tour 1\n9 ANNA\n", "line 2 is not a profile's progress"},
        {"darts tour 1\n-1 ANNA\n", "line 2 is not a profile's progress"},
        {"darts tour 1\n3\n", "line 2 is not a profile's progress"},
        {"darts tour 1\n3 ANNA\n\n4 ANNA\n", "line 4 repeats ANNA"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(TourRecord::fromText(text, error));
        EXPECT_EQ(error, why);
    }
}

TEST(Tour, TheRecordReadsLooselyAndKeepsANewerVersionsLines) {
    std::string error;
    const std::optional<TourRecord> read = TourRecord::fromText(
        "\xEF\xBB\xBF"
        "darts tour 2\r\n 3  ANNA LEE \r\nchampion-beaten ANNA LEE\r\n",
        error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->progress("ANNA LEE").beaten, 3);
    EXPECT_EQ(read->toText(), "darts tour 2\n3 ANNA LEE\nchampion-beaten ANNA LEE\n");
}

}  // namespace
