// Cricket on its own, without a scene: marks and points dart by dart, the win, cut-throat, legs
// and what the rules tell their subscribers; the computer's aim; the marks-per-round figures; and
// whole legs thrown with a Gaussian scatter on a board drawn here from the regulation figures.
#include "game/modes/Cricket.h"
#include "game/modes/CricketStatistics.h"
#include "game/modes/CricketStrategy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using game::Cricket;
using game::Dart;
using game::DartOutcome;
using game::MatchEvent;
using Kind = MatchEvent::Kind;

constexpr Dart miss{}, s14{14, 1}, s1{1, 1}, s5{5, 1};
constexpr Dart s15{15, 1}, d15{15, 2}, t15{15, 3}, t16{16, 3}, t17{17, 3}, s18{18, 1}, d18{18, 2}, t18{18, 3};
constexpr Dart s19{19, 1}, t19{19, 3}, s20{20, 1}, d20{20, 2}, t20{20, 3}, outer{25, 1}, bull{25, 2};

struct Recorder {
    std::vector<MatchEvent> events;
    game::MatchSubscription subscription;
    explicit Recorder(Cricket& cricket)
        : subscription(cricket.subscribe([this](const MatchEvent& e) { events.push_back(e); })) {}
};

// Darts for whoever is up, moving on after each one as a caller would.
void play(Cricket& cricket, const std::vector<Dart>& darts) {
    for (const Dart& d : darts) {
        cricket.apply(d);
        if (!cricket.legOver()) cricket.advance();
    }
}

// A player's marks on a number, set up by hand.
void setMarks(Cricket& cricket, int player, int number, int marks) {
    cricket.player(player).marks.at(static_cast<size_t>(game::cricketIndex(number))) = marks;
}

TEST(Cricket, EachDartMakesTheMarksAndPointsOfItsArea) {
    struct Case {
        const char* what;
        int mine, theirs;  // marks on the dart's number before it: the thrower's and the opponent's
        Dart dart;
        int marksAfter;  // the thrower's marks shown on the number after it
        int marks;       // the marks it made that counted
        int points;      // the thrower's points after it
        DartOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"a single on an open number", 0, 0, s20, 1, 1, 0, DartOutcome::Counted},
        {"a double on an open number", 0, 0, d18, 2, 2, 0, DartOutcome::Counted},
        {"a treble closes an open number", 0, 0, t20, 3, 3, 0, DartOutcome::Counted},
        {"a treble on two marks: one closes, two score", 2, 0, t20, 3, 3, 40, DartOutcome::Counted},
        {"a treble on two marks the opponent closed: one counts", 2, 3, t20, 3, 1, 0, DartOutcome::Counted},
        {"a double on one mark closes it", 1, 2, d15, 3, 2, 0, DartOutcome::Counted},
        {"a treble on a closed number scores it three times", 3, 1, t19, 3, 3, 57, DartOutcome::Counted},
        {"a single on a closed number scores once", 3, 2, s15, 3, 1, 15, DartOutcome::Counted},
        {"a closed number the opponent closed scores nothing", 3, 3, d18, 3, 0, 0, DartOutcome::Missed},
        {"the outer bull makes one mark", 0, 0, outer, 1, 1, 0, DartOutcome::Counted},
        {"the bull makes two", 0, 0, bull, 2, 2, 0, DartOutcome::Counted},
        {"the bull on two marks: one closes, one scores 25", 2, 0, bull, 3, 2, 25, DartOutcome::Counted},
        {"the bull on a closed bull scores 50", 3, 0, bull, 3, 2, 50, DartOutcome::Counted},
        {"the outer bull on a dead bull", 3, 3, outer, 3, 0, 0, DartOutcome::Missed},
        {"a miss", 0, 0, miss, 0, 0, 0, DartOutcome::Missed},
        {"a 14 is not in play", 0, 0, s14, 0, 0, 0, DartOutcome::Missed},
        {"a 1 is not in play", 0, 0, s1, 0, 0, 0, DartOutcome::Missed},
        {"a treble 25 is no area of the board", 0, 0, Dart{25, 3}, 0, 0, 0, DartOutcome::Missed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cricket cricket;
        const int number = c.dart.number >= 15 ? c.dart.number : 20;
        setMarks(cricket, 1, number, c.mine);
        setMarks(cricket, 2, number, c.theirs);
        Recorder r(cricket);
        EXPECT_EQ(cricket.apply(c.dart), c.outcome);
        EXPECT_EQ(cricket.marks(1, number), c.marksAfter);
        EXPECT_EQ(cricket.closed(1, number), c.marksAfter == 3);
        EXPECT_EQ(cricket.points(1), c.points);
        EXPECT_EQ(cricket.points(2), 0);
        EXPECT_EQ(cricket.marks(2, number), c.theirs);
        EXPECT_EQ(cricket.player(1).darts, 1);
        ASSERT_EQ(r.events.size(), 1u);
        EXPECT_EQ(r.events[0].marks, c.marks);
        EXPECT_EQ(r.events[0].points, c.points);
        EXPECT_EQ(r.events[0].mode, game::GameMode::Cricket);
        EXPECT_FALSE(cricket.turnOver());
    }
}

