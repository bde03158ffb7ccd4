#include "app/OnlineSession.h"

#include "engine/core/Services.h"
#include "game/CricketBoard.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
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
                        << ",\"reconnecting\":" << s.reconnecting << ",\"implausible\":[" << s.implausible[0] << ","
                        << s.implausible[1] << "],\"message\":";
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
    if (error == "corrected") return "The server moved that dart: its clock had the gauges elsewhere.";
    return fallback;
}

}  // namespace

OnlineSession::OnlineSession(game::MatchController& controller, std::unique_ptr<OnlineTransport> transport,
                             std::function<double()> now, game::CricketBoard* cricket)
    : mc_(controller), cricket_(cricket), transport_(std::move(transport)), now_(std::move(now)) {}

// The controller no longer tells a session that is gone of this phone's darts.
OnlineSession::~OnlineSession() { mc_.awaitVerdicts(nullptr); }

void OnlineSession::host(const std::string& url, int startCount, int legs, const std::string& name) {
    url_ = url;
    Text t;
    t << "{\"v\":3,\"type\":\"create\",\"game\":\"x01\",\"start\":" << startCount << ",\"legs\":" << legs
      << ",\"name\":";
    t.quote(name) << "}";
    firstMessage_ = std::move(t).str();
    connect();
}

void OnlineSession::hostCricket(const std::string& url, bool cutThroat, int legs, const std::string& name) {
    url_ = url;
    Text t;
    t << "{\"v\":3,\"type\":\"create\",\"game\":\"cricket\",\"cutThroat\":" << cutThroat << ",\"legs\":" << legs
      << ",\"name\":";
    t.quote(name) << "}";
    firstMessage_ = std::move(t).str();
    connect();
}

void OnlineSession::join(const std::string& url, const std::string& code, const std::string& name) {
    url_ = url;
    joinCode_ = code;
    joinName_ = name;
    joinGame_ = "x01";
    firstMessage_ = joinMessage();
    connect();
}

std::string OnlineSession::joinMessage() const {
    // The server seats a phone only at a match of the game it names; told another, it says which.
    Text t;
    t << "{\"v\":3,\"type\":\"join\",\"code\":";
    t.quote(joinCode_) << ",\"game\":";
    t.quote(joinGame_) << ",\"name\":";
    t.quote(joinName_) << "}";
    return std::move(t).str();
}

void OnlineSession::resume(const std::string& url, const std::string& code, const std::string& token) {
    url_ = url;
    status_.code = code;
    status_.token = token;
    // A fresh page takes the whole match from the state, so it asks for no darts besides.
    Text t;
    t << "{\"v\":3,\"type\":\"resume\",\"code\":";
    t.quote(code) << ",\"token\":";
    t.quote(token) << "}";
    firstMessage_ = std::move(t).str();
    connect();
}

void OnlineSession::claim() { send("{\"v\":3,\"type\":\"claim\"}"); }

void OnlineSession::leave() {
    transport_->close();
    open_ = false;
    status_ = OnlineStatus{};
    remote_.clear();
    mine_.reset();
    started_ = false;
    reconnectAt_ = -1;
    mc_.endRemotePlay();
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
    mc_.endRemotePlay();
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
        m << "{\"v\":3,\"type\":\"resume\",\"code\":";
        m.quote(status_.code) << ",\"token\":";
        m.quote(status_.token) << ",\"since\":" << status_.darts << "}";
        firstMessage_ = std::move(m).str();
        open_ = false;
        transport_->open(url_);
    }
    if (open_) {
        if (t - lastSent_ >= heartbeatSeconds) send("{\"v\":3,\"type\":\"ping\"}");
        if (t - lastHeard_ > silenceSeconds) {
            // Nothing heard, not even the answer to a heartbeat: this connection is dead.
            transport_->close();
            open_ = false;
            status_.reconnecting = true;
            reconnectAt_ = t;
        }
    }

    if (resendAt_ >= 0 && t >= resendAt_) {
        resendAt_ = -1;
        sendThrow();
    }
    // This phone's dart at the board: the server's verdict replaces what was worked out here
    // (the same code gives the same score; the server's word is the one that counts).
    if (mine_ && mine_->verdict && mc_.awaitingVerdict()) {
        mc_.landVerdict(mine_->verdict->score, mine_->verdict->multiplier);
        mine_.reset();
    }
    applyRemoteDarts();
}

