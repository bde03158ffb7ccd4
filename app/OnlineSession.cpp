#include "app/OnlineSession.h"

#include "game/Layout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace app {

using nlohmann::json;
using Phase = OnlineStatus::Phase;

const char* phaseName(Phase phase) {
    switch (phase) {
    case Phase::Idle: return "idle";
    case Phase::Connecting: return "connecting";
    case Phase::Waiting: return "waiting";
    case Phase::Playing: return "playing";
    case Phase::Over: return "over";
    case Phase::Failed: return "failed";
    }
    return "idle";
}

std::string onlineStatusJson(const OnlineStatus& s) {
    return json{{"phase", phaseName(s.phase)},
                {"code", s.code},
                {"you", s.you},
                {"names", {s.names[0], s.names[1]}},
                {"connected", {s.connected[0], s.connected[1]}},
                {"awaySince", {s.awaySince[0], s.awaySince[1]}},
                {"turn", s.turn},
                {"darts", s.darts},
                {"winner", s.winner},
                {"claimed", s.claimed},
                {"reconnecting", s.reconnecting},
                {"message", s.message}}
        .dump();
}

namespace {

// The plain message for each refusal the player can meet.
std::string plainMessage(const std::string& error, const std::string& fallback) {
    if (error == "unknown-code") return "There is no match with that code.";
    if (error == "match-full") return "That match already has two players.";
    if (error == "match-over") return "That match is over.";
    if (error == "bad-token") return "This phone's seat in that match is not known to the server.";
    if (error == "rate-limited") return "Too many tries: wait a minute and try again.";
    if (error == "too-many-matches") return "Finish a match before making another.";
    if (error == "unavailable") return "The match server cannot keep matches just now.";
    return fallback;
}

}  // namespace

OnlineSession::OnlineSession(game::MatchController& controller, std::unique_ptr<OnlineTransport> transport,
                             std::function<double()> now)
    : mc_(controller), transport_(std::move(transport)), now_(std::move(now)) {}

void OnlineSession::host(const std::string& url, int startCount, int legs, const std::string& name) {
    url_ = url;
    firstMessage_ = json{{"v", 1}, {"type", "create"}, {"start", startCount}, {"legs", legs}, {"name", name}}.dump();
    connect();
}

void OnlineSession::join(const std::string& url, const std::string& code, const std::string& name) {
    url_ = url;
    firstMessage_ = json{{"v", 1}, {"type", "join"}, {"code", code}, {"name", name}}.dump();
    connect();
}

void OnlineSession::resume(const std::string& url, const std::string& code, const std::string& token) {
    url_ = url;
    status_.code = code;
    status_.token = token;
    // A fresh page takes the whole match from the state, so it asks for no darts besides.
    firstMessage_ = json{{"v", 1}, {"type", "resume"}, {"code", code}, {"token", token}}.dump();
    connect();
}

void OnlineSession::claim() { send(json{{"v", 1}, {"type", "claim"}}.dump()); }

void OnlineSession::leave() {
    transport_->close();
    open_ = false;
    status_ = OnlineStatus{};
    remote_.clear();
    mine_.reset();
    started_ = false;
    reconnectAt_ = -1;
    mc_.remoteSeat = 0;
    mc_.holdLanding = false;
}

void OnlineSession::connect() {
    if (!started_) status_.phase = Phase::Connecting;
    open_ = false;
    transport_->open(url_);
}

void OnlineSession::send(const std::string& text) {
    if (!open_) return;
    transport_->send(text);
    lastSent_ = now_();
}

void OnlineSession::fail(const std::string& message) {
    transport_->close();
    open_ = false;
    reconnectAt_ = -1;
    status_.phase = Phase::Failed;
    status_.message = message;
    mc_.remoteSeat = 0;
}