TEST(Cricket, TheTargetsAndWhatTheScoreboardShows) {
    EXPECT_EQ(Cricket::targets(), (std::array<int32_t, 7>{20, 19, 18, 17, 16, 15, 25}));
    Cricket cricket;
    EXPECT_EQ(cricket.marks(1, 14), 0);
    EXPECT_FALSE(cricket.closed(1, 25));
    play(cricket, {t20, s20, d20});  // closes the 20 and scores 20 + 40
    const game::PlayerView view = cricket.view(1);
    EXPECT_EQ(view.figure, 60);
    EXPECT_EQ(view.figureName, "POINTS");
    EXPECT_EQ(view.legs, 0);
    EXPECT_EQ(cricket.view(2).figure, 0);
    EXPECT_TRUE(cricket.scores(1, 20));
    EXPECT_FALSE(cricket.scores(2, 20));
    EXPECT_THROW((void)cricket.player(0), std::out_of_range);
    EXPECT_THROW((void)cricket.view(3), std::out_of_range);
}

// Player 1 with every number closed but the bull, on two marks there.
void allButTheBull(Cricket& cricket) {
    for (int n : {20, 19, 18, 17, 16, 15}) setMarks(cricket, 1, n, 3);
    setMarks(cricket, 1, 25, 2);
}

