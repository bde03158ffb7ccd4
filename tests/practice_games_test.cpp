// The practice games' rules, dart by dart, with no scene: the targets each game asks for, what a
// single, a double and a treble do, the turns, the ends, the scores and hit rates, two players
// on one phone, and the personal-best record and what a damaged one gives.
#include "game/practice/Games.h"
#include "game/practice/PracticeGame.h"
#include "game/practice/PracticeRecords.h"
#include "game/practice/PracticeSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace game::practice;

// Darts written as the board names areas: "T20", "D16", "S5", "S25", "D25", "MISS".
Dart dart(const std::string& name) {
    // A miss is no area, so it is answered before parseArea gets to see the name.
    if (name == "MISS") return {0, 0};
    const std::optional<Area> area = parseArea(name);
    EXPECT_TRUE(area) << name;
    // A misspelt name fails the test at the check above, and the empty Dart returned here lets the
    // rest of the test run on without reading an empty optional.
    return area ? Dart{area->number, area->multiplier} : Dart{};
}

// Throws the whole list even if the game ends on the way, and keeps one outcome per dart, so
// outcomes[i] belongs to darts[i].
std::vector<DartOutcome> throwAll(PracticeGame& game, const std::vector<std::string>& darts) {
    std::vector<DartOutcome> outcomes;
    for (const std::string& name : darts) outcomes.push_back(game.apply(dart(name)));
    return outcomes;
}

std::vector<std::string> repeat(const std::string& name, int times) {
    return std::vector<std::string>(size_t(times), name);
}

