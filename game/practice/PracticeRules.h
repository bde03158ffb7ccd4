// A practice session played by the rules interface, so the controller on screen throws, lands and
// stages its darts as in any other game: each dart goes to the session, which scores it on the
// thrower's card and says when the turn and the game are over; the session says who is up next.
#pragma once

#include "game/Rules.h"
#include "game/practice/PracticeSession.h"

namespace game::practice {

class PracticeRules : public Rules {
public:
    explicit PracticeRules(PracticeSession& session) : session_(session), thrower_(session.currentPlayer()) {}

    const PracticeSession& session() const { return session_; }
    // What the practice game said of the last dart: its word for the landing among it.
    const practice::DartOutcome& lastOutcome() const { return last_; }

    GameMode mode() const override { return GameMode::Practice; }
    int32_t players() const override { return session_.players(); }
    int32_t current() const override { return thrower_; }
    int32_t dartNumber() const override { return dartNumber_; }
    game::DartOutcome apply(const Dart& dart) override;
    void nextDart() override;
    void nextTurn() override;
    bool turnOver() const override { return turnOver_; }
    // The session keeps who is up: only the dart of the turn is taken.
    void setTurn(int32_t current, int32_t dartNumber, bool turnOver) override;
    int32_t legWinner() const override { return session_.winner(); }
    // A practice game is over once every player's card is, with a winner or not.
    bool legOver() const override { return session_.finished(); }
    int32_t matchWinner() const override { return session_.winner(); }
    bool matchOver() const override { return session_.finished(); }
    void startNextLeg() override {}  // a practice game is one leg
    int32_t legStarter() const override { return 1; }
    PlayerView view(int32_t player) const override;

private:
    PracticeSession& session_;
    int32_t thrower_ = 1;
    int32_t dartNumber_ = 1;
    bool turnOver_ = false;
    practice::DartOutcome last_;
};

}  // namespace game::practice
