/*
 * Describes the practice games and counts darts and turns for them. One table gives each kind its
 * id, title and scoring direction, and the lookups search it. makeGame builds the game for a
 * setup; each dart then passes through apply, which leaves the rule to that game's score.
 */
#include "game/practice/PracticeGame.h"

#include "game/practice/Games.h"

namespace game::practice {

namespace {

struct GameName {
    GameKind kind;
    std::string_view id;
    std::string_view title;
    bool lowerIsBetter;
};
constexpr GameName gameNames[] = {
    {GameKind::RoundTheClock, "round-the-clock", "ROUND THE CLOCK", true},
    {GameKind::DoublesRoundTheClock, "doubles", "DOUBLES ROUND THE CLOCK", true},
    {GameKind::TwentySeven, "twenty-seven", "TWENTY-SEVEN", false},
    {GameKind::Checkout121, "checkout-121", "CHECKOUT 121", false},
    {GameKind::HundredDarts, "hundred-darts", "HUNDRED DARTS", false},
};

const GameName& nameOf(GameKind kind) {
    for (const GameName& name : gameNames)
        if (name.kind == kind) return name;
    // Only a kind missing from the table gets here; it is treated as round the clock.
    return gameNames[0];
}

}  // namespace

std::string_view gameId(GameKind kind) { return nameOf(kind).id; }
std::string_view gameTitle(GameKind kind) { return nameOf(kind).title; }
bool lowerScoreIsBetter(GameKind kind) { return nameOf(kind).lowerIsBetter; }
// Strict both ways, so equalling a best does not beat it: 41 darts against a best of 41 gives
// false, 40 gives true.
bool isBetter(GameKind kind, int32_t score, int32_t best) {
    return lowerScoreIsBetter(kind) ? score < best : score > best;
}

std::optional<GameKind> parseGameId(std::string_view id) {
    for (const GameName& name : gameNames)
        if (name.id == id) return name.kind;
    return std::nullopt;
}

DartOutcome PracticeGame::apply(Dart dart) {
    if (finished()) return {false, true, true, ""};
    // score runs before the counts move, so during a game's first dart dartsUsed() is still 0.
    DartOutcome outcome = score(dart);
    ++dartsUsed_;
    ++dartsInTurn_;
    outcome.finished = finished();
    // A game may end the turn sooner: a bust on dart two resets the count, and the next dart opens
    // a new turn.
    if (dartsInTurn_ == 3 || outcome.finished) outcome.turnOver = true;
    if (outcome.turnOver) dartsInTurn_ = 0;
    return outcome;
}

std::unique_ptr<PracticeGame> makeGame(const GameSetup& setup) {
    switch (setup.kind) {
        case GameKind::RoundTheClock:
            return std::make_unique<RoundTheClock>(setup.clockSkips);
        case GameKind::DoublesRoundTheClock:
            return std::make_unique<DoublesRoundTheClock>();
        case GameKind::TwentySeven:
            return std::make_unique<TwentySeven>(TwentySeven::startPoints, setup.twentySevenBull);
        case GameKind::Checkout121:
            return std::make_unique<Checkout121>();
        case GameKind::HundredDarts:
            return std::make_unique<HundredDarts>(setup.hundredDartsArea);
    }
    return std::make_unique<RoundTheClock>();
}

}  // namespace game::practice
