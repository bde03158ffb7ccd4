#include "app/OnlineSession.h"

#include "game/Layout.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace app {

// The same JSON type as the settings and the state line, so the browser build carries one copy of its code.
using json = nlohmann::ordered_json;
using Phase = OnlineStatus::Phase;

const char* phaseName(Phase phase) {
    switch (phase) {
        case Phase::Idle:
            return "idle";
        case Phase::Connecting:
            return "connecting";
        case Phase::Waiting:
            return "waiting";
        case Phase::Playing:
            return "playing";
        case Phase::Over:
            return "over";
        case Phase::Failed:
            return "failed";
    }
    return "idle";
}

namespace {

// Messages are put together as text and read through a few helpers: the browser build carries
// the code of each once, not an instantiation of the JSON library's templates per call.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static constexpr char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[(c >> 4) & 15];
            out += hex[c & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}
std::string number(double v) { return json(v).dump(); }

// A message being written: pieces appended in turn (far less code than chains of operator+).
class Text {
public:
    [[gnu::noinline]] Text& operator<<(const char* piece) {
        text_ += piece;
        return *this;
    }
    [[gnu::noinline]] Text& operator<<(const std::string& piece) {
        text_ += piece;
        return *this;
    }
    [[gnu::noinline]] Text& operator<<(int64_t n) {
        text_ += std::to_string(n);
        return *this;
    }
    Text& operator<<(int n) { return *this << static_cast<int64_t>(n); }
    [[gnu::noinline]] Text& operator<<(bool b) {
        text_ += b ? "true" : "false";
        return *this;
    }
    // A string as JSON text, quoted and escaped.
    [[gnu::noinline]] Text& quote(const std::string& piece) {
        text_ += jsonText(piece);
        return *this;
    }
    std::string str() && { return std::move(text_); }

private:
    std::string text_;
};

const json* member(const json& j, const char* key) {
    if (!j.is_object()) return nullptr;
    const auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}
int64_t integerOf(const json& j, const char* key, int64_t fallback = 0) {
    const json* m = member(j, key);
    return m && m->is_number_integer() ? m->get<int64_t>() : fallback;
}
int intOf(const json& j, const char* key, int fallback = 0) { return static_cast<int>(integerOf(j, key, fallback)); }
double numberAt(const json& j, const char* key, size_t at) {
    const json* m = member(j, key);
    return m && m->is_array() && m->size() > at && (*m)[at].is_number() ? (*m)[at].get<double>() : 0.0;
}
std::string textOf(const json& j, const char* key) {
    const json* m = member(j, key);
    return m && m->is_string() ? m->get<std::string>() : std::string();
}
// Whether j[key] is the string `value`, without copying it.
bool is(const json& j, const char* key, const char* value) {
    const json* m = member(j, key);
    return m && m->is_string() && m->get_ref<const std::string&>() == value;
}
bool flagOf(const json& j, const char* key) {
    const json* m = member(j, key);
    return m && m->is_boolean() && m->get<bool>();
}
const json& at(const json& j, const char* key) {
    static const json none;
    const json* m = member(j, key);
    return m ? *m : none;
}
const json& item(const json& j, size_t i) {
    static const json none;
    return j.is_array() && j.size() > i ? j[i] : none;
}

}  // namespace

std::string onlineStatusJson(const OnlineStatus& s) {
    Text t;
    t << "{\"phase\":\"" << phaseName(s.phase) << "\",\"code\":";
    t.quote(s.code) << ",\"you\":" << s.you << ",\"names\":[";
    t.quote(s.names[0]) << ",";
    t.quote(s.names[1]) << "],\"connected\":[" << s.connected[0] << "," << s.connected[1] << "],\"awaySince\":["
                        << s.awaySince[0] << "," << s.awaySince[1] << "],\"turn\":" << s.turn
                        << ",\"darts\":" << s.darts << ",\"winner\":" << s.winner << ",\"claimed\":" << s.claimed
                        << ",\"reconnecting\":" << s.reconnecting << ",\"message\":";
    t.quote(s.message) << "}";
    return std::move(t).str();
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
    Text t;
    t << "{\"v\":1,\"type\":\"create\",\"start\":" << startCount << ",\"legs\":" << legs << ",\"name\":";
    t.quote(name) << "}";
    firstMessage_ = std::move(t).str();
    connect();
}