void OnlineSession::beforeFrame() {
    const double t = now_();
    for (const OnlineTransport::Event& e : transport_->poll()) {
        if (e.kind == OnlineTransport::Event::Kind::Opened) {
            open_ = true;
            everOpened_ = true;
            lastHeard_ = t;
            reconnectTries_ = 0;
            status_.reconnecting = false;
            if (!firstMessage_.empty()) send(firstMessage_);
        } else if (e.kind == OnlineTransport::Event::Kind::Message) {
            lastHeard_ = t;
            handle(e.text);
        } else {
            const bool wasOpen = open_;
            open_ = false;
            if (status_.phase == Phase::Connecting && !everOpened_) {
                fail("The match server cannot be reached. You can still play on this phone.");
            } else if (status_.phase == Phase::Waiting || status_.phase == Phase::Playing ||
                       (status_.phase == Phase::Connecting && everOpened_)) {
                // Lost: come back with this phone's seat, a little later each time.
                status_.reconnecting = true;
                if (wasOpen || reconnectAt_ < 0)
                    reconnectAt_ = t + std::min(5.0, 0.5 * std::pow(2.0, std::min(reconnectTries_, 4)));
                ++reconnectTries_;
            }
        }
    }
    if (reconnectAt_ >= 0 && t >= reconnectAt_ && !status_.token.empty()) {
        reconnectAt_ = -1;
        firstMessage_ = json{{"v", 1},
                             {"type", "resume"},
                             {"code", status_.code},
                             {"token", status_.token},
                             {"since", status_.darts}}
                            .dump();
        open_ = false;
        transport_->open(url_);
    }
    if (open_) {
        if (t - lastSent_ >= heartbeatSeconds) send(json{{"v", 1}, {"type", "ping"}}.dump());
        if (t - lastHeard_ > silenceSeconds) {
            // Nothing heard, not even the answer to a heartbeat: this connection is dead.
            transport_->close();
            open_ = false;
            status_.reconnecting = true;
            reconnectAt_ = t;
        }
    }

    // The gauges as they stand before this frame's tap may release the dart.
    stateBefore_ = mc_.gameState;
    gaugeH_ = mc_.horizontalAim;
    gaugeV_ = mc_.verticalAim;

    // This phone's dart at the board: the server's verdict replaces what was worked out here
    // (the same code gives the same score; the server's word is the one that counts).
    if (mine_ && mine_->verdict && mc_.holdLanding) {
        const Dart& d = *mine_->verdict;
        mc_.turnTotal = mc_.turnTotal - mc_.dartScore + d.score;
        mc_.dartScore = d.score;
        if (d.multiplier != 0) mc_.dartMultiplier = d.multiplier;
        mc_.holdLanding = false;
        mine_.reset();
    }
    applyRemoteDarts();
}

void OnlineSession::applyRemoteDarts() {
    if (!started_ || remote_.empty() || mc_.holdLanding) return;
    while (!remote_.empty() && remote_.front().seq <= appliedDarts_) remote_.pop_front();
    if (remote_.empty()) return;
    const Dart& d = remote_.front();
    if (d.seq != appliedDarts_ + 1 || mc_.gameState != game::Aiming || mc_.currentPlayer != d.player) return;
    // The friend's dart: aimed where they aimed, the gauges where they stopped them, released.
    engine::Vector3 aim = mc_.aimMarker->transform()->position();
    aim.x = static_cast<float>(d.aimX);
    aim.y = static_cast<float>(d.aimY);
    mc_.aimMarker->transform()->setPosition(aim);
    mc_.horizontalAim = static_cast<float>(d.horizontal);
    mc_.verticalAim = static_cast<float>(d.vertical);
    mc_.releaseDart(false);
    mc_.turnTotal = mc_.turnTotal - mc_.dartScore + d.score;
    mc_.dartScore = d.score;
    if (d.multiplier != 0) mc_.dartMultiplier = d.multiplier;
    appliedDarts_ = d.seq;
    remote_.pop_front();
}

void OnlineSession::afterFrame() {
    if (started_ && stateBefore_ == game::VerticalGauge && mc_.gameState == game::Flight &&
        mc_.currentPlayer == status_.you) {
        // Released here this frame: the server scores it.
        const engine::Vector3 aim = mc_.aimMarker->transform()->position();
        mine_ = Pending{appliedDarts_ + 1, aim.x, aim.y, gaugeH_, gaugeV_, false, std::nullopt};
        appliedDarts_ = mine_->seq;
        mc_.holdLanding = true;
        sendThrow();
    }
    // Back on the start screen after the match (Play again): the session is done.
    if (status_.phase == Phase::Over && started_ && mc_.gameState == game::Selecting) leave();
}

void OnlineSession::sendThrow() {
    if (!mine_) return;
    send(json{{"v", 1},
              {"type", "throw"},
              {"seq", mine_->seq},
              {"aim", {mine_->aimX, mine_->aimY}},
              {"gauges", {mine_->horizontal, mine_->vertical}}}
             .dump());
    mine_->sent = open_;
}