TEST(Cricket, ClosingEverythingWinsOnlyWithTheGamesPoints) {
    struct Case {
        const char* what;
        bool cutThroat;
        int mine, theirs;  // points before the closing outer bull
        DartOutcome outcome;
    };
    const std::vector<Case> cases = {
        {"standard, level: wins", false, 0, 0, DartOutcome::Checkout},
        {"standard, ahead: wins", false, 45, 20, DartOutcome::Checkout},
        {"standard, behind: plays on", false, 19, 20, DartOutcome::Counted},
        {"cut-throat, level: wins", true, 0, 0, DartOutcome::Checkout},
        {"cut-throat, fewer points: wins", true, 20, 45, DartOutcome::Checkout},
        {"cut-throat, more points: plays on", true, 21, 20, DartOutcome::Counted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cricket cricket({.cutThroat = c.cutThroat});
        allButTheBull(cricket);
        cricket.player(1).points = c.mine;
        cricket.player(2).points = c.theirs;
        EXPECT_EQ(cricket.apply(outer), c.outcome);
        EXPECT_TRUE(cricket.closedAll(1));
        EXPECT_EQ(cricket.legWinner(), c.outcome == DartOutcome::Checkout ? 1 : 0);
        EXPECT_EQ(cricket.turnOver(), c.outcome == DartOutcome::Checkout);
        EXPECT_EQ(cricket.player(1).legs, c.outcome == DartOutcome::Checkout ? 1 : 0);
    }
}

TEST(Cricket, BehindWithAllClosedScoresUntilAheadAndWins) {
    Cricket cricket;
    allButTheBull(cricket);
    setMarks(cricket, 2, 20, 3);  // the opponent has the 20, and 40 points off it
    cricket.player(2).points = 40;
    EXPECT_EQ(cricket.apply(outer), DartOutcome::Counted);  // all closed, 0 against 40
    cricket.advance();
    EXPECT_EQ(cricket.apply(t20), DartOutcome::Missed);  // the 20 is dead
    cricket.advance();
    EXPECT_EQ(cricket.apply(t19), DartOutcome::Checkout);  // 57 against 40
    EXPECT_EQ(cricket.points(1), 57);
    EXPECT_EQ(cricket.legWinner(), 1);
    EXPECT_THROW(cricket.apply(s20), std::logic_error);
}

TEST(Cricket, CutThroatGivesThePointsToTheOpponentWhileTheyHaveItOpen) {
    Cricket cricket({.cutThroat = true});
    Recorder r(cricket);
    play(cricket, {t20, d20, s19});  // closes the 20, then gives player 2 forty
    EXPECT_EQ(cricket.points(1), 0);
    EXPECT_EQ(cricket.points(2), 40);
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(r.events[1].points, 40);  // the points the dart gave away
    EXPECT_EQ(r.events[1].marks, 2);
    EXPECT_EQ(r.events[3].kind, Kind::TurnOver);
    EXPECT_EQ(r.events[3].points, 40);
    EXPECT_EQ(r.events[3].marks, 6);
    play(cricket, {t19, s19, t20});  // player 2: closes 19 (player 1 has one), gives 19; closes 20
    EXPECT_EQ(cricket.points(1), 19);
    EXPECT_EQ(cricket.points(2), 40);
    play(cricket, {d20});  // the 20 is dead now
    EXPECT_EQ(cricket.points(2), 40);
    EXPECT_EQ(r.events.back().outcome, DartOutcome::Missed);
}

TEST(Cricket, CutThroatWinsOnceTheOpponentHasBeenGivenEnough) {
    Cricket cricket({.cutThroat = true});
    allButTheBull(cricket);
    setMarks(cricket, 1, 25, 3);
    cricket.player(1).points = 60;
    setMarks(cricket, 2, 20, 3);  // player 2 has only the 20
    cricket.setTurn(1, 1);
    EXPECT_EQ(cricket.apply(t15), DartOutcome::Counted);  // player 2 on 45
    cricket.advance();
    EXPECT_EQ(cricket.apply(s15), DartOutcome::Checkout);  // 60 against 60
    EXPECT_EQ(cricket.points(2), 60);
    EXPECT_EQ(cricket.legWinner(), 1);
}

// A leg of standard Cricket played from the first dart, and everything it tells, in order.
const std::vector<Dart> scriptedLeg = {
    t20,  t19,   t18,    // player 1: 9 marks
    t20,  s19,   s14,    // player 2: closes the dead 20 (3 marks), one on 19, a 14 for nothing
    t17,  t16,   t15,    // player 1: 9 marks
    bull, bull,  outer,  // player 2: closes the bull and scores 25 + 25
    bull, outer, t19,    // player 1: closes the bull, then 57 on the 19 player 2 has open: 57 to 50
};

TEST(Cricket, EveryDartTurnAndTheLegIsToldInOrder) {
    Cricket cricket;
    Recorder r(cricket);
    cricket.start({.legsToWin = 1});
    play(cricket, scriptedLeg);
    EXPECT_EQ(cricket.legWinner(), 1);
    EXPECT_EQ(cricket.matchWinner(), 1);
    EXPECT_EQ(cricket.points(1), 57);
    EXPECT_EQ(cricket.points(2), 50);

    struct Told {
        Kind kind;
        int player, dartNumber, points, marks;
        DartOutcome outcome;
    };
    const auto C = DartOutcome::Counted, M = DartOutcome::Missed, W = DartOutcome::Checkout;
    // One line a turn: its darts, then the turn.
    // clang-format off
    const std::vector<Told> expected = {
        {Kind::MatchStarted, 1, 0, 0, 0, C},
        {Kind::DartLanded, 1, 1, 0, 3, C}, {Kind::DartLanded, 1, 2, 0, 3, C}, {Kind::DartLanded, 1, 3, 0, 3, C}, {Kind::TurnOver, 1, 3, 0, 9, C},
        {Kind::DartLanded, 2, 1, 0, 3, C}, {Kind::DartLanded, 2, 2, 0, 1, C}, {Kind::DartLanded, 2, 3, 0, 0, M}, {Kind::TurnOver, 2, 3, 0, 4, M},
        {Kind::DartLanded, 1, 1, 0, 3, C}, {Kind::DartLanded, 1, 2, 0, 3, C}, {Kind::DartLanded, 1, 3, 0, 3, C}, {Kind::TurnOver, 1, 3, 0, 9, C},
        {Kind::DartLanded, 2, 1, 0, 2, C}, {Kind::DartLanded, 2, 2, 25, 2, C}, {Kind::DartLanded, 2, 3, 25, 1, C}, {Kind::TurnOver, 2, 3, 50, 5, C},
        {Kind::DartLanded, 1, 1, 0, 2, C}, {Kind::DartLanded, 1, 2, 0, 1, C}, {Kind::DartLanded, 1, 3, 57, 3, W}, {Kind::TurnOver, 1, 3, 57, 6, W},
        {Kind::LegWon, 1, 3, 0, 0, C},
        {Kind::MatchOver, 1, 0, 0, 0, C},
    };
    // clang-format on
    ASSERT_EQ(r.events.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("event " + std::to_string(i));
        const MatchEvent& e = r.events[i];
        EXPECT_EQ(e.kind, expected[i].kind);
        EXPECT_EQ(e.mode, game::GameMode::Cricket);
        EXPECT_EQ(e.player, expected[i].player);
        EXPECT_EQ(e.dartNumber, expected[i].dartNumber);
        EXPECT_EQ(e.points, expected[i].points);
        EXPECT_EQ(e.marks, expected[i].marks);
        EXPECT_EQ(e.outcome, expected[i].outcome);
        if (e.kind == Kind::DartLanded) {
            EXPECT_EQ(e.dart, scriptedLeg[i - 1 - (i - 1) / 4]);  // four events a turn before it
        }
    }
}

TEST(Cricket, ATurnIsThreeDartsAndTheThrowerStaysUpUntilTheCallerMovesOn) {
    Cricket cricket({.firstThrower = 2});
    EXPECT_EQ(cricket.current(), 2);
    play(cricket, {s20, miss});
    EXPECT_EQ(cricket.dartNumber(), 3);
    EXPECT_FALSE(cricket.turnOver());
    cricket.apply(s5);
    EXPECT_TRUE(cricket.turnOver());
    EXPECT_EQ(cricket.current(), 2);
    EXPECT_EQ(cricket.player(2).turnMarks, 1);
    cricket.advance();
    EXPECT_EQ(cricket.current(), 1);
    EXPECT_EQ(cricket.dartNumber(), 1);
    EXPECT_EQ(cricket.player(2).darts, 3);
    EXPECT_EQ(cricket.player(1).darts, 0);
    // A new turn's figures start afresh; the last turn's stay until then.
    play(cricket, {miss, miss, miss, t18});
    EXPECT_EQ(cricket.player(2).turnMarks, 3);
    EXPECT_EQ(cricket.player(1).turnMarks, 0);
}

// The starter of a leg closes everything in eight darts while the other misses.
std::vector<Dart> legFor(bool starterWins) {
    std::vector<Dart> darts;
    const std::vector<std::vector<Dart>> winner = {{t20, t19, t18}, {t17, t16, t15}, {bull, outer}};
    if (!starterWins) darts.insert(darts.end(), 3, miss);
    for (size_t t = 0; t < winner.size(); ++t) {
        darts.insert(darts.end(), winner[t].begin(), winner[t].end());
        if (t + 1 < winner.size()) darts.insert(darts.end(), 3, miss);
    }
    return darts;
}

TEST(Cricket, LegsAlternateTheFirstThrowAndTheMatchEndsAtTheLegsToWin) {
    Cricket cricket({.legsToWin = 2, .firstThrower = 2});
    Recorder r(cricket);
    EXPECT_EQ(cricket.legStarter(), 2);
    play(cricket, legFor(true));  // player 2 starts and wins
    EXPECT_EQ(cricket.legWinner(), 2);
    EXPECT_EQ(cricket.player(2).legs, 1);
    EXPECT_EQ(cricket.player(2).darts, 8);
    EXPECT_FALSE(cricket.matchOver());
    EXPECT_THROW(cricket.apply(s20), std::logic_error);

    cricket.startNextLeg();
    EXPECT_EQ(r.events.back().kind, Kind::LegStarted);
    EXPECT_EQ(r.events.back().player, 1);
    EXPECT_EQ(cricket.legStarter(), 1);
    EXPECT_EQ(cricket.current(), 1);
    EXPECT_EQ(cricket.legWinner(), 0);
    for (int p : {1, 2}) {
        EXPECT_EQ(cricket.points(p), 0);
        EXPECT_EQ(cricket.player(p).darts, 0);
        for (int n : Cricket::targets()) EXPECT_EQ(cricket.marks(p, n), 0);
    }
    EXPECT_EQ(cricket.player(2).legs, 1);
    play(cricket, legFor(false));  // player 1 starts, player 2 wins
    EXPECT_EQ(cricket.matchWinner(), 2);
    EXPECT_EQ(r.events.back().kind, Kind::MatchOver);
    EXPECT_EQ(r.events.back().player, 2);
    EXPECT_EQ(cricket.view(2).legs, 2);
    EXPECT_EQ(cricket.view(1).legs, 0);

    cricket.start({.legsToWin = 3, .firstThrower = 1, .cutThroat = true});
    EXPECT_EQ(r.events.back().kind, Kind::MatchStarted);
    EXPECT_EQ(cricket.player(2).legs, 0);
    EXPECT_TRUE(cricket.cutThroat());
}

TEST(Cricket, AMatchRebuiltFromItsFiguresPlaysOnAsThePlayedOne) {
    Cricket played({.legsToWin = 2});
    play(played, {t20, s20, t19, d18, miss});  // player 2 is on the third dart
    Cricket rebuilt;
    rebuilt.setUp(played.setup());
    for (int p : {1, 2}) rebuilt.player(p) = played.player(p);
    rebuilt.setTurn(played.current(), played.dartNumber());
    rebuilt.setLegStarter(played.legStarter());
    for (Cricket* c : {&played, &rebuilt}) play(*c, {t18, s19});
    EXPECT_EQ(rebuilt.player(1), played.player(1));
    EXPECT_EQ(rebuilt.player(2), played.player(2));
    EXPECT_EQ(rebuilt.current(), 1);
    // Player 2's turn: D18, a miss, then T18 closing one and scoring two (36) on player 1's open 18;
    // player 1's S19 scores on the 19 player 2 has open.
    EXPECT_EQ(rebuilt.player(2).turnMarks, 5);
    EXPECT_EQ(rebuilt.player(2).turnPoints, 36);
    EXPECT_EQ(rebuilt.points(2), 36);
    EXPECT_EQ(rebuilt.points(1), 39);
    EXPECT_EQ(rebuilt.dartNumber(), 2);
}

// ---- The computer's aim ----

TEST(CricketStrategy, AimsAsTheRuleSays) {
    struct Marks {
        int number, marks;
    };
    struct Case {
        const char* what;
        bool cutThroat;
        int player;
        std::vector<Marks> mine, theirs;
        int myPoints, theirPoints;
        Dart target;
    };
    const std::vector<Case> cases = {
        {"a new leg: the treble 20", false, 1, {}, {}, 0, 0, t20},
        {"level: close the highest still open", false, 1, {{20, 3}, {19, 3}}, {}, 0, 0, t18},
        {"behind: score on the highest that scores", false, 1, {{19, 3}, {16, 3}, {20, 1}}, {{20, 3}}, 0, 40, t19},
        {"behind, nothing to score on: cover", false, 1, {}, {{18, 3}, {16, 3}}, 0, 36, t18},
        {"ahead: cover before scoring or closing", false, 1, {{20, 3}, {17, 1}}, {{17, 3}}, 60, 17, t17},
        {"ahead, nothing to cover: close, the bull last",
         false,
         1,
         {{20, 3}, {19, 3}, {18, 3}, {17, 3}, {16, 3}, {15, 3}},
         {},
         100,
         0,
         bull},
        {"the second player, behind", false, 2, {{15, 3}}, {{20, 3}}, 0, 20, t15},
        {"a dead number is not scored on", false, 1, {{20, 3}, {19, 3}}, {{20, 3}, {19, 3}}, 0, 40, t18},
        {"cut-throat, more points: give the opponent some", true, 1, {{19, 3}}, {}, 60, 0, t19},
        {"cut-throat, fewer points: cover", true, 1, {{19, 3}}, {{18, 3}}, 0, 60, t18},
        {"cut-throat, level: close", true, 1, {{20, 3}}, {}, 0, 0, t19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cricket cricket({.cutThroat = c.cutThroat});
        const int other = 3 - c.player;
        for (const Marks& m : c.mine) setMarks(cricket, c.player, m.number, m.marks);
        for (const Marks& m : c.theirs) setMarks(cricket, other, m.number, m.marks);
        cricket.player(c.player).points = c.myPoints;
        cricket.player(other).points = c.theirPoints;
        EXPECT_EQ(game::cricketTarget(cricket, c.player), c.target);
    }
}

// ---- Marks per round ----

TEST(CricketStatistics, MarksPerRoundDartsAndLegsPerLegAndOverTheMatch) {
    Cricket cricket({.legsToWin = 2});
    game::CricketStatistics stats;
    const game::MatchSubscription listening = stats.listen(cricket);
    cricket.start({.legsToWin = 2});
    play(cricket, scriptedLeg);

    struct Expect {
        int darts, turns, marks, points, highest, played, won;
        double perRound;
    };
    auto check = [](const game::CricketStats& s, const Expect& e) {
        EXPECT_EQ(s.darts, e.darts);
        EXPECT_EQ(s.turns, e.turns);
        EXPECT_EQ(s.marks, e.marks);
        EXPECT_EQ(s.points, e.points);
        EXPECT_EQ(s.highestTurnMarks, e.highest);
        EXPECT_EQ(s.legsPlayed, e.played);
        EXPECT_EQ(s.legsWon, e.won);
        EXPECT_DOUBLE_EQ(s.marksPerRound(), e.perRound);
    };
    // Player 1: turns of 9, 9 and 6 marks; player 2: 4 and 5.
    check(stats.leg(1), {9, 3, 24, 57, 9, 1, 1, 8.0});
    check(stats.leg(2), {6, 2, 9, 50, 5, 1, 0, 4.5});
    check(stats.match(1), {9, 3, 24, 57, 9, 1, 1, 8.0});

    cricket.startNextLeg();  // player 2 starts, and closes all in eight darts: turns of 9, 9, 3
    check(stats.leg(1), {0, 0, 0, 0, 0, 0, 0, 0.0});
    play(cricket, legFor(true));
    check(stats.leg(2), {8, 3, 21, 0, 9, 1, 1, 7.0});
    check(stats.leg(1), {6, 2, 0, 0, 0, 1, 0, 0.0});
    check(stats.match(1), {15, 5, 24, 57, 9, 2, 1, 4.8});
    check(stats.match(2), {14, 5, 30, 50, 9, 2, 1, 6.0});

    // Another game's events are not Cricket's; a new match starts the figures afresh.
    MatchEvent x01;
    x01.mode = game::GameMode::X01;
    x01.player = 1;
    x01.points = 60;
    x01.marks = 3;
    stats.take(x01);
    check(stats.match(1), {15, 5, 24, 57, 9, 2, 1, 4.8});
    cricket.start({});
    check(stats.match(2), {0, 0, 0, 0, 0, 0, 0, 0.0});
}

TEST(CricketStatistics, CutThroatCountsThePointsGivenAway) {
    Cricket cricket({.cutThroat = true});
    game::CricketStatistics stats;
    const game::MatchSubscription listening = stats.listen(cricket);
    play(cricket, {t20, t20, miss});
    EXPECT_EQ(stats.leg(1).points, 60);
    EXPECT_EQ(stats.leg(1).marks, 6);
    EXPECT_EQ(cricket.points(2), 60);
    EXPECT_EQ(cricket.points(1), 0);
}

// ---- Whole legs thrown with a scatter, on a board drawn from the regulation figures ----

// The board in millimetres, from its centre: bull, outer bull, treble ring, double ring.
constexpr double bullRadius = 6.35, outerBullRadius = 15.9, trebleInner = 99, trebleOuter = 107, doubleInner = 162,
                 doubleOuter = 170;
constexpr int numberOrder[20] = {20, 1, 18, 4, 13, 6, 10, 15, 2, 17, 3, 19, 7, 16, 8, 11, 14, 9, 12, 5};

// Where on the board (x right, y up, mm) an area's middle is: the bull's centre, or the middle of
// a number's treble.
void centreOf(const Dart& area, double& x, double& y) {
    if (area.number == 25) {
        x = y = 0;
        return;
    }
    int k = 0;
    while (numberOrder[k] != area.number) ++k;
    const double angle = k * 18.0 * std::numbers::pi / 180;  // clockwise from the top
    const double r = (trebleInner + trebleOuter) / 2;
    x = r * std::sin(angle);
    y = r * std::cos(angle);
}

Dart areaAt(double x, double y) {
    const double r = std::hypot(x, y);
    if (r < bullRadius) return {25, 2};
    if (r < outerBullRadius) return {25, 1};
    if (r > doubleOuter) return {};
    double degrees = std::atan2(x, y) * 180 / std::numbers::pi;  // clockwise from the top
    if (degrees < 0) degrees += 360;
    const int number = numberOrder[static_cast<int>((degrees + 9) / 18) % 20];
    const int ring = r >= trebleInner && r < trebleOuter ? 3 : r >= doubleInner ? 2 : 1;
    return {number, ring};
}

struct LegResult {
    int winner = 0;
    int darts = 0;
};

// One leg, each player aiming by the strategy and landing with a round Gaussian scatter of
// `sigma[player]` millimetres in each direction.
LegResult throwLeg(std::mt19937& random, const game::CricketSetup& setup, const double (&sigma)[3]) {
    Cricket cricket(setup);
    LegResult result;
    while (!cricket.legOver() && result.darts < 5000) {
        const int up = cricket.current();
        double x = 0, y = 0;
        centreOf(game::cricketTarget(cricket, up), x, y);
        std::normal_distribution<double> scatter(0, sigma[up]);
        x += scatter(random);
        y += scatter(random);
        cricket.apply(areaAt(x, y));
        ++result.darts;
        if (!cricket.legOver()) cricket.advance();
    }
    result.winner = cricket.legWinner();
    return result;
}

TEST(CricketSimulation, TheBoardDrawnHereScoresTheRegulationAreas) {
    // The test's own board is what the legs below are thrown on: a few landings checked by hand.
    struct Case {
        double x, y;
        Dart area;
    };
    const std::vector<Case> cases = {
        {0, 103, t20},
        {0, 5, bull},
        {10, 0, outer},
        {0, -103, {3, 3}},
        {103, 0, {6, 3}},
        {0, 166, d20},
        {0, 171, miss},
        {0, 120, s20},
        {-103, 0, {11, 3}},
        {103 * std::sin(18 * std::numbers::pi / 180), 103 * std::cos(18 * std::numbers::pi / 180), {1, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        EXPECT_EQ(areaAt(c.x, c.y), c.area);
    }
    double x = 0, y = 0;
    for (int n : Cricket::targets()) {
        centreOf(game::cricketAimFor(n), x, y);
        EXPECT_EQ(areaAt(x, y), game::cricketAimFor(n));
    }
}

TEST(CricketSimulation, EveryLegEndsAndTheSteadierThrowerWinsMostOfThem) {
    std::mt19937 random(2718);
    for (const bool cutThroat : {false, true}) {
        SCOPED_TRACE(cutThroat ? "cut-throat" : "standard");
        // A 5 mm thrower (player 1) against a 30 mm one, each throwing first in half the legs.
        const double sigma[3] = {0, 5, 30};
        int steadyWins = 0, darts = 0;
        constexpr int legs = 200;
        for (int leg = 0; leg < legs; ++leg) {
            const LegResult r = throwLeg(random, {.firstThrower = 1 + leg % 2, .cutThroat = cutThroat}, sigma);
            ASSERT_NE(r.winner, 0) << "leg " << leg << " did not end in " << r.darts << " darts";
            steadyWins += r.winner == 1;
            darts += r.darts;
        }
        EXPECT_GE(steadyWins, legs * 9 / 10);
        std::printf("%s: the 5 mm thrower won %d of %d legs, %.1f darts a leg\n", cutThroat ? "cut-throat" : "standard",
                    steadyWins, legs, double(darts) / legs);

        // Two wild throwers still finish their legs.
        const double wild[3] = {0, 30, 30};
        for (int leg = 0; leg < 50; ++leg) {
            const LegResult r = throwLeg(random, {.firstThrower = 1 + leg % 2, .cutThroat = cutThroat}, wild);
            ASSERT_NE(r.winner, 0) << "leg " << leg << " did not end in " << r.darts << " darts";
        }
    }
}

}  // namespace
