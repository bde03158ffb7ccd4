// The five practice games. Each keeps only what its own rule needs; PracticeGame counts the
// darts and the turns.
#pragma once

#include "game/practice/PracticeGame.h"

#include <array>

namespace game::practice {

// Round the clock: 1 to 20 in order, then the bull (either ring). Any ring of the number asked
// for is a hit and moves on one number. With skipping chosen a double moves on two numbers
// (skipping one) and a treble three (skipping two), but never past 20: the bull is always to be
// hit. Scored by the darts used.
class RoundTheClock : public PracticeGame {
public:
    static constexpr const char* rule = "DOUBLE SKIPS 1, TREBLE SKIPS 2";
    static constexpr const char* plainRule = "ANY RING MOVES ON ONE";
    explicit RoundTheClock(bool skipping = false) : skipping_(skipping) {}
    GameKind kind() const override { return GameKind::RoundTheClock; }
    Progress progress() const override;
    bool finished() const override { return step_ == steps; }
    Summary summary() const override;

protected:
    DartOutcome score(Dart dart) override;

private:
    static constexpr int32_t steps = 21;  // 1 to 20, then the bull
    bool skipping_;
    int32_t step_ = 0;
    int32_t hits_ = 0;
    std::array<HitRate, steps> rates_{};
};

// Doubles round the clock: D1 to D20, then the bull (the inner bull only). Scored by the darts
// used; the summary has the hit rate at each double.
class DoublesRoundTheClock : public PracticeGame {
public:
    GameKind kind() const override { return GameKind::DoublesRoundTheClock; }
    Progress progress() const override;
    bool finished() const override { return step_ == steps; }
    Summary summary() const override;

protected:
    DartOutcome score(Dart dart) override;

private:
    static constexpr int32_t steps = 21;
    int32_t step_ = 0;
    std::array<HitRate, steps> rates_{};
};

// Twenty-seven: 27 points to start; a round of three darts at each double from D1 to D20, then
// (in the common form, the default) a round at the bull, 21 rounds in all. Each hit adds the
// double's score (twice its number; the bull's 50); a round with no hit takes that much away.
// The game ends after the last round, or at once when a round leaves the points below zero.
// Scored by the points. The form without the bull round stops after D20.
class TwentySeven : public PracticeGame {
public:
    static constexpr int32_t startPoints = 27;
    // The game starts on 27; from 27 the points stay odd (every change is an even score), so
    // they pass zero without stopping on it. A game begun from other points (an even number
    // reaches exactly zero) plays by the same rules: zero is not below zero and plays on.
    explicit TwentySeven(int32_t points = startPoints, bool bullRound = true)
        : points_(points), rounds_(bullRound ? 21 : 20) {}
    GameKind kind() const override { return GameKind::TwentySeven; }
    Progress progress() const override;
    bool finished() const override { return over_; }
    Summary summary() const override;

protected:
    DartOutcome score(Dart dart) override;

private:
    int32_t round_ = 1;  // the double of this round; 21 the bull
    int32_t points_;
    int32_t rounds_;
    int32_t hitsThisRound_ = 0;
    int32_t hits_ = 0;
    bool over_ = false;
    std::array<HitRate, 21> rates_{};
};

// Checkout 121: nine darts (three turns) to check out the target count by the usual rules: a
// bust puts the count back where the turn began and ends the turn, the last dart must be a
// double (the bull counts as one). A checkout moves the target up by one, a failure down by
// one, never below 121. A session is ten targets; it is scored by the highest target checked out
// (0 when none was).
class Checkout121 : public PracticeGame {
public:
    static constexpr int32_t lowestTarget = 121;
    static constexpr int32_t targetsPerSession = 10;
    static constexpr int32_t turnsPerTarget = 3;
    GameKind kind() const override { return GameKind::Checkout121; }
    Progress progress() const override;
    bool finished() const override { return static_cast<int32_t>(attempts_.size()) == targetsPerSession; }
    Summary summary() const override;
    int32_t target() const { return target_; }
    int32_t countLeft() const { return count_; }

protected:
    DartOutcome score(Dart dart) override;

private:
    void endAttempt(bool checkedOut);
    int32_t target_ = lowestTarget;
    int32_t count_ = lowestTarget;
    int32_t turnStart_ = lowestTarget;
    int32_t turn_ = 0;           // turns used on this target
    int32_t dartsAtTarget_ = 0;  // darts thrown at this target
    int32_t best_ = 0;
    std::vector<HitRate> attempts_;  // each target tried: "121", checked out (1) or not, darts
};

// A hundred darts at one area (treble 20 unless another is chosen). Scored by the points.
class HundredDarts : public PracticeGame {
public:
    static constexpr int32_t darts = 100;
    explicit HundredDarts(Area area) : area_(area) {}
    GameKind kind() const override { return GameKind::HundredDarts; }
    Progress progress() const override;
    bool finished() const override { return dartsUsed() == darts; }
    Summary summary() const override;
    Area area() const { return area_; }

protected:
    DartOutcome score(Dart dart) override;

private:
    Area area_;
    int32_t points_ = 0;
    int32_t hits_ = 0;
    int32_t numberHits_ = 0;  // any ring of the area's number
};

}  // namespace game::practice