// Puts lists of darts end to end, so that a case can be written as rounds or as a run-up followed
// by the darts that matter.
std::vector<std::string> join(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ---- Areas ------------------------------------------------------------------------------------

TEST(PracticeAreas, NamesReadAsTheBoardNamesItsAreas) {
    struct Case {
        const char* text;
        // None means that the text must be refused; the label is then not looked at.
        std::optional<Area> area;
        const char* label;
    };
    // Lower case is read, and BULL is a second name for D25. Refused are areas the board lacks
    // (T25, D0, S21), a leading zero (T05), and text left over after the number (T2x). A label is
    // not always the text that was read: a single shows its bare number, and D25 shows BULL.
    const Case cases[] = {
        {"T20", Area{20, 3}, "T20"},   {"D16", Area{16, 2}, "D16"}, {"S5", Area{5, 1}, "5"},
        {"t1", Area{1, 3}, "T1"},      {"S25", Area{25, 1}, "25"},  {"D25", Area{25, 2}, "BULL"},
        {"BULL", Area{25, 2}, "BULL"}, {"T25", std::nullopt, ""},   {"D0", std::nullopt, ""},
        {"S21", std::nullopt, ""},     {"T05", std::nullopt, ""},   {"X5", std::nullopt, ""},
        {"T2x", std::nullopt, ""},     {"", std::nullopt, ""},      {"T", std::nullopt, ""},
        {"D-1", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseArea(c.text), c.area);
        if (c.area) {
            EXPECT_EQ(c.area->label(), c.label);
        }
    }
}

TEST(PracticeAreas, EveryGameHasAnIdThatReadsBack) {
    // Reading back to the same kind also proves that no two games share an id, which matters
    // because the records are filed under these ids.
    for (GameKind kind : allGames) EXPECT_EQ(parseGameId(gameId(kind)), kind);
    EXPECT_EQ(parseGameId("301"), std::nullopt);
}

// ---- Round the clock --------------------------------------------------------------------------

TEST(RoundTheClock, ASingleMovesOnOneADoubleSkipsOneATrebleTwo) {
    struct Case {
        const char* what;
        std::vector<std::string> before;  // darts that bring the game to the target under test
        std::string dart;
        std::string targetAfter;
        bool hit;
        std::string call;
    };
    // With skipping, a treble moves on three numbers, so T1, T4, T7, T10, T13 and T16 bring the
    // game to 19 in six darts. The bull cannot be skipped: T19 would go past it, so it stops there
    // having skipped only the 20, and D20 skips nothing. The call names the numbers really
    // skipped, hence SKIP 1 for T19 and HIT for D20.
    const std::vector<Case> cases = {
        {"single 1", {}, "S1", "2", true, "HIT"},
        {"double 1 skips 2", {}, "D1", "3", true, "SKIP 1"},
        {"treble 1 skips 2 and 3", {}, "T1", "4", true, "SKIP 2"},
        {"another number is no hit", {}, "T20", "1", false, ""},
        {"a miss", {}, "MISS", "1", false, ""},
        {"the bull while 1 is asked for", {}, "D25", "1", false, ""},
        {"treble 5 from 5", {"S1", "S2", "S3", "S4"}, "T5", "8", true, "SKIP 2"},
        {"treble 19 cannot skip the bull", {"T1", "T4", "T7", "T10", "T13", "T16"}, "T19", "BULL", true, "SKIP 1"},
        {"double 20 goes to the bull", {"T1", "T4", "T7", "T10", "T13", "T16", "S19"}, "D20", "BULL", true, "HIT"},
        {"20 on the bull is no hit", {"T1", "T4", "T7", "T10", "T13", "T16", "T19"}, "T20", "BULL", false, ""},
        {"the outer bull finishes", {"T1", "T4", "T7", "T10", "T13", "T16", "T19"}, "S25", "", true, "HIT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The argument turns skipping on; a game made without it moves on one number for any ring.
        RoundTheClock game(true);
        throwAll(game, c.before);
        const DartOutcome outcome = game.apply(dart(c.dart));
        // The target is empty once the game is over, which is what the last case expects.
        EXPECT_EQ(game.progress().target, c.targetAfter);
        EXPECT_EQ(outcome.hit, c.hit);
        EXPECT_EQ(outcome.call, c.call);
    }
    EXPECT_STREQ(RoundTheClock::rule, "DOUBLE SKIPS 1, TREBLE SKIPS 2");
}

// Unless skipping is chosen, every ring of the number asked for moves on one number.
TEST(RoundTheClock, WithoutSkippingEveryRingMovesOnOne) {
    struct Case {
        const char* what;
        std::vector<std::string> darts;
        std::string target;
        int hits;
    };
    // One treble at each number in turn. Without skipping this is twenty hits that reach the bull;
    // with skipping the second dart, T2, would already be at the wrong number.
    std::vector<std::string> trebles;
    for (int n = 1; n <= 20; ++n) trebles.push_back("T" + std::to_string(n));
    const std::vector<Case> cases = {
        {"double 1", {"D1"}, "2", 1},
        {"treble 1", {"T1"}, "2", 1},
        {"treble 5 from 5", {"S1", "S2", "S3", "S4", "T5"}, "6", 5},
        {"twenty trebles", trebles, "BULL", 20},
        {"the wrong number", {"T20"}, "1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoundTheClock game;
        const std::vector<DartOutcome> outcomes = throwAll(game, c.darts);
        EXPECT_EQ(game.progress().target, c.target);
        EXPECT_EQ(game.summary().overall.hits, c.hits);
        // HIT and the empty call are shorter than four letters, and substr then gives back the
        // whole string, so this is fine for every call.
        for (const DartOutcome& outcome : outcomes) EXPECT_NE(outcome.call.substr(0, 4), "SKIP");
    }
    EXPECT_EQ(RoundTheClock().progress().line, "ANY RING MOVES ON ONE");
    EXPECT_EQ(RoundTheClock(true).progress().line, "DOUBLE SKIPS 1, TREBLE SKIPS 2");
    // 21 darts at the least: 1 to 20 and the bull.
    RoundTheClock game;
    // Twenty trebles and the outer bull are 21 darts, and the score is the number of darts used.
    throwAll(game, join({trebles, {"S25"}}));
    EXPECT_TRUE(game.finished());
    EXPECT_EQ(game.summary().score, 21);
}

TEST(RoundTheClock, IsScoredByTheDartsUsedAndEndsOnTheBull) {
    struct Case {
        const char* what;
        std::vector<std::string> darts;
        int dartsUsed;
    };
    std::vector<std::string> singles;
    for (int n = 1; n <= 20; ++n) singles.push_back("S" + std::to_string(n));
    // The fewest darts with skipping is 8: seven trebles from 1 to 19 and then the bull. The last
    // case puts five misses before such a round, 5 + 8 = 13, so a dart that hits nothing still
    // costs one.
    const std::vector<Case> cases = {
        {"twenty singles and the bull", join({singles, {"D25"}}), 21},
        {"trebles all the way", {"T1", "T4", "T7", "T10", "T13", "T16", "T19", "D25"}, 8},
        {"misses count", join({repeat("MISS", 5), {"T1", "T4", "T7", "T10", "T13", "T16", "T19", "S25"}}), 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoundTheClock game(true);
        const std::vector<DartOutcome> outcomes = throwAll(game, c.darts);
        EXPECT_TRUE(game.finished());
        // The finishing dart also ends the turn, wherever in the turn it falls: the 8th dart is
        // the second of its turn and the 13th the first.
        EXPECT_TRUE(outcomes.back().finished && outcomes.back().turnOver);
        // Written as i + 1 < size because size is unsigned: size - 1 would wrap round to a huge
        // number for an empty list.
        for (size_t i = 0; i + 1 < outcomes.size(); ++i) EXPECT_FALSE(outcomes[i].finished);
        EXPECT_EQ(game.summary().score, c.dartsUsed);
        EXPECT_EQ(game.summary().scoreText, std::to_string(c.dartsUsed) + " DARTS");
        EXPECT_EQ(game.progress().target, "");
    }
}

TEST(RoundTheClock, TurnsAreThreeDartsAndADartAfterTheEndChangesNothing) {
    RoundTheClock game(true);
    // Three misses make a full turn; S1 then hits and moves on to 2, and another miss follows.
    // That leaves the second turn two darts old and the game asking for 2.
    const std::vector<DartOutcome> outcomes = throwAll(game, {"MISS", "MISS", "MISS", "S1", "MISS"});
    const std::vector<bool> turnOver = {false, false, true, false, false};
    for (size_t i = 0; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i].turnOver, turnOver[i]) << "dart " << i + 1;
    EXPECT_EQ(game.dartsInTurn(), 2);

    // Trebles from 2 go 5, 8, 11, 14, 17, 20; T20 then moves to the bull and D25 finishes.
    throwAll(game, {"T2", "T5", "T8", "T11", "T14", "T17", "T20", "D25"});
    ASSERT_TRUE(game.finished());
    const int used = game.dartsUsed();
    // The extra dart is answered with finished but counts neither as a hit, though it is the bull,
    // nor as a dart used.
    const DartOutcome after = game.apply(dart("D25"));
    EXPECT_TRUE(after.finished);
    EXPECT_FALSE(after.hit);
    EXPECT_EQ(game.dartsUsed(), used);
}

TEST(RoundTheClock, TheSummaryHasTheHitRateAtEachNumberAimedAt) {
    RoundTheClock game(true);
    // The first three darts are thrown at 1, and S5 among them is a miss there. S1 moves on to 2,
    // the six trebles go from 2 to 20, then 20 and the bull take two darts each: 3 + 6 + 2 + 2 =
    // 13 darts with 9 hits.
    throwAll(game, {"MISS", "S5", "S1", "T2", "T5", "T8", "T11", "T14", "T17", "MISS", "S20", "MISS", "S25"});
    const Summary summary = game.summary();
    EXPECT_EQ(summary.overall.hits, 9);
    EXPECT_EQ(summary.overall.darts, 13);
    ASSERT_GE(summary.rates.size(), 2u);
    EXPECT_EQ(summary.rates[0].label, "1");
    EXPECT_EQ(summary.rates[0].hits, 1);
    EXPECT_EQ(summary.rates[0].darts, 3);
    // Numbers skipped by a double or a treble were never aimed at and are left out.
    std::vector<std::string> labels;
    // The rates are listed in the order the numbers were aimed at, so index 7 below is the 20 and
    // index 8 the bull.
    for (const HitRate& rate : summary.rates) labels.push_back(rate.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"1", "2", "5", "8", "11", "14", "17", "20", "BULL"}));
    EXPECT_EQ(summary.rates[7].darts, 2);
    EXPECT_EQ(summary.rates[8].darts, 2);
}

// ---- Doubles round the clock ------------------------------------------------------------------

TEST(DoublesRoundTheClock, OnlyTheDoubleAskedForCounts) {
    struct Case {
        const char* what;
        std::vector<std::string> darts;
        std::string target;
        int hits;
    };
    std::vector<std::string> doubles;
    for (int n = 1; n <= 20; ++n) doubles.push_back("D" + std::to_string(n));
    // A hit needs both the number and the double ring, so S1 and T1 leave the game at D1. The bull
    // round works alike: S25 is the right number in the wrong ring, and only D25 ends the game.
    const std::vector<Case> cases = {
        {"the first double", {}, "D1", 0},
        {"single and treble 1 are no hits", {"S1", "T1"}, "D1", 0},
        {"D1 moves on to D2", {"D1"}, "D2", 1},
        {"a double skips nothing", {"D1", "D2", "D3"}, "D4", 3},
        {"the next double is no hit out of order", {"D2"}, "D1", 0},
        {"after D20 the bull", doubles, "BULL", 20},
        {"the outer bull is no hit", join({doubles, {"S25"}}), "BULL", 20},
        {"the bull finishes", join({doubles, {"D25"}}), "", 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DoublesRoundTheClock game;
        throwAll(game, c.darts);
        EXPECT_EQ(game.progress().target, c.target);
        EXPECT_EQ(game.summary().overall.hits, c.hits);
        // An empty target and a finished game must go together, in both directions.
        EXPECT_EQ(game.finished(), c.target.empty());
    }
}

TEST(DoublesRoundTheClock, TheSummaryHasDartsUsedAndTheRateAtEachDouble) {
    // Three darts at D1, one at D2, four at D3 (three trebles and the double), one at each of the
    // 17 doubles from D4 to D20, and two at the bull: 3 + 1 + 4 + 17 + 2 = 27.
    std::vector<std::string> darts = {"MISS", "S1", "D1", "D2", "T3", "T3", "T3", "D3"};
    for (int n = 4; n <= 20; ++n) darts.push_back("D" + std::to_string(n));
    darts.insert(darts.end(), {"S25", "D25"});
    DoublesRoundTheClock game;
    throwAll(game, darts);
    ASSERT_TRUE(game.finished());
    const Summary summary = game.summary();
    EXPECT_EQ(summary.score, 27);
    EXPECT_EQ(summary.scoreText, "27 DARTS");
    ASSERT_EQ(summary.rates.size(), 21u);
    // The number of darts aimed at each target, whatever they hit. A few are picked out: the ones
    // with misses, and two that went in with the first dart.
    const std::vector<std::pair<std::string, int>> expected = {{"D1", 3}, {"D2", 1}, {"D3", 4}, {"D4", 1}, {"BULL", 2}};
    for (const auto& [label, dartsAt] : expected) {
        // Without this flag a label missing from the summary would pass unnoticed, because the
        // checks inside the loop would not run.
        bool found = false;
        for (const HitRate& rate : summary.rates)
            if (rate.label == label) {
                found = true;
                EXPECT_EQ(rate.hits, 1) << label;
                EXPECT_EQ(rate.darts, dartsAt) << label;
            }
        EXPECT_TRUE(found) << label;
    }
}

// ---- Twenty-seven -----------------------------------------------------------------------------

TEST(TwentySeven, EachHitAddsTheDoublesScoreAndARoundWithoutOneTakesItAway) {
    struct Case {
        const char* what;
        std::vector<std::string> darts;
        int points;
        std::string target;
        bool finished;
    };
    std::vector<std::string> perfect;
    for (int n = 1; n <= 20; ++n) perfect.insert(perfect.end(), 3, "D" + std::to_string(n));
    // A hit adds twice the number at once, and a round of three darts without a hit takes the same
    // away when it ends. Four rounds of misses leave 27 - 2 - 4 - 6 - 8 = 7, and a D5 then makes
    // 17. The doubles from D1 to D20 add up to 2 * 210 = 420, so three hits at each bring 6 * 210
    // on top of the 27.
    const std::vector<Case> cases = {
        {"the start", {}, 27, "D1", false},
        {"one hit at D1", {"D1", "MISS", "MISS"}, 29, "D2", false},
        {"three hits at D1", {"D1", "D1", "D1"}, 33, "D2", false},
        {"a round of misses at D1", {"S1", "T1", "MISS"}, 25, "D2", false},
        {"a hit counts before the round is over", {"D1"}, 29, "D1", false},
        {"D2 in the D1 round is no hit", {"D2", "D2", "D2"}, 25, "D2", false},
        {"misses to D4", join({repeat("MISS", 12)}), 7, "D5", false},
        // 27 - 2 - 4 - 6 - 8 - 10 leaves -3: below zero ends the game after the fifth round.
        {"below zero ends it", repeat("MISS", 15), -3, "", true},
        {"a hit in round five saves it", join({repeat("MISS", 12), {"MISS", "D5", "MISS"}}), 17, "D6", false},
        {"every dart a hit", perfect, 27 + 6 * 210, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The second argument leaves out the bull round, so that the perfect game ends after D20.
        TwentySeven game(TwentySeven::startPoints, false);
        throwAll(game, c.darts);
        EXPECT_EQ(game.progress().score, c.points);
        EXPECT_EQ(game.progress().target, c.target);
        EXPECT_EQ(game.finished(), c.finished);
    }
}

// Each round counts its own hits: a hit in one round does not save the next round from losing
// its double's score.
TEST(TwentySeven, EachRoundCountsItsHitsAfresh) {
    struct Case {
        const char* what;
        std::vector<std::string> darts;
        int points;
        std::string target;
    };
    // In the first two cases the hits come in the D1 round only. If they were carried over, the
    // rounds of misses after it would cost nothing and the points would stay at 29 and 31.
    const std::vector<Case> cases = {
        // 27 + 2, then the D2 round without a hit: 29 - 4
        {"a hit at D1, then a round of misses", {"D1", "MISS", "MISS", "MISS", "MISS", "MISS"}, 25, "D3"},
        // 27 + 2 + 2, then - 4, then - 6
        {"two hits at D1, then two rounds without", join({{"D1", "D1", "MISS"}, repeat("MISS", 6)}), 21, "D4"},
        // 27 - 2 + 4 - 6 + 8: hits and misses round by round
        {"every other round a hit",
         join({repeat("MISS", 3), {"MISS", "MISS", "D2"}, repeat("MISS", 3), {"D4", "MISS", "MISS"}}), 31, "D5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TwentySeven game;
        throwAll(game, c.darts);
        EXPECT_EQ(game.progress().score, c.points);
        EXPECT_EQ(game.progress().target, c.target);
        EXPECT_FALSE(game.finished());
    }
}

// Below zero ends the game; exactly zero is not below it. From 27 the points are always odd and
// never land on zero, so these games start from even points.
TEST(TwentySeven, ExactlyZeroPlaysOnAndBelowZeroEndsIt) {
    struct Case {
        int start;
        std::vector<std::string> darts;
        int points;
        std::string target;
        bool finished;
    };
    // The rounds take 2, 4 and 6 points away, so starting from 2 or 6 lands on exactly 0 after one
    // or two rounds. The game then goes on to the next double, and a hit can bring it back up, as
    // the D2 from 0 to 4 does. From 1 the first round already gives -1 and ends it.
    const std::vector<Case> cases = {
        {2, repeat("MISS", 3), 0, "D2", false},                                  // 2 - 2
        {6, repeat("MISS", 6), 0, "D3", false},                                  // 6 - 2 - 4
        {6, repeat("MISS", 9), -6, "", true},                                    // 6 - 2 - 4 - 6
        {2, join({repeat("MISS", 3), {"D2", "MISS", "MISS"}}), 4, "D3", false},  // 0 + 4
        {1, repeat("MISS", 3), -1, "", true},                                    // 1 - 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.start) + " after " + std::to_string(c.darts.size()) + " darts");
        TwentySeven game(c.start);
        throwAll(game, c.darts);
        EXPECT_EQ(game.progress().score, c.points);
        EXPECT_EQ(game.progress().target, c.target);
        EXPECT_EQ(game.finished(), c.finished);
    }
    // The default start, which the cases above replace with their own.
    EXPECT_EQ(TwentySeven().progress().score, 27);
}

TEST(TwentySeven, AFullGameIsSixtyDartsInRoundsOfThree) {
    std::vector<std::string> darts;
    // One hit in each round keeps the game from losing points, so it cannot end early and goes the
    // full 20 rounds.
    for (int n = 1; n <= 20; ++n) darts.insert(darts.end(), {"D" + std::to_string(n), "MISS", "MISS"});
    TwentySeven game(TwentySeven::startPoints, false);
    const std::vector<DartOutcome> outcomes = throwAll(game, darts);
    for (size_t i = 0; i < outcomes.size(); ++i) EXPECT_EQ(outcomes[i].turnOver, i % 3 == 2) << "dart " << i + 1;
    EXPECT_TRUE(game.finished());
    EXPECT_EQ(game.dartsUsed(), 60);
    const Summary summary = game.summary();
    // One hit at each double adds 2 + 4 + ... + 40 = 420.
    EXPECT_EQ(summary.score, 27 + 420);
    EXPECT_EQ(summary.overall.hits, 20);
    ASSERT_EQ(summary.rates.size(), 20u);
    EXPECT_EQ(summary.rates[19].label, "D20");
    EXPECT_EQ(summary.rates[19].hits, 1);
    EXPECT_EQ(summary.rates[19].darts, 3);
}

// The common form, the default: after D20 a round at the bull (the inner bull, 50 a hit), 21
// rounds in all.
TEST(TwentySeven, TheDefaultFormEndsWithARoundAtTheBull) {
    // A game that stands at the bull with 20 hits and 447 points, the common starting place for
    // the cases below.
    std::vector<std::string> oneAtEach;
    for (int n = 1; n <= 20; ++n) oneAtEach.insert(oneAtEach.end(), {"D" + std::to_string(n), "MISS", "MISS"});
    struct Case {
        const char* what;
        std::vector<std::string> bullRound;
        int points;
        int hits;
    };
    // One hit at each double: 27 + 420 = 447 before the bull.
    const std::vector<Case> cases = {
        {"one bull", {"D25", "MISS", "MISS"}, 497, 21},
        {"three bulls", {"D25", "D25", "D25"}, 597, 23},
        {"no bull costs 50", {"MISS", "MISS", "MISS"}, 397, 20},
        {"the outer bull is no hit", {"S25", "S25", "D20"}, 397, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // No arguments: the bull round is part of the default game.
        TwentySeven game;
        throwAll(game, oneAtEach);
        EXPECT_FALSE(game.finished());
        EXPECT_EQ(game.progress().target, "BULL");
        // The line counts the bull as a round of its own, after the 20 doubles.
        EXPECT_EQ(game.progress().line, "ROUND 21 OF 21");
        const std::vector<DartOutcome> outcomes = throwAll(game, c.bullRound);
        EXPECT_TRUE(game.finished());
        EXPECT_TRUE(outcomes.back().finished);
        // 21 rounds of three darts. A hit does not end a round, so the number of darts is the same
        // in every case.
        EXPECT_EQ(game.dartsUsed(), 63);
        const Summary summary = game.summary();
        EXPECT_EQ(summary.score, c.points);
        EXPECT_EQ(summary.overall.hits, c.hits);
        ASSERT_EQ(summary.rates.size(), 21u);
        EXPECT_EQ(summary.rates[20].label, "BULL");
    }
    // The form without it stops after D20, as the made game of each setup does.
    TwentySeven without(TwentySeven::startPoints, false);
    throwAll(without, oneAtEach);
    EXPECT_TRUE(without.finished());
    // The line stays on the last round once the game is over, while the target goes empty.
    EXPECT_EQ(without.progress().line, "ROUND 20 OF 20");
    // After the kind and the area, the setup takes two switches: skipping for round the clock,
    // then the bull round for twenty-seven. Left out, skipping is off and the bull round on, as
    // the games made below show.
    GameSetup noBull{GameKind::TwentySeven, {}, false, false};
    EXPECT_EQ(makeGame(noBull)->progress().line, "ROUND 1 OF 20");
    EXPECT_EQ(makeGame({GameKind::TwentySeven, {}})->progress().line, "ROUND 1 OF 21");
    GameSetup skips{GameKind::RoundTheClock, {}, true};
    EXPECT_EQ(makeGame(skips)->progress().line, "DOUBLE SKIPS 1, TREBLE SKIPS 2");
    EXPECT_EQ(makeGame({GameKind::RoundTheClock, {}})->progress().line, "ANY RING MOVES ON ONE");
}

// ---- Checkout 121 -----------------------------------------------------------------------------

TEST(Checkout121, NineDartsToCheckOutByTheUsualRules) {
    struct Case {
        const char* what;
        std::vector<std::string> darts;
        int target;     // the target after the darts
        int countLeft;  // what is left of it
        int best;
        std::string lastCall;
        bool lastTurnOver;
    };
    // A checkout moves the target up one and starts its count afresh, so T20 T11 D14 (60 + 33 + 28
    // = 121) leaves both at 122. In the case that goes back to the turn's start, the first turn
    // takes 81 and leaves 40; the next reaches 0 with a single 20, which is a bust, and returns to
    // 40 rather than to 121. A failed target moves down one but not below 121.
    const std::vector<Case> cases = {
        {"T20 T11 D14 checks out in three", {"T20", "T11", "D14"}, 122, 122, 121, "CHECKOUT", true},
        {"a checkout with the first dart of a turn", {"T20", "T11", "S8", "D10"}, 122, 122, 121, "CHECKOUT", true},
        {"a count comes off", {"T20"}, 121, 61, 0, "", false},
        {"one left is a bust and ends the turn", {"T20", "T20"}, 121, 121, 0, "BUST", true},
        {"below zero is a bust", {"T20", "T19", "T20"}, 121, 121, 0, "BUST", true},
        {"a bust goes back to the turn's start, not the target's",
         {"T20", "S20", "S1", "S20", "S20"},
         121,
         40,
         0,
         "BUST",
         true},
        {"zero with a treble is a bust", {"T20", "S1", "T20"}, 121, 121, 0, "BUST", true},
        {"the bull is a double", {"T20", "S11", "D25"}, 122, 122, 121, "CHECKOUT", true},
        {"nine darts without a checkout: the target stays at 121", repeat("MISS", 9), 121, 121, 0, "", true},
        {"a failure after a checkout goes down one", join({{"T20", "T11", "D14"}, repeat("MISS", 9)}), 121, 121, 121,
         "", true},
        {"two checkouts", {"T20", "T11", "D14", "T20", "T14", "D10"}, 123, 123, 122, "CHECKOUT", true},
        {"three busts use up the target", {"T20", "T20", "T20", "T20", "T20", "T20"}, 121, 121, 0, "BUST", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Checkout121 game;
        const std::vector<DartOutcome> outcomes = throwAll(game, c.darts);
        EXPECT_EQ(game.target(), c.target);
        EXPECT_EQ(game.countLeft(), c.countLeft);
        // The progress score is the highest target checked out so far, and 0 until there is one.
        EXPECT_EQ(game.progress().score, c.best);
        // Stops here on an empty list, since back() on one is undefined.
        ASSERT_FALSE(outcomes.empty());
        EXPECT_EQ(outcomes.back().call, c.lastCall);
        EXPECT_EQ(outcomes.back().turnOver, c.lastTurnOver);
    }
}

TEST(Checkout121, ASessionIsTenTargetsScoredByTheHighestCheckedOut) {
    // Up by three checkouts to 124, down by two failures to 122, up by three checkouts to 125,
    // then two failures: ten targets, six checked out, the highest of them 124.
    const std::vector<std::string> out121 = {"T20", "T11", "D14"};  // 121
    // Each list adds up to the target it is named for, here 60 + 42 + 20, and ends on a double.
    // Thrown at any other target it would not check out.
    const std::vector<std::string> out122 = {"T20", "T14", "D10"};  // 122
    const std::vector<std::string> out123 = {"T20", "T13", "D12"};  // 123
    const std::vector<std::string> out124 = {"T20", "T16", "D8"};   // 124
    const std::vector<std::string> fail = repeat("MISS", 9);
    Checkout121 game;
    // The targets run 121, 122, 123, 124, 123, 122, 123, 124, 125: nine of the ten. The last
    // failure takes the target from 125 down to 124, which is tried once more below.
    throwAll(game, join({out121, out122, out123, fail, fail, out122, out123, out124, fail}));
    EXPECT_FALSE(game.finished());
    EXPECT_EQ(game.target(), 124);
    throwAll(game, fail);
    ASSERT_TRUE(game.finished());
    const Summary summary = game.summary();
    // The score is the highest target checked out, not the highest tried: 125 was reached and
    // failed.
    EXPECT_EQ(summary.score, 124);
    EXPECT_EQ(summary.scoreText, "BEST 124");
    EXPECT_EQ(summary.overall.hits, 6);
    // In this game the rate counts targets, not darts: six checkouts out of ten.
    EXPECT_EQ(summary.overall.darts, 10);
    std::vector<std::string> tried;
    // A target that was tried twice has two entries, so the rates are a log in playing order and
    // not one line per number. A plus marks a checkout, a minus a failure.
    for (const HitRate& rate : summary.rates) tried.push_back(rate.label + (rate.hits ? "+" : "-"));
    EXPECT_EQ(tried, (std::vector<std::string>{"121+", "122+", "123+", "124-", "123-", "122+", "123+", "124+", "125-",
                                               "124-"}));
    EXPECT_EQ(game.progress().target, "");
}

TEST(Checkout121, NoCheckoutAtAllScoresNothing) {
    Checkout121 game;
    // Ten targets of nine darts. Each failure stays at 121, the lowest target, and still uses up
    // one of the ten.
    throwAll(game, repeat("MISS", 90));
    ASSERT_TRUE(game.finished());
    EXPECT_EQ(game.summary().score, 0);
    EXPECT_EQ(game.summary().scoreText, "NO CHECKOUT");
    EXPECT_EQ(game.dartsUsed(), 90);
}

// ---- A hundred darts --------------------------------------------------------------------------

TEST(HundredDarts, AHundredDartsScoredByTheirPoints) {
    struct Case {
        const char* what;
        Area area;
        std::vector<std::string> darts;  // the first darts; the rest of the hundred miss
        int points;
        int hits;
    };
    // Points count for whatever is hit, but a hit is only the chosen ring of the chosen number.
    // With T20 chosen, S20 T20 S1 S5 score 20 + 60 + 1 + 5 = 86 with one hit; with D16 chosen, S16
    // and T16 add their 16 and 48 without being hits.
    const std::vector<Case> cases = {
        {"all at treble 20", Area{20, 3}, repeat("T20", 100), 6000, 100},
        {"singles and a treble 20", Area{20, 3}, {"S20", "T20", "S1", "S5"}, 86, 1},
        {"double 16 chosen", Area{16, 2}, {"D16", "S16", "T16", "D8"}, 32 + 16 + 48 + 16, 1},
        {"the bull", Area{25, 2}, {"D25", "S25", "S20"}, 95, 1},
        {"nothing but misses", Area{20, 3}, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HundredDarts game(c.area);
        EXPECT_EQ(game.progress().target, c.area.label());
        std::vector<std::string> darts = c.darts;
        // Pads the list with misses up to a hundred darts, since the game ends on the count of
        // darts alone.
        darts.resize(100, "MISS");
        const std::vector<DartOutcome> outcomes = throwAll(game, darts);
        EXPECT_TRUE(game.finished());
        // A hundred is 33 turns of three and one dart more, so the last dart ends a turn it has
        // only just begun.
        EXPECT_TRUE(outcomes.back().turnOver);
        for (size_t i = 0; i + 1 < outcomes.size(); ++i) EXPECT_FALSE(outcomes[i].finished);
        EXPECT_EQ(game.summary().score, c.points);
        EXPECT_EQ(game.summary().overall.hits, c.hits);
        EXPECT_EQ(game.summary().overall.darts, 100);
    }
}

TEST(HundredDarts, TheGameMadeFromASetupAimsAtItsArea) {
    EXPECT_EQ(makeGame({GameKind::HundredDarts, Area{20, 3}})->progress().target, "T20");
    // A single is shown by its bare number, so the target reads 19 and not S19.
    EXPECT_EQ(makeGame({GameKind::HundredDarts, Area{19, 1}})->progress().target, "19");
    for (GameKind kind : allGames) EXPECT_EQ(makeGame({kind, Area{20, 3}})->kind(), kind);
}

// ---- Two players ------------------------------------------------------------------------------

TEST(PracticeSession, TwoPlayersTakeTurnsAndAFinishedPlayerSitsOut) {
    PracticeSession session({GameKind::RoundTheClock, {}, true}, 2);
    std::vector<int> thrower;
    auto throwDart = [&](const std::string& name) {
        // Noted before the dart is applied, because that dart may pass the turn to the other
        // player.
        thrower.push_back(session.currentPlayer());
        session.apply(dart(name));
    };
    // Player 1 goes round in eight darts; player 2 misses.
    const std::vector<std::string> fast = {"T1", "T4", "T7", "T10", "T13", "T16", "T19", "D25"};
    size_t next = 0;
    while (next < fast.size()) {
        // Stops short when the list runs out: the eight darts fall into turns of 3, 3 and 2.
        for (int d = 0; d < 3 && next < fast.size(); ++d) throwDart(fast[next++]);
        // Player 2 is up after each of these turns, even the last one of two darts, as finishing
        // the game ends the turn at once.
        if (session.currentPlayer() == 2)
            for (int d = 0; d < 3; ++d) throwDart("MISS");
    }
    EXPECT_TRUE(session.game(1).finished());
    EXPECT_FALSE(session.finished());
    EXPECT_EQ(session.currentPlayer(), 2);
    EXPECT_EQ(thrower, (std::vector<int>{1, 1, 1, 2, 2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 2, 2, 2}));
    // Player 2 now throws every turn until done.
    for (int d = 0; d < 4; ++d) throwDart("MISS");
    // Four more misses are a full turn and one dart. Player 1 has finished, so the turn came
    // straight back to player 2.
    EXPECT_EQ(session.currentPlayer(), 2);
    for (const std::string& name : fast) throwDart(name);
    EXPECT_TRUE(session.finished());
    // Nine misses while player 1 was still going round, four after that, and the eight darts of
    // the round itself.
    EXPECT_EQ(session.game(2).dartsUsed(), 9 + 4 + 8);
    // Fewer darts win this game: 8 against 21.
    EXPECT_EQ(session.winner(), 1);
}

TEST(PracticeSession, TheWinnerIsTheBetterScoreForEachGame) {
    // Twenty-seven: higher wins. Player 1 drops out after five rounds of misses; player 2 hits
    // every dart, the bull round's three included: 27 + 6 * 210 + 3 * 50.
    PracticeSession session({GameKind::TwentySeven, {}}, 2);
    while (!session.finished()) {
        // Player 2's game is the last to finish, so while the session goes on it has a target to
        // read. The bull's target reads BULL, which parseArea gives as the double 25.
        const Area asked = *parseArea(session.game(2).progress().target);
        // Player 1 throws only misses and is out at 27 - 2 - 4 - 6 - 8 - 10 = -3. From then on
        // every turn is player 2's.
        session.apply(session.currentPlayer() == 1 ? Dart{} : Dart{asked.number, asked.multiplier});
    }
    EXPECT_EQ(session.game(1).summary().score, -3);
    EXPECT_EQ(session.game(2).summary().score, 1437);
    EXPECT_EQ(session.winner(), 2);
    PracticeSession alone({GameKind::TwentySeven, {}}, 1);
    EXPECT_EQ(alone.players(), 1);
    // With nobody to beat there is no winner, and 0 stands for that.
    EXPECT_EQ(alone.winner(), 0);
}

// ---- Records ----------------------------------------------------------------------------------

TEST(PracticeRecords, APersonalBestIsTheBetterScoreForEachGame) {
    struct Case {
        GameSetup setup;
        std::vector<int> scores;
        std::vector<bool> newBest;
        int best;
    };
    // Both rounds of the clock are better with fewer darts, the other games with more points. The
    // first result is a best whatever it is, even -3 or 0. Equalling the best is not a new one, as
    // the second 35 shows.
    const std::vector<Case> cases = {
        {{GameKind::RoundTheClock, {}}, {40, 35, 50, 35}, {true, true, false, false}, 35},
        {{GameKind::RoundTheClock, {}, true}, {30, 31}, {true, false}, 30},
        {{GameKind::DoublesRoundTheClock, {}}, {90, 91}, {true, false}, 90},
        {{GameKind::TwentySeven, {}}, {-3, 101, 55}, {true, true, false}, 101},
        {{GameKind::TwentySeven, {}, false, false}, {55, 54}, {true, false}, 55},
        {{GameKind::Checkout121, {}}, {0, 124, 123}, {true, true, false}, 124},
        {{GameKind::HundredDarts, {20, 3}}, {1200, 1500}, {true, true}, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PracticeRecords::key(c.setup));
        PracticeRecords records;
        for (size_t i = 0; i < c.scores.size(); ++i) EXPECT_EQ(records.add(c.setup, c.scores[i]), c.newBest[i]);
        const GameRecord* record = records.find(PracticeRecords::key(c.setup));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->best, c.best);
        EXPECT_EQ(record->played, int(c.scores.size()));
        // The latest result is at the front, so it is the last score of the case whether or not it
        // was a best.
        EXPECT_EQ(record->recent.front(), c.scores.back());
    }
}

TEST(PracticeRecords, TheHundredDartsKeepABestForEachArea) {
    PracticeRecords records;
    records.add({GameKind::HundredDarts, {20, 3}}, 1500);
    // 300 is far below the 1500 at T20 and is still a best, because the area is part of the key.
    EXPECT_TRUE(records.add({GameKind::HundredDarts, {16, 2}}, 300));
    EXPECT_EQ(records.find("hundred-darts:T20")->best, 1500);
    EXPECT_EQ(records.find("hundred-darts:D16")->best, 300);
    // A game that was never added has no record at all, not an empty one.
    EXPECT_EQ(records.find("round-the-clock"), nullptr);
}

// Each form of round the clock and twenty-seven keeps its own best. The plain ids are the forms
// the records held before the choice (skipping, no bull round), so a kept best still means what
// it did; the forms played by default are keyed by their names.
TEST(PracticeRecords, EachFormOfAGameKeepsItsOwnBest) {
    PracticeRecords records;
    EXPECT_TRUE(records.add({GameKind::RoundTheClock, {}, true}, 12));
    EXPECT_TRUE(records.add({GameKind::RoundTheClock, {}}, 30));
    EXPECT_TRUE(records.add({GameKind::TwentySeven, {}, false, false}, 300));
    EXPECT_TRUE(records.add({GameKind::TwentySeven, {}}, 250));
    const std::string text = records.toText();
    // A line holds the key, the number of games played, the best, and then the latest results,
    // newest first. The lines come sorted by key.
    EXPECT_EQ(text,
              "darts practice records 1\n"
              "round-the-clock 1 12 12\n"
              "round-the-clock:no-skips 1 30 30\n"
              "twenty-seven 1 300 300\n"
              "twenty-seven:bull 1 250 250\n");
    std::string error;
    const std::optional<PracticeRecords> read = PracticeRecords::fromText(text, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, records);
    // A form this version does not know is kept as a newer version's line, not read as a game.
    const std::optional<PracticeRecords> other =
        PracticeRecords::fromText("darts practice records 1\nround-the-clock:backwards 1 30 30\n", error);
    ASSERT_TRUE(other) << error;
    EXPECT_EQ(other->find("round-the-clock:backwards"), nullptr);
}

TEST(PracticeRecords, KeepsTheTenLatestResultsAndReadsBackWhatItWrote) {
    PracticeRecords records;
    // Fifteen results, 60 down to 32 in steps of two, each a new best as fewer darts are better.
    // The ten latest are 32 to 50; the five oldest, 52 to 60, drop out.
    for (int score = 60; score > 30; score -= 2) records.add({GameKind::RoundTheClock, {}, true}, score);
    records.add({GameKind::TwentySeven, {}, false, false}, -3);
    records.add({GameKind::HundredDarts, {25, 2}}, 400);
    // Taken after the last add, so it shows the records as they stand when they are written out
    // below.
    const GameRecord& clock = *records.find("round-the-clock");
    EXPECT_EQ(clock.played, 15);
    EXPECT_EQ(clock.recent, (std::vector<int32_t>{32, 34, 36, 38, 40, 42, 44, 46, 48, 50}));

    const std::string text = records.toText();
    // The count stays at 15 although only ten results are kept, so a count higher than the number
    // of results is no error. A best may be negative, as in the last line.
    EXPECT_EQ(text,
              "darts practice records 1\n"
              "hundred-darts:D25 1 400 400\n"
              "round-the-clock 15 32 32 34 36 38 40 42 44 46 48 50\n"
              "twenty-seven 1 -3 -3\n");
    std::string error;
    const std::optional<PracticeRecords> read = PracticeRecords::fromText(text, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, records);
    // A header with no lines under it is a record of nothing played, and is read as such.
    EXPECT_TRUE(PracticeRecords::fromText("darts practice records 1\n", error));
}

TEST(PracticeRecords, ARecordThatIsNotOneGivesNothingAndSaysWhy) {
    const std::string header = "darts practice records 1\n";
    const std::string notOne = "the first line is not 'darts practice records 1'";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", notOne},
        {"darts lifetime statistics 1\nlegsPlayed 3\n", notOne},
        {"darts practice records\n", notOne},
        {"darts practice records 0\n", notOne},
        {"darts practice records one\n", notOne},
        {"\ndarts practice records 1\n", notOne},
        {header + "round-the-clock\n", "line 2 has no count of games"},
        {header + "round-the-clock 3\n", "line 2 has no best"},
        {header + "twenty-seven 1 5 5\ntwenty-seven 1 5 5\n", "line 3 repeats twenty-seven"},
        {header + "twenty-seven x 5 5\n", "line 2 has no count of games"},
        {header + "twenty-seven -1 5 5\n", "line 2 has no count of games"},
        {header + "twenty-seven 1 five 5\n", "line 2 has no best"},
        {header + "twenty-seven 1 99999999999 5\n", "line 2 has no best"},
        {header + "twenty-seven 1 5 5x\n", "line 2 has a result that is not one"},
        {header + "twenty-seven 1 5 7\n", "line 2 does not add up"},
        {header + "round-the-clock 1 40 30\n", "line 2 does not add up"},
        {header + "twenty-seven 1 - 5\n", "line 2 does not add up"},
        {header + "twenty-seven 1 9 5 7\n", "line 2 does not add up"},
        {header + "\n\ntwenty-seven 12 9 1 1 1 1 1 1 1 1 1 1 1\n", "line 4 has a result that is not one"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(PracticeRecords::fromText(text, error));
        // The whole message is compared, so the line number and the reason are both part of what
        // is promised to the caller.
        EXPECT_EQ(error, why);
    }
}

TEST(PracticeRecords, ReadsWhatACarefulReaderAcceptsAndKeepsANewerVersionsLines) {
    std::string error;
    // A byte order mark, spare spaces, a tab, blank lines, Windows line ends and a plus sign are
    // all let through. Only the way the text is laid out is loose; the numbers still have to add
    // up.
    const std::optional<PracticeRecords> loose = PracticeRecords::fromText(
        "\xEF\xBB\xBF darts  practice records 1 \r\n\r\n  round-the-clock\t2 40  +40 52\r\n", error);
    ASSERT_TRUE(loose) << error;
    ASSERT_TRUE(loose->find("round-the-clock"));
    EXPECT_EQ(*loose->find("round-the-clock"), (GameRecord{2, 40, {40, 52}}));

    // A newer version's record: a higher layout, a game this version does not have, a hundred
    // darts at an area written in a way this one does not write.
    const std::string newer =
        "darts practice records 3\n"
        "twenty-seven 1 101 101\n"
        "shanghai 4 300 300 120\n"
        "hundred-darts:BULL 1 5 5\n";
    std::optional<PracticeRecords> read = PracticeRecords::fromText(newer, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(read->find("twenty-seven")->best, 101);
    EXPECT_EQ(read->find("shanghai"), nullptr);
    // The setup without the bull round goes under the plain id, so this adds to the twenty-seven
    // line that was read: two games, 150 as the best, and 150 ahead of 101 in the results.
    read->add({GameKind::TwentySeven, {}, false, false}, 150);
    // The header keeps the layout number 3, and the two lines that were not understood come back
    // word for word after the known ones. Writing the record from here therefore loses nothing the
    // newer version had put in it.
    EXPECT_EQ(read->toText(),
              "darts practice records 3\n"
              "twenty-seven 2 150 150 101\n"
              "shanghai 4 300 300 120\n"
              "hundred-darts:BULL 1 5 5\n");
}

}  // namespace
