// Playing a friend in the browser: the page's "Play a friend" button and panel (make a match
// and share its link, or join with a code), the status line while the match is on, and the
// online session between them and the game, over the browser's WebSocket.
#pragma once

#include "app/OnlineSession.h"

#include <memory>
#include <string>

namespace app {

class WebOnline {
public:
    // `cricket`: the scene's Cricket board, for matches of Cricket (none: x01 only).
    WebOnline(game::MatchController& controller, game::CricketBoard* cricket);
    // Around every frame of the game.
    void beforeFrame();
    void afterFrame();
    // The session's status for the page's state line; empty while there is no online match.
    std::string statusJson() const;
    // Whether a match with a friend can be made now: on the start screen, no match under way.
    bool offersMatch() const;
    // Opens the page's panel for making or joining a match (the game's Play a friend button).
    void openPanel();

private:
    game::MatchController& mc_;
    std::unique_ptr<OnlineSession> session_;
    std::string shown_;
};

}  // namespace app