void OnlineSession::applyRemoteDarts() {
    if (!started_ || remote_.empty() || mc_.awaitingVerdict()) return;
    while (!remote_.empty() && remote_.front().seq <= appliedDarts_) remote_.erase(remote_.begin());
    if (remote_.empty()) return;
    const Dart& d = remote_.front();
    if (d.seq != appliedDarts_ + 1) return;
    // The friend's dart, once their player is up here with a dart in hand.
    if (!mc_.throwRemoteDart(d.player, d.aimX, d.aimY, d.horizontal, d.vertical, d.score, d.multiplier)) return;
    appliedDarts_ = d.seq;
    remote_.erase(remote_.begin());
}

void OnlineSession::released(const game::MatchController::Release& release) {
    // Released here: the server scores it.
    if (!started_) return;
    mine_ = Pending{appliedDarts_ + 1, release.aimX, release.aimY, release.horizontal, release.vertical,
                    sweptMs_[0],       sweptMs_[1],  false,        std::nullopt};
    appliedDarts_ = mine_->seq;
    sendThrow();
}

void OnlineSession::afterFrame() {
    // How long each gauge of the dart in hand has swept: the frames' times it stepped in (the
    // aiming tap's frame steps the sideways gauge, the tap that stops it the up-and-down one;
    // the release comes before its frame's step). The server judges the stops by these.
    const game::GameState state = mc_.state();
    if (state == game::GameState::HorizontalGauge) {
        if (sweptState_ != state) sweptMs_[0] = sweptMs_[1] = 0;
        sweptMs_[0] += 1000.0 * double(engine::Time::deltaTime());
    } else if (state == game::GameState::VerticalGauge) {
        sweptMs_[1] += 1000.0 * double(engine::Time::deltaTime());
    }
    sweptState_ = state;
    // Back on the start screen after the match (Play again): the session is done.
    if (status_.phase == Phase::Over && started_ && mc_.state() == game::GameState::Selecting) leave();
}

void OnlineSession::sendThrow() {
    if (!mine_) return;
    Text t;
    t << "{\"v\":3,\"type\":\"throw\",\"seq\":" << mine_->seq << ",\"aim\":[" << number(mine_->aimX) << ","
      << number(mine_->aimY) << "],\"gauges\":[" << number(mine_->horizontal) << "," << number(mine_->vertical)
      << "],\"times\":[" << number(mine_->sweptH) << "," << number(mine_->sweptV) << "]}";
    send(std::move(t).str());
    mine_->sent = open_;
}

void OnlineSession::askSince(int known) {
    // At most once a second: the darts asked for are on their way.
    const double t = now_();
    if (t - askedAt_ < 1) return;
    askedAt_ = t;
    Text m;
    m << "{\"v\":3,\"type\":\"state\",\"since\":" << known << "}";
    send(std::move(m).str());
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
    for (size_t i = 0; i < 2; ++i) status_.implausible[i] = flagOf(item(at(s, "players"), i), "implausible");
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
            if (cricket_ && cricket_->playing() && (status_.winner == 1 || status_.winner == 2)) {
                game::Cricket& cricket = cricket_->cricket();
                cricket.player(status_.winner).legs = cricket.setup().legsToWin;
            }
            mc_.awardMatch(status_.winner);
        }
    }
}

