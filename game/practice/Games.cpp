/*
 * Scores the darts of five practice games and words their progress and results for the screen.
 * Each score() takes one dart, moves the game's own counters on and returns what to call out,
 * while progress() and summary() just read those counters along with dartsUsed() from the base
 * class. Four of the games also tally darts by number, round or target in HitRate entries, which
 * become the rows of the summary. The two clock games index those entries by step_, so score()
 * must not be called once finished() is true: step_ is then 21, one past the last entry.
 */
#include "game/practice/Games.h"

#include "engine/core/Checked.h"

#include <algorithm>
#include <string>

namespace game::practice {

using engine::checkedAdd;
using engine::checkedMul;
using engine::checkedSub;

namespace {

std::string percent(int32_t hits, int32_t darts) {
    // Adding half the divisor rounds to the nearest whole per cent: 2 hits in 3 darts give (200 +
    // 1) / 3 = 67. No darts gives a dash instead of a division by zero.
    return darts ? std::to_string((hits * 100 + darts / 2) / darts) + "%" : "-";
}

// The number asked for at each step of the two clock games: 1 to 20, then the bull.
int32_t clockNumber(int32_t step) { return step < 20 ? step + 1 : 25; }

}  // namespace

// ---- Round the clock ----

DartOutcome RoundTheClock::score(Dart dart) {
    const int32_t number = clockNumber(step_);
    HitRate& rate = rates_[static_cast<size_t>(step_)];
    // A miss counts against the number asked for too, so the dart is tallied before the test below
    // returns.
    ++rate.darts;
    if (dart.missed() || dart.number != number) return {};
    ++rate.hits;
    ++hits_;
    if (number == 25) {
        step_ = steps;
        return {true, false, false, "HIT"};
    }
    // With skipping a double or a treble moves on further, but the bull is never skipped.
    const int32_t next = skipping_ ? std::min(step_ + dart.multiplier, steps - 1) : step_ + 1;
    // The numbers jumped over, for the call: a treble at 19 (step 18) would reach step 21, is held
    // at 20, the bull's step, and skips one number. A treble at 20 goes to the bull as a single
    // does and calls HIT.
    const int32_t skipped = next - step_ - 1;
    step_ = next;
    return {true, false, false, skipped > 0 ? "SKIP " + std::to_string(skipped) : "HIT"};
}

Progress RoundTheClock::progress() const {
    Progress p;
    if (!finished()) p.target = step_ < 20 ? std::to_string(clockNumber(step_)) : "BULL";
    p.dartsUsed = dartsUsed();
    p.score = dartsUsed();
    p.scoreName = "DARTS";
    p.line = skipping_ ? rule : plainRule;
    return p;
}

Summary RoundTheClock::summary() const {
    Summary s;
    s.score = dartsUsed();
    s.scoreText = std::to_string(dartsUsed()) + " DARTS";
    s.overall = {"HIT RATE", hits_, dartsUsed()};
    for (int32_t step = 0; step < steps; ++step) {
        HitRate rate = rates_[static_cast<size_t>(step)];
        if (rate.darts == 0) continue;  // skipped, or not reached
        rate.label = step < 20 ? std::to_string(step + 1) : "BULL";
        s.rates.push_back(rate);
    }
    return s;
}

// ---- Doubles round the clock ----

DartOutcome DoublesRoundTheClock::score(Dart dart) {
    HitRate& rate = rates_[static_cast<size_t>(step_)];
    ++rate.darts;
    if (dart.number != clockNumber(step_) || dart.multiplier != 2) return {};
    ++rate.hits;
    // One step for each hit, so step_ is also the number of hits, and summary() uses it as that.
    ++step_;
    return {true, false, false, "HIT"};
}

Progress DoublesRoundTheClock::progress() const {
    Progress p;
    if (!finished()) p.target = Area{clockNumber(step_), 2}.label();
    p.dartsUsed = dartsUsed();
    p.score = dartsUsed();
    p.scoreName = "DARTS";
    // After the last hit step_ is 21; the limit keeps the line at 21 OF 21.
    p.line = "DOUBLE " + std::to_string(std::min(step_ + 1, steps)) + " OF " + std::to_string(steps);
    return p;
}

Summary DoublesRoundTheClock::summary() const {
    Summary s;
    s.score = dartsUsed();
    s.scoreText = std::to_string(dartsUsed()) + " DARTS";
    s.overall = {"HIT RATE", step_, dartsUsed()};
    for (int32_t step = 0; step < steps; ++step) {
        HitRate rate = rates_[static_cast<size_t>(step)];
        if (rate.darts == 0) continue;
        rate.label = Area{clockNumber(step), 2}.label();
        s.rates.push_back(rate);
    }
    return s;
}

// ---- Twenty-seven ----

namespace {
// The area of a round of twenty-seven: D1 to D20, then the bull.
Area twentySevenArea(int32_t round) { return {round <= 20 ? round : 25, 2}; }
}  // namespace

// Each round has its own entry in rates_, so rate.darts is also the number of darts thrown in this
// round and reaches 3 on its last dart. Missing every double from 27 leaves 25, 21, 15, 7 and then
// -3, which ends the game after D5.
DartOutcome TwentySeven::score(Dart dart) {
    HitRate& rate = rates_[static_cast<size_t>(round_ - 1)];
    ++rate.darts;
    const Area area = twentySevenArea(round_);
    const int32_t value = area.points();
    DartOutcome outcome;
    if (dart.number == area.number && dart.multiplier == 2) {
        ++rate.hits;
        ++hits_;
        ++hitsThisRound_;
        points_ = checkedAdd(points_, value);
        outcome = {true, false, false, "+" + std::to_string(value)};
    }
    if (rate.darts < 3) return outcome;
    // The round's third dart: a round without a hit costs the double's score.
    if (hitsThisRound_ == 0) {
        points_ = checkedSub(points_, value);
        // No hit in the round means this dart missed too, so no plus call is overwritten.
        outcome.call = "-" + std::to_string(value);
    }
    hitsThisRound_ = 0;
    // round_ stays on the round just played when the game ends, which keeps it within rates_.
    if (points_ < 0 || round_ == rounds_)
        over_ = true;
    else
        ++round_;
    outcome.turnOver = true;
    return outcome;
}

Progress TwentySeven::progress() const {
    Progress p;
    if (!finished()) p.target = twentySevenArea(round_).label();
    p.dartsUsed = dartsUsed();
    p.score = points_;
    p.scoreName = "POINTS";
    p.line = "ROUND " + std::to_string(round_) + " OF " + std::to_string(rounds_);
    return p;
}

Summary TwentySeven::summary() const {
    Summary s;
    s.score = points_;
    s.scoreText = std::to_string(points_) + " POINTS";
    s.overall = {"HIT RATE", hits_, dartsUsed()};
    for (int32_t round = 1; round <= rounds_; ++round) {
        HitRate rate = rates_[static_cast<size_t>(round - 1)];
        // Rounds are played in order, so the first one without darts ends the list.
        if (rate.darts == 0) break;
        rate.label = twentySevenArea(round).label();
        s.rates.push_back(rate);
    }
    return s;
}

// ---- Checkout 121 ----

DartOutcome Checkout121::score(Dart dart) {
    ++dartsAtTarget_;
    // dartsInTurn() is taken as the count before this dart, so 2 means this is the third.
    const bool lastDartOfTurn = dartsInTurn() == 2;
    const int32_t left = checkedSub(count_, dart.points());
    if (left == 0 && dart.multiplier == 2) {
        endAttempt(true);
        return {true, true, false, "CHECKOUT"};
    }
    DartOutcome outcome;
    // From 40, a single 19 leaves 21 and plays on; a treble 13 leaves 1, which no double can
    // finish, and busts.
    if (left > 1) {
        count_ = left;
        if (!lastDartOfTurn) return outcome;
    } else {
        // A bust: below zero, one left, or zero without a double. The turn is over and scores nothing.
        count_ = turnStart_;
        outcome.call = "BUST";
    }
    outcome.turnOver = true;
    // The next turn's bust comes back to this count; after a bust it changes nothing. It must come
    // before endAttempt(), which sets both counts to the new target.
    turnStart_ = count_;
    if (++turn_ == turnsPerTarget) endAttempt(false);
    return outcome;
}

// Files the attempt under the old target, then moves the target and resets the counts for the next
// one. From 121 a checkout leads to 122 and a failure stays at 121. A bust can end a turn early,
// so a failed attempt may hold fewer than nine darts.
void Checkout121::endAttempt(bool checkedOut) {
    attempts_.push_back({std::to_string(target_), checkedOut ? 1 : 0, dartsAtTarget_});
    if (checkedOut) best_ = std::max(best_, target_);
    target_ = checkedOut ? checkedAdd(target_, 1) : std::max(lowestTarget, target_ - 1);
    count_ = turnStart_ = target_;
    turn_ = 0;
    dartsAtTarget_ = 0;
}

Progress Checkout121::progress() const {
    Progress p;
    if (!finished()) p.target = std::to_string(target_);
    p.dartsUsed = dartsUsed();
    p.score = best_;
    p.scoreName = "BEST";
    const int32_t tried = static_cast<int32_t>(attempts_.size());
    p.line = finished() ? "DONE"
                        : std::to_string(count_) + " LEFT, DART " + std::to_string(dartsAtTarget_ + 1) + " OF 9, TRY " +
                              std::to_string(tried + 1) + " OF " + std::to_string(targetsPerSession);
    return p;
}

Summary Checkout121::summary() const {
    Summary s;
    s.score = best_;
    s.scoreText = best_ ? "BEST " + std::to_string(best_) : "NO CHECKOUT";
    int32_t checkouts = 0;
    for (const HitRate& attempt : attempts_) checkouts += attempt.hits;
    s.overall = {"CHECKOUTS", checkouts, static_cast<int32_t>(attempts_.size())};
    s.rates = attempts_;
    return s;
}

// ---- A hundred darts ----

DartOutcome HundredDarts::score(Dart dart) {
    points_ = checkedAdd(points_, dart.points());
    // Counts any ring of the number, the chosen one included, so it has to come before the return
    // below.
    if (!dart.missed() && dart.number == area_.number) ++numberHits_;
    if (dart != area_) return {};
    ++hits_;
    return {true, false, false, "HIT"};
}

Progress HundredDarts::progress() const {
    Progress p;
    if (!finished()) p.target = area_.label();
    p.dartsUsed = dartsUsed();
    p.score = points_;
    p.scoreName = "POINTS";
    p.line = "DART " + std::to_string(std::min(dartsUsed() + 1, darts)) + " OF " + std::to_string(darts) + ", " +
             area_.label() + " " + percent(hits_, dartsUsed());
    return p;
}

Summary HundredDarts::summary() const {
    Summary s;
    s.score = points_;
    s.scoreText = std::to_string(points_) + " POINTS";
    s.overall = {area_.label(), hits_, dartsUsed()};
    s.rates.push_back({area_.label(), hits_, dartsUsed()});
    if (area_.number != 25) s.rates.push_back({"ANY " + std::to_string(area_.number), numberHits_, dartsUsed()});
    return s;
}

}  // namespace game::practice
