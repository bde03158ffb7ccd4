// What a screen reader hears after every dart: who threw, what the dart did, a bust, a 180 or the
// leg (and the match) won, then both counts: "You: treble 20, 60. You 241, computer 301." In a
// game of two the players are "Player 1" and "Player 2". It hears the darts from the match's
// events; once a frame (update) it also says whose turn it is when the turn changes ("The
// computer's turn, 301 left.") and the checkout advice when it changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "game/MatchController.h"

namespace game {

// A dart in words: "treble 20, 60", "outer bull, 25", "no score".
std::string dartInWords(const Dart& dart);

class DartAnnouncer {
public:
    using Say = std::function<void(const std::string&)>;
    // The lines of checkout advice on screen for the player who is up; none when there is none.
    using Advice = std::function<std::vector<std::string>()>;
    // Tells `say` about every dart of the controller's match from now on.
    DartAnnouncer(MatchController& controller, Say say, Advice advice = {});

    // Once a frame, after the game's update: the change of turn and of the advice, said with
    // whatever the darts said in the same frame, so that one line carries both.
    void update();

private:
    void heard(const MatchEvent& event);
    void say(const std::string& line);
    std::string name(int32_t player, bool capital) const;

    MatchController& controller_;
    Say say_;
    Advice advice_;
    std::string pending_;     // a dart's words, said once the match has told all that it did
    std::string saidNow_;     // what was said since the last update
    int32_t playerUp_ = 0;    // whose turn was last said; 0 between legs
    std::string adviceSaid_;  // the advice last said
    MatchSubscription subscription_;
};

}  // namespace game