void OnlineSession::startMatchHere(const void* raw) {
    const json& s = *static_cast<const json*>(raw);
    const std::array<game::Seat, 2> seats = status_.you == 1 ? std::array{game::Seat::Touch, game::Seat::Remote}
                                                             : std::array{game::Seat::Remote, game::Seat::Touch};
    const int32_t legs = intOf(s, "legs", 1), starter = intOf(s, "legStarter", 1) == 2 ? 2 : 1;
    const int32_t up = intOf(s, "turn", 1) == 2 ? 2 : 1, dart = intOf(s, "dart", 1);
    const json& players = at(s, "players");
    // The darts already thrown this turn: what they scored, and where they stand in the board.
    int32_t thisTurn = 0;
    const json& scores = at(s, "turnScores");
    if (scores.is_array())
        for (const json& score : scores)
            if (score.is_number_integer()) thisTurn += score.get<int32_t>();
    std::vector<game::MatchController::LandedDart> landed;
    const json& points = at(s, "turnDarts");
    if (points.is_array())
        for (const json& point : points)
            if (point.is_array() && point.size() == 2 && point[0].is_number() && point[1].is_number())
                landed.push_back({point[0].get<double>(), point[1].get<double>()});

    if (is(s, "game", "cricket")) {
        if (!cricket_) {
            fail("This game cannot play Cricket.");
            return;
        }
        // The Cricket board's rules, set up as the server has the match.
        game::Cricket& cricket = cricket_->cricket();
        const game::CricketSetup setup{.legsToWin = legs, .firstThrower = starter, .cutThroat = flagOf(s, "cutThroat")};
        cricket.start(setup);
        for (int32_t p = 1; p <= 2; ++p) {
            const json& player = item(players, size_t(p - 1));
            game::CricketPlayer& standing = cricket.player(p);
            for (size_t k = 0; k < game::cricketTargets.size(); ++k) {
                const json& marks = item(at(player, "marks"), k);
                standing.marks[k] = marks.is_number_integer() ? std::clamp(marks.get<int32_t>(), 0, 3) : 0;
            }
            standing.points = intOf(player, "points");
            standing.legs = intOf(player, "legs");
        }
        const json& turnMarks = at(s, "turnMarks");
        if (turnMarks.is_array())
            for (const json& marks : turnMarks)
                if (marks.is_number_integer()) cricket.player(up).turnMarks += marks.get<int32_t>();
        cricket.setLegStarter(starter);
        cricket.setTurn(up, dart, false);
        mc_.takeUpGame(cricket, seats, landed, thisTurn);
    } else {
        // The controller's x01 match, set up as the server has it. Its setup is given again after
        // the start: a listener of the start may read the match from the controller, legs and all.
        const int32_t start = intOf(s, "start", 501);
        game::Match& match = mc_.match();
        const game::MatchSetup setup{.startCount = start, .legsToWin = legs, .firstThrower = starter};
        match.start(setup);
        match.setUp(setup);
        for (int32_t p = 1; p <= 2; ++p) {
            const json& player = item(players, size_t(p - 1));
            game::PlayerState& standing = match.player(p);
            standing.count = standing.turnStart = intOf(player, "count", start);
            standing.legs = intOf(player, "legs");
        }
        match.player(up).turnStart += thisTurn;
        match.setLegStarter(starter);
        match.setTurn(up, dart, false);
        mc_.takeUpGame(match, seats, landed, thisTurn);
    }
    mc_.awaitVerdicts([this](const game::MatchController::Release& release) { released(release); });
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
        // The match has darts this phone has not heard of: asked for by number, no reload.
        if (started_) {
            int known = appliedDarts_;
            for (const Dart& r : remote_) known = std::max(known, r.seq);
            if (intOf(at(m, "state"), "darts") > known) askSince(known);
        }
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
        int known = appliedDarts_;
        for (const Dart& r : remote_) known = std::max(known, r.seq);
        if (mine_ && mine_->seq == d.seq) {
            mine_->verdict = d;
            if (holding_) status_.message.clear();  // the dart held is kept at last
            holding_ = false;
        } else if (d.seq > appliedDarts_) {
            remote_.push_back(d);
        }
        // A dart past the next one: the darts between were missed (a notice lost while the
        // server's store was away); the server sends them again, in order, from the last one here.
        if (d.seq > known + 1) askSince(known);
    } else if (is(m, "type", "error")) {
        const std::string error = textOf(m, "error");
        const std::string game = textOf(m, "game");
        if (error == "wrong-game" && !started_ && !joinCode_.empty() && game != joinGame_ &&
            (game == "x01" || (game == "cricket" && cricket_))) {
            // The code is of a match of the other game: join it as that.
            joinGame_ = game;
            firstMessage_ = joinMessage();
            send(firstMessage_);
            return;
        }
        // Thrown sooner than the server's clock allows (it cannot be, by a finger): sent again
        // when a little more time has passed.
        if (error == "too-soon" && mine_ && intOf(m, "seq") == mine_->seq) resendAt_ = now_() + 0.5;
        // The server cannot keep the dart just now (its store is away): the dart stays at the
        // board and goes again every second until the server keeps it, and the page says so.
        if (error == "unavailable" && started_ && mine_ && !mine_->verdict && intOf(m, "seq") == mine_->seq) {
            resendAt_ = now_() + 1;
            holding_ = true;
            status_.message = "The server cannot keep your dart just now: it is sent again until it is kept.";
            return;
        }
        const std::string message = plainMessage(error, textOf(m, "message"));
        if (!started_ && (error == "unknown-code" || error == "match-full" || error == "match-over" ||
                          error == "bad-token" || error == "rate-limited" || error == "too-many-matches" ||
                          error == "unavailable" || error == "bad-field" || error == "wrong-game"))
            fail(message);
        else
            status_.message = message;
        if (member(m, "state")) readState(&at(m, "state"));
    }
}

}  // namespace app