void OnlineSession::join(const std::string& url, const std::string& code, const std::string& name) {
    url_ = url;
    Text t;
    t << "{\"v\":1,\"type\":\"join\",\"code\":";
    t.quote(code) << ",\"name\":";
    t.quote(name) << "}";
    firstMessage_ = std::move(t).str();
    connect();
}

void OnlineSession::resume(const std::string& url, const std::string& code, const std::string& token) {
    url_ = url;
    status_.code = code;
    status_.token = token;
    // A fresh page takes the whole match from the state, so it asks for no darts besides.
    Text t;
    t << "{\"v\":1,\"type\":\"resume\",\"code\":";
    t.quote(code) << ",\"token\":";
    t.quote(token) << "}";
    firstMessage_ = std::move(t).str();
    connect();
}

void OnlineSession::claim() { send("{\"v\":1,\"type\":\"claim\"}"); }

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
        Text m;
        m << "{\"v\":1,\"type\":\"resume\",\"code\":";
        m.quote(status_.code) << ",\"token\":";
        m.quote(status_.token) << ",\"since\":" << status_.darts << "}";
        firstMessage_ = std::move(m).str();
        open_ = false;
        transport_->open(url_);
    }
    if (open_) {
        if (t - lastSent_ >= heartbeatSeconds) send("{\"v\":1,\"type\":\"ping\"}");
        if (t - lastHeard_ > silenceSeconds) {
            // Nothing heard, not even the answer to a heartbeat: this connection is dead.
            transport_->close();
            open_ = false;
            status_.reconnecting = true;
            reconnectAt_ = t;
        }
    }

    // The gauges as they stand before this frame's tap may release the dart.
    stateBefore_ = mc_.state();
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
    while (!remote_.empty() && remote_.front().seq <= appliedDarts_) remote_.erase(remote_.begin());
    if (remote_.empty()) return;
    const Dart& d = remote_.front();
    if (d.seq != appliedDarts_ + 1 || mc_.state() != game::GameState::Aiming || mc_.currentPlayer != d.player) return;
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
    remote_.erase(remote_.begin());
}

void OnlineSession::afterFrame() {
    if (started_ && stateBefore_ == game::GameState::VerticalGauge && mc_.state() == game::GameState::Flight &&
        mc_.currentPlayer == status_.you) {
        // Released here this frame: the server scores it.
        const engine::Vector3 aim = mc_.aimMarker->transform()->position();
        mine_ = Pending{appliedDarts_ + 1, aim.x, aim.y, gaugeH_, gaugeV_, false, std::nullopt};
        appliedDarts_ = mine_->seq;
        mc_.holdLanding = true;
        sendThrow();
    }
    // Back on the start screen after the match (Play again): the session is done.
    if (status_.phase == Phase::Over && started_ && mc_.state() == game::GameState::Selecting) leave();
}

void OnlineSession::sendThrow() {
    if (!mine_) return;
    Text t;
    t << "{\"v\":1,\"type\":\"throw\",\"seq\":" << mine_->seq << ",\"aim\":[" << number(mine_->aimX) << ","
      << number(mine_->aimY) << "],\"gauges\":[" << number(mine_->horizontal) << "," << number(mine_->vertical) << "]}";
    send(std::move(t).str());
    mine_->sent = open_;
}

void OnlineSession::readState(const void* raw) {
    const json& s = *static_cast<const json*>(raw);
    if (!s.is_object()) return;
    for (size_t i = 0; i < 2; ++i) {
        const json& p = item(at(s, "players"), i);
        status_.names[i] = textOf(p, "name");
        status_.connected[i] = flagOf(p, "connected");
        status_.awaySince[i] = integerOf(p, "awaySince");
    }
    status_.turn = intOf(s, "turn");
    status_.darts = std::max(status_.darts, intOf(s, "darts"));
    status_.winner = intOf(s, "winner");
    status_.claimed = flagOf(s, "claimed");
    status_.you = intOf(s, "you", status_.you);
    const std::string st = textOf(s, "status");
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
        if (status_.claimed && mc_.state() != game::GameState::LegOver) {
            // Won by claim: the match ends here as the server says.
            mc_.winner = status_.winner;
            (status_.winner == 1 ? mc_.playerOneLegs : mc_.playerTwoLegs) = mc_.options.matchLegs;
            mc_.setState(game::GameState::LegOver);
            mc_.holdLanding = false;
        }
    }
}

