/*
 * Turns a stream of scored x01 darts into running figures per player, kept side by side for the
 * leg and the match. Each dart first settles which leg and turn it belongs to, then counts as an
 * attempt at a double if it was one, then adds its points. A bust, a checkout or a third dart
 * closes the turn. An aim must be given before its dart is scored, since that dart uses it up.
 */
#include "game/Statistics.h"

#include <algorithm>

namespace game {

bool isOneDartFinish(int32_t count) { return count == 50 || (count >= 2 && count <= 40 && count % 2 == 0); }

void Statistics::take(const MatchEvent& event) {
    if (event.mode != GameMode::X01) return;  // the figures of x01: counts, averages, checkouts
    switch (event.kind) {
        case MatchEvent::Kind::MatchStarted:
            matchStarted();
            break;
        case MatchEvent::Kind::DartLanded:
            dartLanded(event.player, event.dartNumber, event.countBefore, event.points, event.outcome, event.dart);
            break;
        // A later leg needs no event here: its first dart starts it in dartLanded().
        default:
            break;
    }
}

void Statistics::matchStarted() {
    match_[0] = match_[1] = PlayerStats{};
    matchOver_ = false;
    startLeg();
}

void Statistics::startLeg() {
    leg_[0] = leg_[1] = PlayerStats{};
    legStarted_ = true;
    legFinished_ = false;
    legWinner_ = 0;
    turnPlayer_ = turnPoints_ = turnDarts_ = 0;
}

void Statistics::dartLanded(int32_t player, int32_t dartNumber, int32_t countBefore, int32_t points,
                            DartOutcome outcome, std::optional<Dart> hit) {
    if (matchOver_) {
        match_[0] = match_[1] = PlayerStats{};
        matchOver_ = false;
        startLeg();
    } else if (!legStarted_ || legFinished_) {
        startLeg();
    }
    if (player != turnPlayer_ || dartNumber == 1) {
        turnPlayer_ = player;
        turnPoints_ = turnDarts_ = 0;
    }
    const int i = index(player);
    // Turns are counted when they end, so 0, 1 or 2 finished turns mean this dart is in the first
    // three.
    const bool firstNine = leg_[i].turns < 3;
    const bool aimKnown = aimPlayer_ == player;
    // Without a stated aim the count decides: at 40 the dart is taken to be at double 20, at 50 at
    // the bull.
    const bool atDouble = isOneDartFinish(countBefore) && (!aimKnown || aim_.multiplier == 2);
    // The double it was at: where it was aimed, or the one that finishes.
    const int32_t target = aimKnown ? aim_.number : countBefore == 50 ? bullNumber : countBefore / 2;
    const bool hitTarget = hit ? hit->number == target && hit->multiplier == 2 : outcome == DartOutcome::Checkout;
    const size_t slot = doubleIndex(target);
    // An aim serves one dart only, otherwise the next would inherit it.
    aimPlayer_ = 0;
    PlayerStats* const both[] = {&leg_[i], &match_[i]};
    ++turnDarts_;
    for (PlayerStats* s : both) {
        ++s->darts;
        if (firstNine) ++s->firstNineDarts;
        if (atDouble) ++s->checkoutAttempts;
        if (atDouble && slot < doubleCount) {
            ++s->doubles[slot].darts;
            if (hitTarget) ++s->doubles[slot].hits;
        }
    }
    if (outcome == DartOutcome::Bust) {
        // The turn's earlier darts are voided with it: they count as darts, not as points.
        for (PlayerStats* s : both) {
            // The busting dart's own points were never added, so only the earlier ones come off:
            // after 60 and 20, a bust takes back 80.
            s->points -= turnPoints_;
            if (firstNine) s->firstNinePoints -= turnPoints_;
        }
        endTurn(player, true);
        return;
    }
    turnPoints_ += points;
    for (PlayerStats* s : both) {
        s->points += points;
        if (firstNine) s->firstNinePoints += points;
    }
    if (outcome == DartOutcome::Checkout) {
        for (PlayerStats* s : both) {
            ++s->checkouts;
            // endTurn() has not counted this turn yet, hence the 1; it also clears turnPoints_, so
            // the checkout must be read before it runs.
            s->finishingTurn = leg_[i].turns + 1;
            s->highestCheckout = std::max(s->highestCheckout, turnPoints_);
            ++s->legsWon;
        }
        for (PlayerStats* s : {&leg_[0], &leg_[1], &match_[0], &match_[1]}) ++s->legsPlayed;
        legFinished_ = true;
        legWinner_ = player;
        ++legsFinished_;
        endTurn(player, false);
    } else if (dartNumber >= 3) {
        endTurn(player, false);
    }
}

void Statistics::endTurn(int32_t player, bool bust) {
    const int32_t score = bust ? 0 : turnPoints_;
    const int i = index(player);
    for (PlayerStats* s : {&leg_[i], &match_[i]}) {
        ++s->turns;
        s->highestTurn = std::max(s->highestTurn, score);
        // The bands exclude each other, highest first: a turn of 145 counts as a ton-forty and not
        // as a ton too.
        if (score == 180)
            ++s->oneEighties;
        else if (score >= 140)
            ++s->tonForties;
        else if (score >= 100)
            ++s->tons;
    }
    turnPoints_ = turnDarts_ = 0;
}

}  // namespace game
