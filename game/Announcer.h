// What a screen reader hears after every dart: who threw, what the dart did, a bust or the leg
// (and the match) won, then both counts: "You: treble 20, 60. You 241, computer 301." In a game
// of two the players are "Player 1" and "Player 2". It hears the darts from the match's events.
#pragma once

#include <functional>
#include <string>

#include "game/MatchController.h"

namespace game {

// A dart in words: "treble 20, 60", "outer bull, 25", "no score".
std::string dartInWords(const Dart& dart);

class DartAnnouncer {
public:
    using Say = std::function<void(const std::string&)>;
    // Tells `say` about every dart of the controller's match from now on.
    DartAnnouncer(MatchController& controller, Say say);

private:
    void heard(const MatchEvent& event);

    MatchController& controller_;
    Say say_;
    std::string pending_;  // a dart's words, said once the match has told all that it did
    MatchSubscription subscription_;
};

}  // namespace game