void OnlineSession::startMatchHere(const void* raw) {
    const json& s = *static_cast<const json*>(raw);
    const int start = intOf(s, "start", 501);
    mc_.options.playerTwoHuman = true;  // the panels and banners of a game of two
    mc_.options.matchLegs = intOf(s, "legs", 1);
    mc_.remoteSeat = status_.you == 1 ? 2 : 1;
    mc_.holdLanding = false;
    mc_.legStartCount = start;
    mc_.startMatch(start);  // the match's rules set up, and its start sound
    mc_.newGame();          // every dart home, player 1's first dart in hand
    const json& players = at(s, "players");
    mc_.legStarter = intOf(s, "legStarter", 1);
    mc_.playerOneLegs = intOf(item(players, 0), "legs");
    mc_.playerTwoLegs = intOf(item(players, 1), "legs");
    if (intOf(s, "turn", 1) == 2) mc_.changeTurn();
    for (int dart = 1; dart < intOf(s, "dart", 1); ++dart) mc_.stageNextDart();
    int32_t thisTurn = 0;
    const json& scores = at(s, "turnScores");
    if (scores.is_array())
        for (const json& score : scores)
            if (score.is_number_integer()) thisTurn += score.get<int32_t>();
    mc_.playerOneRemaining = mc_.playerOneTurnStart = intOf(item(players, 0), "count", start);
    mc_.playerTwoRemaining = mc_.playerTwoTurnStart = intOf(item(players, 1), "count", start);
    (mc_.currentPlayer == 1 ? mc_.playerOneTurnStart : mc_.playerTwoTurnStart) += thisTurn;
    mc_.turnTotal = thisTurn;
    // The darts already thrown this turn stand in the board again.
    const json& landed = at(s, "turnDarts");
    if (landed.is_array())
        for (size_t i = 0; i < landed.size(); ++i) {
            const json& point = landed[i];
            if (point.is_array() && point.size() == 2 && point[0].is_number() && point[1].is_number())
                mc_.showLandedDart(static_cast<int32_t>(i + 1), point[0].get<double>(), point[1].get<double>());
        }
    mc_.winner = 0;
    mc_.setState(game::GameState::Aiming);
    appliedDarts_ = intOf(s, "darts");
    started_ = true;
}

void OnlineSession::handle(const std::string& text) {
    json m = json::parse(text, nullptr, false);
    if (!m.is_object()) return;
    if (is(m, "type", "error") && is(m, "error", "replayed") && member(m, "dart")) {
        const json dart = at(m, "dart");  // sent again after a lost connection: how it came out the first time
        m = dart;
    }
    if (is(m, "type", "created") || is(m, "type", "joined")) {
        status_.code = textOf(m, "code");
        status_.token = textOf(m, "token");
        status_.you = intOf(m, "player");
        status_.phase = Phase::Waiting;
        status_.message.clear();
        if (onSeat) onSeat(status_.code, status_.token);
    } else if (is(m, "type", "state")) {
        const bool lostDart = mine_ && !mine_->sent;
        readState(&at(m, "state"));
        // Back after a lost connection with a dart the server never had: send it now.
        if (!is(m, "reason", "claimed") && mine_ && (lostDart || status_.darts < mine_->seq)) sendThrow();
    } else if (is(m, "type", "dart")) {
        Dart d;
        d.seq = intOf(m, "seq");
        d.player = intOf(m, "player");
        d.aimX = numberAt(m, "aim", 0);
        d.aimY = numberAt(m, "aim", 1);
        d.horizontal = numberAt(m, "gauges", 0);
        d.vertical = numberAt(m, "gauges", 1);
        d.landingX = numberAt(m, "landing", 0);
        d.landingY = numberAt(m, "landing", 1);
        d.score = intOf(m, "score");
        d.multiplier = intOf(m, "multiplier");
        readState(&at(m, "state"));
        if (mine_ && mine_->seq == d.seq)
            mine_->verdict = d;
        else if (d.seq > appliedDarts_)
            remote_.push_back(d);
    } else if (is(m, "type", "error")) {
        const std::string error = textOf(m, "error");
        const std::string message = plainMessage(error, textOf(m, "message"));
        if (!started_ &&
            (error == "unknown-code" || error == "match-full" || error == "match-over" || error == "bad-token" ||
             error == "rate-limited" || error == "too-many-matches" || error == "unavailable" || error == "bad-field"))
            fail(message);
        else
            status_.message = message;
        if (member(m, "state")) readState(&at(m, "state"));
    }
}

}  // namespace app
