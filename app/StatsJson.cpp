/*
 * Turns the game's statistics into ordered JSON for the state line. Two row builders do most of
 * the work: playerJson serves both a leg and a match, and figuresJson both the lifetime figures on
 * show and those of every profile, so each pair has the same keys. The functions only read the
 * objects they are given and keep nothing between calls.
 */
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
        // Merges the leg's numbers in beside "player"; the match has the same keys, so it goes in
        // an object of its own.
        one.update(playerJson(statistics.leg(player)));
        one["match"] = playerJson(statistics.match(player));
        out.push_back(one);
    }
    return out;
}

json checkoutJson(const game::MatchController& mc, const game::StatsBoard* board) {
    // A board's hint is used even when it is empty; hintFor is asked only when there is no board.
    return board ? json(board->hintShown()) : json(game::StatsBoard::hintFor(mc));
}

namespace {

json figuresJson(const game::GameFigures& l) {
    json doubles = json::object();
    // Doubles with no darts thrown are left out. Index 0 is "D1" and index 19 "D20"; bullIndex is
    // tested first and gives "BULL".
    for (size_t i = 0; i < game::doubleCount; ++i)
        if (l.doubles[i].darts > 0)
            doubles[i == game::bullIndex ? std::string("BULL") : "D" + std::to_string(i + 1)] = {
                {"darts", l.doubles[i].darts}, {"hits", l.doubles[i].hits}};
    json recent = json::array();
    // Recent averages are whole hundredths: 5025 becomes 50.25. Dividing by the integer 100 would
    // give 50.
    for (const int32_t average : l.recent) recent.push_back(average / 100.0);
    return {{"legsPlayed", l.legsPlayed},
            {"legsWon", l.legsWon},
            {"bestLeg", l.bestLeg},
            {"average", twoDecimals(l.average())},
            {"firstNineAverage", twoDecimals(l.firstNineAverage())},
            {"highestCheckout", l.highestCheckout},
            {"oneEighties", l.oneEighties},
            {"doubleDarts", l.doubleDarts},
            {"doublesHit", l.doublesHit},
            {"checkoutRate", twoDecimals(l.checkoutRate())},
            {"doubles", doubles},
            {"recent", recent}};
}

}  // namespace

json lifetimeJson(const game::StatsBoard& board) {
    json out = {{"profile", board.lifetimeProfile()}, {"game", board.lifetimeGame}};
    // The shown figures lie flat beside "profile" and "game", and share no key with them.
    out.update(figuresJson(board.lifetimeShown()));
    // Every profile's figures in each game it has played.
    json profiles = json::object();
    // JSON keys are strings, so game 501 is filed under "501". The profile's object is made at its
    // first game.
    for (const auto& [profile, game] : board.lifetime().keys())
        profiles[profile][std::to_string(game)] = figuresJson(board.lifetime().figures(profile, game));
    out["profiles"] = profiles;
    out["warning"] = board.lifetimeWarning();
    return out;
}

}  // namespace app
