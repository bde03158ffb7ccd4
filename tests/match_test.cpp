// The match model on its own, without a scene: turns of three darts, where each turn begins,
// legs and the match, who throws first, and what the match tells its subscribers.
#include "game/Match.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using game::Dart;
using game::DartOutcome;
using game::Match;
using game::MatchEvent;
using Kind = MatchEvent::Kind;

// Written as number, then multiplier, so t20 is worth 60. The default Dart is the miss: number 0,
// which leaves the count alone but still uses up a dart of the turn.
constexpr Dart t20{20, 3}, s20{20, 1}, s1{1, 1}, miss{};

// Every event of a match, as it was told.
struct Recorder {
    // Declared before the subscription, because members are built in this order and destroyed in
    // reverse: the list exists before a callback can reach it and outlives the subscription that
    // fills it.
    std::vector<MatchEvent> events;
    game::MatchSubscription subscription;
    // The callback holds this Recorder's address, so a Recorder has to stay where it was built
    // while it is subscribed.
    explicit Recorder(Match& match)
        : subscription(match.subscribe([this](const MatchEvent& e) { events.push_back(e); })) {}
    std::vector<Kind> kinds() const {
        std::vector<Kind> out;
        for (const MatchEvent& e : events) out.push_back(e.kind);
        return out;
    }
};

// Plays darts for whoever is up, moving on after each one as a caller would.
void play(Match& match, const std::vector<Dart>& darts) {
    for (const Dart& d : darts) {
        match.apply(d);
        // A leg that is over is left as it stands, so that the caller can look at the winner and
        // then call startNextLeg. After a third dart or a bust, advance hands over, so a longer
        // list of darts runs on into the other player's turn.
        if (!match.legOver()) match.advance();
    }
}

TEST(Match, StartsEachPlayerOnTheStartCountWithTheFirstThrowerUp) {
    struct Case {
        game::MatchSetup setup;
        int up;
    };
    // The setup reads start count, legs to win, first thrower. The last case asks for player 7,
    // who does not exist, and player 1 throws first instead.
    for (const Case& c : {Case{{301, 1, 1}, 1}, Case{{501, 3, 2}, 2}, Case{{501, 2, 7}, 1}}) {
        const Match match(c.setup);
        for (int p : {1, 2}) {
            EXPECT_EQ(match.player(p).count, c.setup.startCount);
            EXPECT_EQ(match.player(p).turnStart, c.setup.startCount);
            EXPECT_EQ(match.player(p).legs, 0);
        }
        EXPECT_EQ(match.current(), c.up);
        EXPECT_EQ(match.legStarter(), c.up);
        EXPECT_EQ(match.dartNumber(), 1);
        EXPECT_FALSE(match.legOver());
        EXPECT_FALSE(match.matchOver());
    }
    const Match match;
    EXPECT_THROW((void)match.player(0), std::out_of_range);
    EXPECT_THROW((void)match.player(3), std::out_of_range);
}

TEST(Match, AThreeDartTurnMovesBothTurnStartsAndHandsOver) {
    Match match({.startCount = 501});
    play(match, {t20, t20});
    EXPECT_EQ(match.player(1).count, 381);
    // The turn's start stays at 501 while 120 have come off the count, since it is the value a
    // bust would go back to.
    EXPECT_EQ(match.player(1).turnStart, 501);  // mid-turn
    EXPECT_EQ(match.dartNumber(), 3);
    EXPECT_EQ(match.apply(miss), DartOutcome::Missed);
    EXPECT_TRUE(match.turnOver());
    // The third dart itself moves the turn's start to 501 - 120 = 381; advance only changes who is
    // up.
    EXPECT_EQ(match.player(1).turnStart, 381);
    EXPECT_EQ(match.current(), 1);  // until the caller moves on
    match.advance();
    EXPECT_EQ(match.current(), 2);
    EXPECT_EQ(match.dartNumber(), 1);
    EXPECT_EQ(match.player(1).darts, 3);
    EXPECT_EQ(match.player(2).darts, 0);
}

TEST(Match, ABustVoidsTheWholeTurnAndEndsIt) {
    Match match({.startCount = 301});
    // Both values are set together because a bust restores the count from the turn's start. With
    // the count alone changed, the bust below would go back to 301.
    match.player(1).count = match.player(1).turnStart = 45;
    match.apply(s20);  // 25 left
    match.advance();
    // 25 - 60 is below zero, so the 20 already scored in this turn is lost too and the count
    // returns to 45.
    EXPECT_EQ(match.apply(t20), DartOutcome::Bust);
    EXPECT_EQ(match.player(1).count, 45);
    EXPECT_EQ(match.player(1).turnStart, 45);
    EXPECT_TRUE(match.turnOver());
    match.advance();
    EXPECT_EQ(match.current(), 2);  // after two darts
    EXPECT_EQ(match.dartNumber(), 1);
}

