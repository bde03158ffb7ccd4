// Legs of the computer on its own, to measure how well each level plays: the touch player
// passes every turn, the waits are cut to nothing (they change no dart), and every dart of the
// computer is counted with the target it went for.
#pragma once

#include "app/HeadlessDriver.h"

namespace bot {

struct ComputerStats {
    int legs = 0;              // legs finished
    int darts = 0;             // darts thrown in those legs
    int points = 0;            // points taken off the count in those legs
    int attempts = 0;          // darts aimed at a double (or the bull) that would finish
    int checkouts = 0;         // of those, the ones that did
    int firstNinePoints = 0;   // points of each leg's first nine darts (three turns), all scoring
    int firstNineDarts = 0;    // those darts: nine a leg, fewer when a leg ended sooner
    int trebleTwentyAims = 0;  // darts aimed at the treble 20
    int trebleTwentyHits = 0;  // of those, the ones that hit it
    int doubleAims = 0;        // darts aimed at a double or the bull, finishing or not
    int doubleHits = 0;        // of those, the ones that hit the bed aimed at

    double threeDartAverage() const { return darts ? 3.0 * points / darts : 0; }
    double firstNineAverage() const { return firstNineDarts ? 3.0 * firstNinePoints / firstNineDarts : 0; }
    double checkoutRate() const { return attempts ? double(checkouts) / attempts : 0; }
    double trebleTwentyRate() const { return trebleTwentyAims ? double(trebleTwentyHits) / trebleTwentyAims : 0; }
    double doubleRate() const { return doubleAims ? double(doubleHits) / doubleAims : 0; }
};

// Plays one leg from `startCount` (301 or 501) with the controller's options as they are and
// adds it to `stats`. Returns false when the leg is not over within `dartLimit` darts (it then
// adds nothing).
bool playComputerLeg(app::Game& game, app::HeadlessDriver& driver, int startCount, ComputerStats& stats,
                     int dartLimit = 3000);

}  // namespace bot
