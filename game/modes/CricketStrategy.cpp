#include "game/modes/CricketStrategy.h"

namespace game {

board::AreaHit cricketTarget(const Cricket& cricket, int32_t player) {
    const int32_t opponent = player == 1 ? 2 : 1;
    const int32_t mine = cricket.points(player), theirs = cricket.points(opponent);
    const bool ahead = cricket.cutThroat() ? mine <= theirs : mine >= theirs;

    // The highest number in play (20 down to 15, then the bull) that `wanted` accepts.
    auto highest = [](auto wanted) -> int32_t {
        for (const int32_t number : cricketTargets)
            if (wanted(number)) return number;
        return 0;
    };
    const int32_t toScore = highest([&](int32_t n) { return cricket.scores(player, n); });
    const int32_t toCover = highest([&](int32_t n) { return cricket.scores(opponent, n); });
    const int32_t toClose = highest([&](int32_t n) { return !cricket.closed(player, n); });

    int32_t number = 0;
    if (!ahead && toScore != 0)
        number = toScore;
    else if (toCover != 0)
        number = toCover;
    else
        number = toClose;
    // Everything closed and still behind with nothing to score on is a leg already lost (the
    // opponent has closed all too, with the points): any aim will do.
    return cricketAimFor(number != 0 ? number : 20);
}

}  // namespace game