TEST(Match, LegsAlternateTheFirstThrowAndTheMatchEndsAtTheLegsToWin) {
    Match match({.startCount = 301, .legsToWin = 2});
    Recorder r(match);
    // Setting the count alone is enough here: the next dart checks out, so nothing goes back to
    // the turn's start.
    match.player(1).count = 40;
    EXPECT_EQ(match.apply({20, 2}), DartOutcome::Checkout);
    EXPECT_TRUE(match.legOver());
    EXPECT_EQ(match.legWinner(), 1);
    EXPECT_FALSE(match.matchOver());
    // The refused dart is not told to subscribers either: in the list of kinds below, LegStarted
    // follows straight after the first LegWon.
    EXPECT_THROW(match.apply(s1), std::logic_error);  // no darts once the leg is over

    match.startNextLeg();
    EXPECT_EQ(match.current(), 2);
    EXPECT_EQ(match.legStarter(), 2);
    EXPECT_EQ(match.player(1).count, 301);
    EXPECT_EQ(match.player(2).count, 301);
    EXPECT_EQ(match.player(1).legs, 1);
    match.player(2).count = 50;
    EXPECT_EQ(match.apply({25, 2}), DartOutcome::Checkout);
    EXPECT_FALSE(match.matchOver());  // one leg each

    match.startNextLeg();
    EXPECT_EQ(match.current(), 1);
    match.player(1).count = 32;
    match.apply({16, 2});
    EXPECT_TRUE(match.matchOver());
    EXPECT_EQ(match.matchWinner(), 1);
    // A winning dart is told as landing, end of turn, leg won, in that order. LegStarted comes
    // only with startNextLeg, and the deciding leg ends in MatchOver instead. No MatchStarted
    // leads the list, as the recorder subscribed after the match was built.
    EXPECT_EQ(r.kinds(), (std::vector<Kind>{Kind::DartLanded, Kind::TurnOver, Kind::LegWon, Kind::LegStarted,
                                            Kind::DartLanded, Kind::TurnOver, Kind::LegWon, Kind::LegStarted,
                                            Kind::DartLanded, Kind::TurnOver, Kind::LegWon, Kind::MatchOver}));
    EXPECT_EQ(r.events.back().player, 1);

    // Starting again on the same object clears the legs won but keeps the subscribers, so the
    // recorder hears of the new match.
    match.start({.startCount = 501, .legsToWin = 2});
    EXPECT_EQ(match.player(1).legs, 0);
    EXPECT_EQ(match.player(2).legs, 0);
    EXPECT_EQ(r.events.back().kind, Kind::MatchStarted);
}

// The throw of the next leg goes to whoever did not throw first in the last one, whoever won it:
// above every leg went to its starter; here each goes to the other player.
TEST(Match, TheNextLegGoesToTheOtherStarterWhenTheLegWasWonByThePlayerWhoDidNotStart) {
    struct Case {
        int firstThrower;
        int nextStarter;
    };
    for (const Case& c : {Case{1, 2}, Case{2, 1}}) {
        SCOPED_TRACE("player " + std::to_string(c.firstThrower) + " throws first");
        // Three legs to win, so that the two legs won below do not end the match before a third
        // can start.
        Match match({.startCount = 301, .legsToWin = 3, .firstThrower = c.firstThrower});
        Recorder r(match);
        play(match, {s1, s1, s1});  // the starter's turn, 298 left
        ASSERT_EQ(match.current(), c.nextStarter);
        match.player(c.nextStarter).count = 40;
        EXPECT_EQ(match.apply({20, 2}), DartOutcome::Checkout);
        EXPECT_EQ(match.legWinner(), c.nextStarter);

        match.startNextLeg();
        EXPECT_EQ(match.legStarter(), c.nextStarter);
        EXPECT_EQ(match.current(), c.nextStarter);
        EXPECT_EQ(match.dartNumber(), 1);
        EXPECT_EQ(r.events.back().kind, Kind::LegStarted);
        EXPECT_EQ(r.events.back().player, c.nextStarter);

        // And the leg after that goes back to the first thrower, though the same player won again.
        play(match, {s1, s1, s1});
        ASSERT_EQ(match.current(), c.firstThrower);
        play(match, {s1, s1, s1});
        // Six darts have been thrown in this leg, three by each player, so its starter is up again
        // and it is their count that is set to a double 16.
        match.player(c.nextStarter).count = 32;
        EXPECT_EQ(match.apply({16, 2}), DartOutcome::Checkout);
        match.startNextLeg();
        EXPECT_EQ(match.legStarter(), c.firstThrower);
        EXPECT_EQ(match.current(), c.firstThrower);
        EXPECT_EQ(match.player(c.nextStarter).legs, 2);
    }
}

