#include "game/ComputerLevels.h"

#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "board/BoardConstants.h"
#include "board/BoardGeometry.h"
#include "engine/core/Camera.h"
#include "engine/core/Services.h"
#include "game/Advice.h"
#include "game/Checkout.h"
#include "game/Layout.h"
#include "game/MatchController.h"

namespace game {

using namespace engine;
using board::AreaHit;

namespace {

// The scatter of each level in millimetres on the board, at the trebles and singles and at the
// doubles and the bull, measured through simulated legs (simulate_legs --solo) so that each
// level's three-dart average, first nine and checkout rate come out near real players' of that
// average, the levels about a dozen points apart up to the champion (the README has the table).
struct LevelScatter {
    double trebleMm, doubleMm;
};
constexpr std::array<LevelScatter, 8> levelScatterMm = {{
    {38, 28},      // 1: a beginner (the doubles, being wide, come easier than the trebles)
    {25, 20},      // 2: a pub player
    {16, 16},      // 3: a pub team player
    {12.8, 13.5},  // 4: a league player
    {10, 11},      // 5: a good league player
    {7.5, 9.5},    // 6: a county player
    {5.8, 8.2},    // 7: a strong county player
    {4.3, 7.2},    // 8: a touring professional
}};

constexpr AreaHit bull{board::bullNumber, 2};
constexpr AreaHit outerBull{board::bullNumber, 1};

// The doubles in the order players prefer to be left on them: 20 and 16 split well when the
// dart lands in the single, the odd ones and double 1 do not.
constexpr std::array<int32_t, 20> doublesByPreference = {20, 16, 18, 12, 10, 8, 14, 6, 4, 2,
                                                         19, 17, 15, 13, 11, 9, 7,  5, 3, 1};

// The rank of the one-dart finish of `remaining` (lower is better), if there is one.
std::optional<int> finishRank(int32_t remaining) {
    if (remaining == 50) return static_cast<int>(doublesByPreference.size());  // the bull, last
    if (remaining < 2 || remaining > 40 || remaining % 2 != 0) return std::nullopt;
    for (size_t i = 0; i < doublesByPreference.size(); ++i)
        if (doublesByPreference[i] == remaining / 2) return static_cast<int>(i);
    return std::nullopt;
}

// Darts that set up a finish: singles first (a missed single still scores near it), then the
// trebles from 20 down, then the bulls.
std::vector<AreaHit> setUpDarts() {
    std::vector<AreaHit> darts;
    for (int32_t n = 20; n >= 1; --n) darts.push_back({n, 1});
    for (int32_t n = 20; n >= 1; --n) darts.push_back({n, 3});
    darts.push_back(outerBull);
    darts.push_back(bull);
    return darts;
}

// The first dart of the best two-dart finish: the one that leaves the most liked double.
std::optional<AreaHit> twoDartFinish(int32_t remaining) {
    std::optional<AreaHit> best;
    int bestRank = 0;
    for (const AreaHit& dart : setUpDarts()) {
        const std::optional<int> rank = finishRank(remaining - dart.points());
        if (rank && (!best || *rank < bestRank)) {
            best = dart;
            bestRank = *rank;
        }
    }
    return best;
}

// No finish with the darts left: leave the best double for the next dart or turn, else score.
AreaHit setUp(int32_t remaining) {
    if (remaining > 100) return {20, 3};
    std::optional<AreaHit> best;
    int bestRank = 0;
    for (const AreaHit& dart : setUpDarts()) {
        const int32_t left = remaining - dart.points();
        std::optional<int> rank = finishRank(left);
        // Leaving a two-dart finish is the next best thing.
        if (!rank && left > 1 && twoDartFinish(left)) rank = 100 + *finishRank(left - twoDartFinish(left)->points());
        if (rank && (!best || *rank < bestRank)) {
            best = dart;
            bestRank = *rank;
        }
    }
    if (best) return *best;
    return remaining > 61 ? AreaHit{20, 3} : AreaHit{1, 1};
}

// A normally distributed number (mean 0, deviation 1) from the game's random numbers.
double gaussian() {
    const double u = Random::Range(1e-7f, 1.0f), v = Random::Range(0.0f, 1.0f);
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * 3.14159265358979323846 * v);
}

}  // namespace

LevelPlay levelPlay(int32_t level) {
    const size_t index = static_cast<size_t>(std::clamp(level, weakestLevel, strongestLevel - 1) - 1);
    return {board::toUnits(levelScatterMm[index].trebleMm), board::toUnits(levelScatterMm[index].doubleMm), true};
}

AreaHit adviceArea(double scatterMm, int32_t remaining, int32_t dartsInHand) {
    // Where the hint's first dart says, as a player reading it aims; far out, where the hint
    // says nothing, the table's most points.
    const AdviceTable& table = adviceFor(scatterMm);
    const Advice advice = table.advise(remaining, dartsInHand);
    return advice.route.empty() ? table.bestAim(remaining, dartsInHand) : advice.route.front();
}

AreaHit targetRuleArea(int32_t remaining) {
    if (remaining > 61) return {20, 3};
    if (remaining > 41) return {20, 2};
    if (remaining > 21) return {20, 1};
    if (remaining % 2 == 0) return {remaining / 2, 2};
    return {1, 1};
}

AreaHit checkoutRouteArea(int32_t remaining, int32_t dartsLeft) {
    // The checkout table's route when there is a finish in the darts left: its first dart.
    const std::vector<std::string> route = checkoutRoute(remaining, dartsLeft);
    if (!route.empty()) {
        const std::string& first = route.front();
        if (first == "BULL") return bull;
        if (first[0] == 'T' || first[0] == 'D') return {std::stoi(first.substr(1)), first[0] == 'T' ? 3 : 2};
        return {std::stoi(first), 1};
    }
    return setUp(remaining);
}

AreaHit computerAim(int32_t level, int32_t remaining, int32_t dartsInHand) {
    if (!isLevel(level) || level == strongestLevel) return targetRuleArea(remaining);
    return adviceArea(board::toMm(levelPlay(level).doubleScatter), remaining, dartsInHand);
}

void MatchController::throwAtLevel() {
    const LevelPlay play = levelPlay(options_.computerLevel);
    // The target as chooseComputerTarget() finds it, kept to choose the scatter by.
    const int32_t dartsInHand = dartsPerTurn + 1 - std::clamp(standing_.dartNumber, 1, dartsPerTurn);
    const AreaHit target = computerAim_
                               ? computerAim_(standing_.currentPlayer)
                               : computerAim(options_.computerLevel, standing_.playerTwoRemaining, dartsInHand);
    aimAt(aimPointOf(target));

    // A round scatter: the distance from the aim point is normal on both axes, cut off at three
    // deviations so that no dart flies off into the room.
    const double scatter = play.scatterAt(target);
    double dx = gaussian() * scatter, dy = gaussian() * scatter;
    const double distance = std::hypot(dx, dy), limit = 3 * scatter;
    if (distance > limit) {
        dx *= limit / distance;
        dy *= limit / distance;
    }
    throwing_.horizontalAim = static_cast<float>(0.25 + dx);
    throwing_.verticalAim = static_cast<float>(0.25 + dy);
    releaseDart(false);
}

}  // namespace game
