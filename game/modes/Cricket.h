// A match of Cricket legs between two players. The numbers in play are 15 to 20 and the bull;
// every other area is a miss. Each dart makes marks on its number: a single one, a double two, a
// treble three, the outer bull one, the bull two. Three marks close a number for the thrower.
// Marks past three on a number the thrower has closed score while the opponent still has it open:
// the number's value per mark (25 for the bull), to the thrower in the standard game and to the
// opponent in cut-throat; once both have closed it, it is dead and marks on it do nothing. The
// leg goes, at once, to the first player to close all seven with at least as many points as the
// opponent (at most as many in cut-throat). Turns of three darts, no bust; legs and a match of
// legs, the first throw alternating leg by leg as in x01.
//
//     game::Cricket cricket({.legsToWin = 2});
//     const game::DartOutcome outcome = cricket.apply({20, 3});  // closes the 20
//     if (!cricket.legOver()) cricket.advance();
//
// Everything a dart changes is published once, from apply(), to the subscribers (mode Cricket):
//   DartLanded  points: the points the dart scored: the thrower's in the standard game, those it
//               gave the opponent in cut-throat (0 when none). marks: the marks that counted,
//               closing marks and scoring marks: a treble on a number with two marks makes 3
//               marks (one closing, two scoring) while the opponent has the number open, 1 once
//               the opponent has closed it (the two past three do nothing). This is the count
//               "marks per round" is made of. countBefore/countAfter stay 0.
//   TurnOver    the turn's marks and points, summed the same way; dartNumber the darts thrown.
//   LegWon, MatchOver, MatchStarted, LegStarted as x01 (game/Match.h) publishes them.
#pragma once

#include "game/Rules.h"

#include <array>
#include <cstdint>

namespace game {

// How a Cricket match is played: the legs that win it, who throws first in its first leg (after
// that the first throw alternates, leg by leg), and whether it is cut-throat.
struct CricketSetup {
    int32_t legsToWin = 1;
    int32_t firstThrower = 1;
    bool cutThroat = false;
    bool operator==(const CricketSetup&) const = default;
};

// The numbers in play, in the order a Cricket scoreboard lists them.
inline constexpr int32_t cricketTargetCount = 7;
inline constexpr std::array<int32_t, cricketTargetCount> cricketTargets{20, 19, 18, 17, 16, 15, bullNumber};
inline constexpr int32_t marksToClose = 3;
// A number's place in cricketTargets; -1 for a number not in play (0 to 14, or anything else).
constexpr int32_t cricketIndex(int32_t number) {
    if (number == bullNumber) return cricketTargetCount - 1;
    return number >= 15 && number <= 20 ? 20 - number : -1;
}

// One player in a Cricket match.
struct CricketPlayer {
    std::array<int32_t, cricketTargetCount> marks{};  // per number, as cricketTargets lists them: 0 to 3
    int32_t points = 0;      // this leg's points: scored (standard) or taken from the opponent (cut-throat)
    int32_t darts = 0;       // darts thrown in this leg
    int32_t turnMarks = 0;   // marks of the player's current or last turn
    int32_t turnPoints = 0;  // points the current or last turn's darts scored (or gave away)
    int32_t legs = 0;        // legs won in this match
    bool operator==(const CricketPlayer&) const = default;
};

class Cricket : public Rules {
public:
    // A match set up as `setup` says, its first leg ready for the first thrower's first dart.
    explicit Cricket(const CricketSetup& setup = {});

    // A new match: no legs won, no marks, the first thrower up.
    void start(const CricketSetup& setup);
    // The next leg: marks and points cleared, the other player throws first.
    void startNextLeg() override;

    // Scores a dart of the player who is up. Raises std::logic_error once the leg is over.
    DartOutcome apply(const Dart& dart) override;
    void nextDart() override;  // the thrower's next dart (no further than the third)
    void nextTurn() override;  // the other player's first dart

    const CricketSetup& setup() const { return setup_; }
    bool cutThroat() const { return setup_.cutThroat; }
    // Player 1 or 2; raises std::out_of_range for any other number.
    const CricketPlayer& player(int32_t number) const;
    CricketPlayer& player(int32_t number);
    // A player's marks on a number, as the scoreboard shows them (0 to 3); 0 for a number not in play.
    int32_t marks(int32_t player, int32_t number) const;
    bool closed(int32_t who, int32_t number) const { return marks(who, number) >= marksToClose; }
    bool closedAll(int32_t player) const;
    int32_t points(int32_t who) const { return player(who).points; }
    // Whether marks past three on `number` score for `player`: closed by them, open for the opponent.
    bool scores(int32_t player, int32_t number) const;
    static const std::array<int32_t, cricketTargetCount>& targets() { return cricketTargets; }

    GameMode mode() const override { return GameMode::Cricket; }
    int32_t players() const override { return 2; }
    int32_t current() const override { return current_; }
    int32_t dartNumber() const override { return dartNumber_; }
    int32_t legStarter() const override { return legStarter_; }
    bool turnOver() const override { return turnOver_; }
    // The player who has closed all seven with the points the game asks for; 0 while the leg is
    // in play. Should both stand so (only a position set up by hand can), the player up has it.
    int32_t legWinner() const override;
    int32_t matchWinner() const override;
    // A player's points, by the name the scoreboard gives them.
    PlayerView view(int32_t player) const override;

    // Puts the match at a given point without playing to it (a saved match, a server's record,
    // a test): the setup, each player's marks and points through player(n), whose dart it is.
    void setUp(const CricketSetup& setup) { setup_ = setup; }
    void setTurn(int32_t current, int32_t dartNumber, bool turnOver = false) override;
    void setLegStarter(int32_t player) { legStarter_ = player == 2 ? 2 : 1; }

private:
    void startLeg(int32_t firstThrower);
    bool wins(int32_t player) const;

    CricketSetup setup_;
    std::array<CricketPlayer, 2> players_{};
    int32_t current_ = 1;
    int32_t dartNumber_ = 1;
    int32_t legStarter_ = 1;
    bool turnOver_ = false;
};

}  // namespace game
