// The soak: the real game under random touches at random moments (during the flight, the
// pause, the fall, at leg over, on the restart button), random frame times from 0 to 0.1 s, and
// legs put at low counts as they start so that busts happen. After every `state` the game's
// invariants are checked; the first one broken stops the soak with a description.
#pragma once

#include <cstdint>
#include <string>

namespace soak {

struct Result {
    long long frames = 0;
    int legs = 0;     // legs started
    int legsWon = 0;  // legs checked out
    int busts = 0;
    long long states = 0;
    std::string broken;  // the first invariant broken, with the state it was broken in; empty: none
};

// Runs the real scene for at least `frames` frames.
Result run(long long frames, uint64_t seed);

}  // namespace soak