void OnlineSession::readState(const void* raw) {
    const json& s = *static_cast<const json*>(raw);
    if (!s.is_object()) return;
    for (int i = 0; i < 2; ++i) {
        const json& p = s["players"][static_cast<size_t>(i)];
        status_.names[i] = p.value("name", "");
        status_.connected[i] = p.value("connected", false);
        status_.awaySince[i] = p.value("awaySince", int64_t{0});
    }
    status_.turn = s.value("turn", 0);
    status_.darts = std::max(status_.darts, s.value("darts", 0));
    status_.winner = s.value("winner", 0);
    status_.claimed = s.value("claimed", false);
    status_.you = s.value("you", status_.you);
    const std::string st = s.value("status", "");
    if (st == "open") {
        status_.phase = Phase::Waiting;
    } else if (st == "playing") {
        if (!started_) startMatchHere(raw);
        status_.phase = Phase::Playing;
    } else if (st == "over") {
        if (!started_ && status_.phase != Phase::Over) {
            status_.phase = Phase::Over;
            status_.message = "That match is over.";
            return;
        }
        status_.phase = Phase::Over;
        if (status_.claimed && mc_.gameState != game::LegOver) {
            // Won by claim: the match ends here as the server says.
            mc_.winner = status_.winner;
            (status_.winner == 1 ? mc_.playerOneLegs : mc_.playerTwoLegs) = mc_.options.matchLegs;
            mc_.gameState = game::LegOver;
            mc_.holdLanding = false;
        }
    }
}

void OnlineSession::startMatchHere(const void* raw) {
    const json& s = *static_cast<const json*>(raw);
    const int start = s.value("start", 501);
    mc_.options.playerTwoHuman = true;  // the panels and banners of a game of two
    mc_.options.matchLegs = s.value("legs", 1);
    mc_.remoteSeat = status_.you == 1 ? 2 : 1;
    mc_.holdLanding = false;
    mc_.beginMatch(start);
    mc_.newGame();  // every dart home, player 1's first dart in hand
    mc_.legStarter = s.value("legStarter", 1);
    mc_.playerOneLegs = s["players"][0].value("legs", 0);
    mc_.playerTwoLegs = s["players"][1].value("legs", 0);
    if (s.value("turn", 1) == 2) mc_.changeTurn();
    for (int dart = 1; dart < s.value("dart", 1); ++dart) mc_.stageNextDart();
    int32_t thisTurn = 0;
    for (const json& score : s["turnScores"]) thisTurn += score.get<int32_t>();
    mc_.playerOneRemaining = mc_.playerOneTurnStart = s["players"][0].value("count", start);
    mc_.playerTwoRemaining = mc_.playerTwoTurnStart = s["players"][1].value("count", start);
    (mc_.currentPlayer == 1 ? mc_.playerOneTurnStart : mc_.playerTwoTurnStart) += thisTurn;
    mc_.turnTotal = thisTurn;
    mc_.winner = 0;
    mc_.gameState = game::Aiming;
    mc_.playSound(mc_.startSound);
    appliedDarts_ = s.value("darts", 0);
    started_ = true;
}

void OnlineSession::handle(const std::string& text) {
    json m = json::parse(text, nullptr, false);
    if (!m.is_object()) return;
    const std::string type = m.value("type", "");
    if (type == "error" && m.value("error", "") == "replayed" && m.contains("dart")) {
        m = m["dart"];  // sent again after a lost connection: how it came out the first time
    }
    const std::string kind = m.value("type", "");
    if (kind == "created" || kind == "joined") {
        status_.code = m.value("code", "");
        status_.token = m.value("token", "");
        status_.you = m.value("player", 0);
        status_.phase = Phase::Waiting;
        status_.message.clear();
        if (onSeat) onSeat(status_.code, status_.token);
    } else if (kind == "state") {
        const bool lostDart = mine_ && !mine_->sent;
        readState(&m["state"]);
        // Back after a lost connection with a dart the server never had: send it now.
        if (m.value("reason", "") != "claimed" && mine_ && (lostDart || status_.darts < mine_->seq)) sendThrow();
    } else if (kind == "dart") {
        Dart d;
        d.seq = m.value("seq", 0);
        d.player = m.value("player", 0);
        d.aimX = m["aim"][0].get<double>();
        d.aimY = m["aim"][1].get<double>();
        d.horizontal = m["gauges"][0].get<double>();
        d.vertical = m["gauges"][1].get<double>();
        d.landingX = m["landing"][0].get<double>();
        d.landingY = m["landing"][1].get<double>();
        d.score = m.value("score", 0);
        d.multiplier = m.value("multiplier", 0);
        d.outcome = m.value("outcome", "");
        readState(&m["state"]);
        if (mine_ && mine_->seq == d.seq)
            mine_->verdict = d;
        else if (d.seq > appliedDarts_)
            remote_.push_back(d);
    } else if (kind == "error") {
        const std::string error = m.value("error", "");
        const std::string message = plainMessage(error, m.value("message", ""));
        if (!started_ && (error == "unknown-code" || error == "match-full" || error == "match-over" ||
                          error == "bad-token" || error == "rate-limited" || error == "too-many-matches" ||
                          error == "unavailable" || error == "bad-field"))
            fail(message);
        else
            status_.message = message;
        if (m.contains("state")) readState(&m["state"]);
    }
}

}  // namespace app
