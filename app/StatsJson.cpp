#include "app/StatsJson.h"

#include <cmath>

namespace app {

using json = nlohmann::ordered_json;

namespace {

// Averages and rates to two decimals, as the leg-over screen shows them.
double twoDecimals(double v) { return std::round(v * 100) / 100; }

json playerJson(const game::PlayerStats& s) {
    return {{"darts", s.darts},
            {"points", s.points},
            {"average", twoDecimals(s.average())},
            {"firstNineAverage", twoDecimals(s.firstNineAverage())},
            {"highestTurn", s.highestTurn},
            {"tons", s.tons},
            {"tonForties", s.tonForties},
            {"oneEighties", s.oneEighties},
            {"checkoutAttempts", s.checkoutAttempts},
            {"checkouts", s.checkouts},
            {"checkoutRate", twoDecimals(s.checkoutRate())},
            {"finishingTurn", s.finishingTurn},
            {"highestCheckout", s.highestCheckout},
            {"legsPlayed", s.legsPlayed},
            {"legsWon", s.legsWon}};
}

}  // namespace

json statsJson(const game::Statistics& statistics) {
    json out = json::array();
    for (int player = 1; player <= 2; ++player) {
        json one = {{"player", player}};
        one.update(playerJson(statistics.leg(player)));
        one["match"] = playerJson(statistics.match(player));
        out.push_back(one);
    }
    return out;
}

json checkoutJson(const game::MatchController& mc, const game::StatsBoard* board) {
    return board ? json(board->hintShown()) : json(game::StatsBoard::hintFor(mc));
}

json lifetimeJson(const game::StatsBoard& board) {
    const game::LifetimeStats& l = board.lifetime();
    return {{"legsPlayed", l.legsPlayed},
            {"legsWon", l.legsWon},
            {"bestLeg", l.bestLeg},
            {"average", twoDecimals(l.average())},
            {"highestCheckout", l.highestCheckout},
            {"oneEighties", l.oneEighties},
            {"warning", board.lifetimeWarning()}};
}

}  // namespace app
