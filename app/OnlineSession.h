// Playing a friend on another phone: the game's side of the match server's protocol
// (docs/online-protocol.md, version 3: x01 or Cricket, each throw with its gauges' times). The session is the friend's
// seat and the server's verdicts: it sets the game's rules up as the server has the match and hands them to the match
// controller with the friend's seat remote; each dart the server says the friend threw the controller aims, flies,
// lands and calls out here as it happens, and each dart thrown here by touch the controller tells the session of as it
// is released, holds at the board until the server's verdict comes and then scores what the server says. It knows
// nothing of the platform: the WebSocket is a Transport (the browser's through the web platform layer, a Boost.Beast
// one on the desktop and in the headless driver).
#pragma once

#include "game/MatchController.h"

namespace game {
class CricketBoard;
}

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class OnlineTransport {
public:
    struct Event {
        enum class Kind { Opened, Message, Closed };
        Kind kind;
        std::string text;
    };
    virtual ~OnlineTransport() = default;
    // Starts connecting to a ws:// or wss:// address; Opened or Closed follows.
    virtual void open(const std::string& url) = 0;
    // Sends a text message; dropped when the connection is not open.
    virtual void send(const std::string& text) = 0;
    virtual void close() = 0;
    // What has happened since the last call, in order.
    virtual std::vector<Event> poll() = 0;
};

// What the page or the driver shows of the session.
struct OnlineStatus {
    enum class Phase { Idle, Connecting, Waiting, Playing, Over, Failed };
    Phase phase = Phase::Idle;
    std::string code, token;
    int you = 0;           // the seat of this phone's player
    std::string names[2];  // of seats 1 and 2
    bool connected[2] = {false, false};
    int64_t awaySince[2] = {0, 0};  // when a player's connection closed (seconds since the epoch)
    int turn = 0;                   // the seat up, as the server has it
    int darts = 0;                  // darts thrown in the match, as the server has it
    int winner = 0;
    bool claimed = false;
    bool reconnecting = false;
    bool implausible[2] = {false, false};  // the server found a player's darts to be no person's
    std::string message;                   // a plain message for the player: why joining failed, a lost server
};
const char* phaseName(OnlineStatus::Phase phase);
// The status as one JSON object, for the driver's state and the page.
std::string onlineStatusJson(const OnlineStatus& status);

class OnlineSession {
public:
    // `now` gives seconds of real time (for heartbeats and reconnection); `cricket` is the
    // scene's Cricket board, whose rules a Cricket match is played by (none: x01 only).
    OnlineSession(game::MatchController& controller, std::unique_ptr<OnlineTransport> transport,
                  std::function<double()> now, game::CricketBoard* cricket = nullptr);
    ~OnlineSession();
    OnlineSession(const OnlineSession&) = delete;
    OnlineSession& operator=(const OnlineSession&) = delete;

    // A match of x01 from `startCount` (301 or 501), or of Cricket, first to `legs`.
    void host(const std::string& url, int startCount, int legs, const std::string& name = "");
    void hostCricket(const std::string& url, bool cutThroat, int legs, const std::string& name = "");
    // The match with that code, whichever game it is.
    void join(const std::string& url, const std::string& code, const std::string& name = "");
    void resume(const std::string& url, const std::string& code, const std::string& token);
    void claim();
    // Leaves the match (the friend sees this phone away) and goes back to playing alone.
    void leave();

    // Around every frame of the game.
    void beforeFrame();
    void afterFrame();

    const OnlineStatus& status() const { return status_; }
    bool active() const { return status_.phase != OnlineStatus::Phase::Idle; }
    // A dart is on its way here: the friend's waiting to be flown, or this phone's waiting for
    // the server's verdict.
    bool busy() const { return !remote_.empty() || mine_.has_value(); }
    // Told the match's code and this phone's token when a seat is taken, to keep for a resume.
    std::function<void(const std::string& code, const std::string& token)> onSeat;

    static constexpr double heartbeatSeconds = 10;
    static constexpr double silenceSeconds = 25;  // nothing heard this long: connect again

private:
    struct Dart {
        int seq = 0, player = 0;
        double aimX = 0, aimY = 0, horizontal = 0, vertical = 0, landingX = 0, landingY = 0;
        int score = 0, multiplier = 0;
    };
    void connect();
    void handle(const std::string& text);
    void readState(const void* state);  // a nlohmann::json
    void fail(const std::string& message);
    void startMatchHere(const void* state);
    void applyRemoteDarts();
    void released(const game::MatchController::Release& release);
    void sendThrow();
    std::string joinMessage() const;
    void send(const std::string& text);

    game::MatchController& mc_;
    game::CricketBoard* cricket_;
    std::unique_ptr<OnlineTransport> transport_;
    std::function<double()> now_;
    OnlineStatus status_;
    std::string url_;
    std::string firstMessage_;                    // create, join or resume: sent once the connection opens
    std::string joinCode_, joinName_, joinGame_;  // a join, and the game it asks to play
    bool open_ = false;
    bool everOpened_ = false;
    double lastHeard_ = 0, lastSent_ = 0, reconnectAt_ = -1;
    int reconnectTries_ = 0;
    bool started_ = false;      // the match is on the controller
    std::vector<Dart> remote_;  // the friend's darts, waiting for the controller to be ready
    // This phone's dart: the throw as released, and the server's verdict once it has come.
    struct Pending {
        int seq = 0;
        double aimX = 0, aimY = 0, horizontal = 0, vertical = 0;
        double sweptH = 0, sweptV = 0;  // how long each gauge swept before it was stopped (ms)
        bool sent = false;
        std::optional<Dart> verdict;
    };
    std::optional<Pending> mine_;
    int appliedDarts_ = 0;  // darts the controller has been given (its own and the friend's)
    // The gauges of the dart in hand: how long each has swept (ms), as of the state seen last.
    double sweptMs_[2] = {0, 0};
    game::GameState sweptState_ = game::GameState::Selecting;
    double resendAt_ = -1;   // a throw the server found too soon, or could not keep, goes again then
    bool holding_ = false;   // this phone's dart waits for the server's store to come back
    double askedAt_ = -1e9;  // when the darts this phone missed were last asked for
    void askSince(int known);
};

}  // namespace app
