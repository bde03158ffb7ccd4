// A model of a person playing on a phone: they tap the board where the hint says (or treble 20
// while far out), but the tap lands a little off the point they meant, and each of the two taps
// that stop the gauges comes a little early or late. Both errors are normally distributed: the
// tap's by `tapMm` on the board in each direction, each gauge tap's by `timingMs`. The darts go
// through the real game: the real gauges, the real flight, the real board.
#pragma once

#include <cstdint>

#include "app/HeadlessDriver.h"
#include "engine/core/Services.h"

namespace bot {

struct PhonePlayerModel {
    double tapMm = 4;
    double timingMs = 60;
};

class PhonePlayer {
public:
    PhonePlayer(app::Game& game, app::HeadlessDriver& driver, PhonePlayerModel model, uint64_t seed = 1);

    // Throws player 1's next dart. Returns false when it is not player 1's dart in hand.
    bool throwDart();

private:
    double gaussian();

    app::Game& game_;
    app::HeadlessDriver& driver_;
    PhonePlayerModel model_;
    engine::RandomGenerator random_;
};

// One leg from `startCount` between the phone player and the computer at its level as the
// options have it, the phone player throwing first or second; the waits are cut to nothing
// (they change no dart). Returns the winner (1 the phone player, 2 the computer), 0 when the
// leg does not end within `dartLimit` darts.
struct PhoneLeg {
    int32_t winner = 0;
    int32_t darts = 0;   // the phone player's darts
    int32_t points = 0;  // and what they took off the count
};
PhoneLeg playPhoneLeg(app::Game& game, app::HeadlessDriver& driver, PhonePlayer& player, int32_t startCount,
                      bool phoneFirst, int dartLimit = 3000);

}  // namespace bot