TEST(Match, EachDartIsToldOnceWithWhatItDid) {
    Match match({.startCount = 301});
    Recorder r(match);
    // The turn's start is set as well, since the TurnOver event reports the turn from there: 100
    // before, 0 after, 100 points.
    match.player(1).count = match.player(1).turnStart = 100;
    play(match, {t20, miss});
    match.apply({20, 2});  // 40 left after the 60: a double 20 checks out
    // Three darts, then TurnOver, LegWon and MatchOver. Stopping here on another size keeps the
    // indexes below within the list.
    ASSERT_EQ(r.events.size(), 6u);
    const MatchEvent& first = r.events[0];
    EXPECT_EQ(first.kind, Kind::DartLanded);
    EXPECT_EQ(first.player, 1);
    EXPECT_EQ(first.dartNumber, 1);
    EXPECT_EQ(first.dart, t20);
    EXPECT_EQ(first.points, 60);
    EXPECT_EQ(first.outcome, DartOutcome::Counted);
    EXPECT_EQ(first.countBefore, 100);
    EXPECT_EQ(first.countAfter, 40);
    EXPECT_EQ(r.events[1].outcome, DartOutcome::Missed);
    EXPECT_EQ(r.events[1].dartNumber, 2);
    EXPECT_EQ(r.events[1].countAfter, 40);
    EXPECT_EQ(r.events[2].outcome, DartOutcome::Checkout);
    EXPECT_EQ(r.events[2].countAfter, 0);
    const MatchEvent& turn = r.events[3];
    EXPECT_EQ(turn.kind, Kind::TurnOver);
    EXPECT_EQ(turn.points, 100);
    EXPECT_EQ(turn.dartNumber, 3);
    EXPECT_EQ(turn.countBefore, 100);
    EXPECT_EQ(turn.countAfter, 0);
    EXPECT_EQ(r.events[4].kind, Kind::LegWon);
    EXPECT_EQ(r.events[4].player, 1);
    EXPECT_EQ(r.events[5].kind, Kind::MatchOver);  // a match of one leg
    EXPECT_EQ(r.events[5].player, 1);
}

TEST(Match, ABustTurnIsToldAsScoringNothing) {
    Match match({.startCount = 301});
    match.setTurn(2, 1);
    match.player(2).count = match.player(2).turnStart = 30;
    Recorder r(match);
    // 30 - 20 leaves 10, and the second 20 would go to -10: a bust with the second dart.
    play(match, {s20, s20});
    ASSERT_EQ(r.kinds(), (std::vector<Kind>{Kind::DartLanded, Kind::DartLanded, Kind::TurnOver}));
    EXPECT_EQ(r.events[1].outcome, DartOutcome::Bust);
    EXPECT_EQ(r.events[1].countBefore, 10);
    // The count after a bust is the one restored, 30, and not the -10 the dart would have made.
    EXPECT_EQ(r.events[1].countAfter, 30);
    EXPECT_EQ(r.events[2].player, 2);
    EXPECT_EQ(r.events[2].points, 0);
    EXPECT_EQ(r.events[2].dartNumber, 2);
}

TEST(Match, ASubscriptionEndsWithItsOwnerAndACopyHasNoSubscribers) {
    Match match;
    int told = 0;
    {
        const game::MatchSubscription s = match.subscribe([&](const MatchEvent&) { ++told; });
        match.apply(s20);
        // The copy takes the state of the match but not its subscribers, so its dart leaves told
        // at 1.
        Match copy = match;
        copy.apply(s20);
        EXPECT_EQ(told, 1);
    }
    match.apply(s20);
    EXPECT_EQ(told, 1);
    // A subscription that outlives its match does nothing when it goes.
    game::MatchSubscription late;
    {
        Match gone;
        late = gone.subscribe([&](const MatchEvent&) { ++told; });
    }
    // The match is already destroyed here, so letting go of the subscription must not reach back
    // into it.
    late.reset();
    EXPECT_EQ(told, 1);
}

TEST(Match, DartsFromWhatTheBoardReports) {
    struct Case {
        int score, multiplier;
        Dart dart;
        bool valid;
    };
    // The number is the score divided by the multiplier: 60 at x3 is a 20. A score of 0 gives the
    // miss {0, 0} whatever the multiplier. 75 at x3 and 21 at x1 still give a dart with the right
    // points, but not a valid one, as the board has no treble bull and no 21.
    const std::vector<Case> cases = {
        {60, 3, {20, 3}, true}, {50, 2, {25, 2}, true},  {25, 1, {25, 1}, true},  {7, 1, {7, 1}, true},
        {0, 2, {0, 0}, true},   {75, 3, {25, 3}, false}, {21, 1, {21, 1}, false}, {38, 2, {19, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.score) + " x" + std::to_string(c.multiplier));
        const Dart d = Dart::fromScore(c.score, c.multiplier);
        EXPECT_EQ(d, c.dart);
        EXPECT_EQ(d.points(), c.score);
        EXPECT_EQ(d.valid(), c.valid);
    }
}

}  // namespace
