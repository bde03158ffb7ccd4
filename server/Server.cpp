#include "server/Server.h"

#include "server/Fiber.h"
#include "server/ThrowJudge.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <deque>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>

namespace server {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// ---- Secrets: codes, tokens and the draw for the first throw, from the system's randomness ----

void systemRandom(unsigned char* out, size_t n) {
    std::ifstream in("/dev/urandom", std::ios::binary);
    if (!in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(n)))
        throw std::runtime_error("cannot read /dev/urandom");
}

// Letters and digits that cannot be mistaken for one another when read out or typed: no 0 and
// O, no 1, I and L.
constexpr std::string_view codeLetters = "ABCDEFGHJKMNPQRSTUVWXYZ23456789";
constexpr size_t codeLength = 8;  // 31^8, about 8.5e11 codes

std::string newCode() {
    std::string code;
    while (code.size() < codeLength) {
        unsigned char bytes[16];
        systemRandom(bytes, sizeof bytes);
        for (const unsigned char b : bytes) {
            // Only bytes below a multiple of the alphabet's size, so every letter is as likely.
            if (b < 248 && code.size() < codeLength) code += codeLetters[b % codeLetters.size()];
        }
    }
    return code;
}

std::string newToken() {
    unsigned char bytes[16];  // 128 bits
    systemRandom(bytes, sizeof bytes);
    static constexpr char hex[] = "0123456789abcdef";
    std::string token;
    for (const unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

int drawFirstThrower() {
    unsigned char b = 0;
    systemRandom(&b, 1);
    return (b & 1) ? 1 : 2;
}

// Compares two tokens in a time that does not depend on where they first differ.
bool sameToken(const std::string& a, const std::string& b) {
    if (a.size() != b.size() || a.empty()) return false;
    unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

int64_t now() { return static_cast<int64_t>(std::time(nullptr)); }

// The host of an origin ("http://host:port") or of a Host header ("host:port"), without the port.
std::string hostOf(std::string_view s) {
    const size_t scheme = s.find("://");
    if (scheme != std::string_view::npos) s.remove_prefix(scheme + 3);
    if (!s.empty() && s.front() == '[') {
        const size_t close = s.find(']');
        return std::string(s.substr(0, close == std::string_view::npos ? s.size() : close + 1));
    }
    const size_t colon = s.find(':');
    const size_t slash = s.find('/');
    return std::string(s.substr(0, std::min(colon, slash)));
}

std::string lowercase(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Whether a host (as hostOf gives it) is an IP address: a page can reach it only by that address,
// so no other site's name can be pointed at it.
bool isAddress(std::string host) {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    boost::system::error_code ec;
    net::ip::make_address(host, ec);
    return !ec;
}

// When a finished match ended: as its record says, or (a record of before that was not told)
// when it was last changed.
int64_t finishedAt(const MatchRecord& r) {
    if (r.finished != 0) return r.finished;
    return r.full() && replay(r).over ? r.updated : 0;
}

std::string normalisedCode(std::string code) {
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return code;
}

// A player's name as the scoreboard can draw it: capitals, digits and spaces, at most 12.
std::string cleanName(const json& message, int player) {
    std::string out;
    if (message.contains("name") && message["name"].is_string()) {
        for (char c : message["name"].get<std::string>()) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || (c == ' ' && !out.empty())) out += c;
            if (out.size() == 12) break;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
    }
    return out.empty() ? "PLAYER " + std::to_string(player) : out;
}

}  // namespace

class Session;

// ---- The hub: every connection of this process and the matches they play ----

class Hub {
public:
    Hub(const ServerOptions& options, Store& store, Referee& referee) : o_(options), store_(store), referee_(referee) {
        names_ = {"localhost"};
        for (const std::string& name : o_.names) names_.insert(lowercase(name));
        for (const std::string& origin : o_.origins) names_.insert(lowercase(hostOf(origin)));
        char own[256] = {};
        if (::gethostname(own, sizeof own - 1) == 0 && own[0]) {
            names_.insert(lowercase(own));
            names_.insert(lowercase(own) + ".local");
        }
    }

    bool admit(const std::string& address) {
        if (total_ >= o_.maxConnections || perAddress_[address] >= o_.maxConnectionsPerAddress) return false;
        ++total_;
        ++perAddress_[address];
        return true;
    }
    void release(const std::string& address) {
        --total_;
        if (--perAddress_[address] <= 0) perAddress_.erase(address);
    }

    // A page (a request with an Origin) is let in when it reached the server by one of its own
    // names and is a page of the site: of the same host, or one of --origin. A page of another
    // site whose name was pointed at this machine (DNS rebinding: Host and Origin both that name)
    // is refused by the first test, and a page of another site by the second.
    bool originAllowed(const http::request<http::empty_body>& req) const {
        const auto origin = req.find(http::field::origin);
        if (origin == req.end()) return true;  // not a browser: origins do not apply
        const std::string_view value(origin->value().data(), origin->value().size());
        const auto host = req.find(http::field::host);
        if (host == req.end()) return false;
        const std::string hostName = lowercase(hostOf(std::string_view(host->value().data(), host->value().size())));
        if (hostName.empty() || (!isAddress(hostName) && !names_.count(hostName))) return false;
        if (!o_.origins.empty()) {
            for (const std::string& allowed : o_.origins)
                if (allowed == value) return true;
            return false;
        }
        return lowercase(hostOf(value)) == hostName;
    }

    // A connection's messages, and its close, are handled one after another, each in a fiber
    // (which may wait for the store while other connections are served).
    void onMessage(const std::shared_ptr<Session>& s, const std::string& text);
    void onClose(const std::shared_ptr<Session>& s);
    void onNotice(const std::string& code, const std::string& notice);
    void tellOf(const std::string& code, const std::string& notice);
    // Says this process is alive, and lets go of the connections that dead processes held in the
    // matches watched here, so that the player left behind sees the other away and may claim.
    // A phone that missed darts (a notice lost while Redis was away) is sent them.
    void sweep();
    // Lets go of open matches nobody joined and of finished ones, each after its while.
    void housekeep();

private:
    void queue(const std::shared_ptr<Session>& s, std::optional<std::string> text);
    void handleMessage(const std::shared_ptr<Session>& s, const std::string& text);
    void handleClose(const std::shared_ptr<Session>& s);
    // The first connection of a match on this process has the store hear of the match's changes
    // by other processes; the last one going stops it.
    void watch(const std::shared_ptr<Session>& s, const std::string& code);
    void unwatchIfNobody(const std::string& code);
    void handle(const std::shared_ptr<Session>& s, const json& m, const std::string& type);
    void create(const std::shared_ptr<Session>& s, const json& m);
    void join(const std::shared_ptr<Session>& s, const json& m);
    void resume(const std::shared_ptr<Session>& s, const json& m);
    void throwDart(const std::shared_ptr<Session>& s, const json& m);
    void claim(const std::shared_ptr<Session>& s);
    void bind(const std::shared_ptr<Session>& s, const std::string& code, int player);
    void unbind(const std::shared_ptr<Session>& s);
    // The darts after the ones the phone has heard of, up to the match's last.
    void catchUp(const std::shared_ptr<Session>& s, const MatchRecord& r, size_t upTo);
    // Tells the phones watching a match that is gone, and lets them go.
    void gone(const std::string& code, const std::string& why);
    bool joinsRateLimited(const std::string& address);
    void failedJoin(const std::string& address);
    // Tells every connection of this process watching the match, each from its own seat.
    void tell(const MatchRecord& r, const std::string& notice);
    // Everything the hub sends goes out once the store has made the changes before it durable:
    // the messages of one turn of the loop wait for one flush.
    void deliver(const std::shared_ptr<Session>& s, std::string text);
    void flushSoon();
    void flushAndSend();
    // When the changes of a turn could not be kept: they are forgotten, the requests that made
    // them are answered `unavailable` (to be sent again) and nothing else that told of them goes
    // out; heartbeats and plain errors still do.
    void flushFailed();

    const ServerOptions& o_;
    Store& store_;
    Referee& referee_;
    int total_ = 0;
    std::map<std::string, int> perAddress_;
    std::map<std::string, std::set<std::shared_ptr<Session>>> watchers_;
    std::map<std::string, std::deque<Clock::time_point>> failedJoins_;
    std::map<std::string, std::set<std::string>> openByAddress_;
    std::set<std::string> names_;  // the server's own host names, lower case
    // For each match watched here: how many darts it had when its next dart became a player's to
    // throw (the match full, or the last dart kept), and when, by this process's clock.
    std::map<std::string, std::pair<size_t, Clock::time_point>> ready_;
    void readyAt(const MatchRecord& r) {
        auto& ready = ready_[r.code];
        if (ready.second == Clock::time_point() || ready.first != r.darts.size())
            ready = {r.darts.size(), Clock::now()};
    }

    // The request being handled, and those of this turn of the loop that changed a match.
    struct Request {
        std::shared_ptr<Session> session;
        std::string type;
        json seq;            // a throw's
        bool bound = false;  // it seated the connection in a match
    };
    std::map<Session*, Request> current_;  // each connection's, while it is handled
    std::vector<Request> changed_;
    struct Outgoing {
        std::shared_ptr<Session> session;
        std::string text;
        std::optional<Request> answers;  // the request it answers, when it is to its sender
    };
    std::vector<Outgoing> outbox_;
    bool flushPosted_ = false;

public:
    std::function<void(std::function<void()>)> post;  // runs a function on the loop, later
};

// ---- One connection ----

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, Hub& hub, const ServerOptions& o)
        : ws_(std::move(socket)), hub_(hub), o_(o), tokens_(o.messageBurst), refilled_(Clock::now()) {
        beast::error_code ec;
        const auto endpoint = beast::get_lowest_layer(ws_).socket().remote_endpoint(ec);
        address = ec ? "?" : endpoint.address().to_string();
    }

    void start() {
        if (!hub_.admit(address)) {
            beast::error_code ec;
            beast::get_lowest_layer(ws_).socket().close(ec);
            return;
        }
        admitted_ = true;
        parser_.emplace();
        parser_->header_limit(8192);
        parser_->body_limit(0);
        // The request's header must arrive within ten seconds.
        beast::get_lowest_layer(ws_).expires_after(std::chrono::seconds(10));
        http::async_read(beast::get_lowest_layer(ws_), buffer_, *parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) { self->onRequest(ec); });
    }

    ~Session() {
        if (admitted_) hub_.release(address);
    }

    void send(std::string text) {
        if (closed_) return;
        if (queue_.size() >= 512) {  // a reader that does not keep up is let go
            close(websocket::close_code::policy_error);
            return;
        }
        queue_.push_back(std::move(text));
        if (!writing_) writeNext();
    }

    void close(websocket::close_code why) {
        if (closed_ || !open_) return;
        closed_ = true;
        ws_.async_close(why, [self = shared_from_this()](beast::error_code) {});
    }

    // A token bucket: false when this message is over the connection's rate.
    bool takeToken() {
        const auto t = Clock::now();
        tokens_ = std::min(o_.messageBurst,
                           tokens_ + std::chrono::duration<double>(t - refilled_).count() * o_.messagesPerSecond);
        refilled_ = t;
        if (tokens_ < 1) {
            if (++overLimit_ > 200) close(websocket::close_code::policy_error);
            return false;
        }
        tokens_ -= 1;
        return true;
    }

    // The connection's round trips, measured by WebSocket pings (a browser answers them on its
    // own): the smallest of the last few and their spread, for judging its throws' times.
    ThrowClock roundTrips() const {
        ThrowClock c;
        if (roundTrips_.empty()) return c;
        const auto [least, most] = std::minmax_element(roundTrips_.begin(), roundTrips_.end());
        c.roundTripMs = *least;
        // One round trip alone: its spread is taken as large as the round trip itself.
        c.roundTripSpreadMs = roundTrips_.size() >= 2 ? *most - *least : *least;
        return c;
    }

    std::string address;
    Clock::time_point seatedAt;  // when this connection was last seated in its match
    std::string code;            // the match this connection plays, once created, joined or resumed
    int player = 0;
    int version = 1;  // the protocol version it made, joined or resumed the match with
    // The darts of the match this phone has heard of, in order: queued to it, and sent.
    size_t told = 0, toldSent = 0;
    // Messages (and, as nothing, the close) waiting for the one being handled.
    std::deque<std::optional<std::string>> inbox;
    bool handling = false;

private:
    void onRequest(beast::error_code ec) {
        if (ec) return;
        const auto& req = parser_->get();
        const std::string_view target(req.target().data(), req.target().size());
        const std::string_view path = target.substr(0, target.find('?'));
        if (!websocket::is_upgrade(req) || path != "/match") {
            refuse(websocket::is_upgrade(req) ? http::status::not_found : http::status::upgrade_required,
                   "This is the darts match server: connect a WebSocket to /match.\n");
            return;
        }
        if (!hub_.originAllowed(req)) {
            refuse(http::status::forbidden, "This page may not play on this match server.\n");
            return;
        }
        beast::get_lowest_layer(ws_).expires_never();
        websocket::stream_base::timeout timeout{};
        timeout.handshake_timeout = std::chrono::seconds(10);
        timeout.idle_timeout = std::chrono::seconds(o_.idleSeconds);
        timeout.keep_alive_pings = true;  // a ping at half the idle time; no answer closes
        ws_.set_option(timeout);
        ws_.read_message_max(o_.maxMessageBytes);
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view payload) {
            if (kind != websocket::frame_type::pong || payload != pingPayload || !pingOut_) return;
            pingOut_ = false;
            roundTrips_.push_back(std::chrono::duration<double, std::milli>(Clock::now() - pingSentAt_).count());
            if (roundTrips_.size() > roundTripsKept) roundTrips_.pop_front();
        });
        ws_.async_accept(req, [self = shared_from_this()](beast::error_code e) {
            if (e) return;
            self->open_ = true;
            self->read();
            self->pingSoon(std::chrono::milliseconds(0));
        });
    }

    // A ping now and then, to know the connection's round trip before its player throws.
    static constexpr const char* pingPayload = "rtt";
    static constexpr size_t roundTripsKept = 8;
    void pingSoon(std::chrono::milliseconds after) {
        if (!pinger_) pinger_.emplace(ws_.get_executor());
        pinger_->expires_after(after);
        pinger_->async_wait([weak = weak_from_this()](beast::error_code ec) {
            const auto self = weak.lock();
            if (ec || !self || self->closed_) return;
            if (!self->pingOut_) {
                self->queue_.push_back(std::string(1, pingMark));
                if (!self->writing_) self->writeNext();
            }
            self->pingSoon(std::chrono::seconds(2));
        });
    }

    void refuse(http::status status, const std::string& text) {
        auto res = std::make_shared<http::response<http::string_body>>(status, 11);
        res->set(http::field::content_type, "text/plain; charset=utf-8");
        res->set(http::field::connection, "close");
        res->body() = text;
        res->prepare_payload();
        http::async_write(beast::get_lowest_layer(ws_), *res,
                          [self = shared_from_this(), res](beast::error_code, size_t) {
                              beast::error_code ignored;
                              beast::get_lowest_layer(self->ws_).socket().shutdown(tcp::socket::shutdown_send, ignored);
                          });
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) {
                // A message over the limit has already closed the connection with 1009 (too big).
                self->closed_ = true;
                self->hub_.onClose(self);
                return;
            }
            const std::string text = beast::buffers_to_string(self->buffer_.data());
            self->buffer_.consume(self->buffer_.size());
            if (self->ws_.got_binary()) {
                self->hub_.onMessage(self, std::string("\x01binary"));
            } else {
                self->hub_.onMessage(self, text);
            }
            if (!self->closed_) self->read();
        });
    }

    void writeNext() {
        writing_ = true;
        if (queue_.front().size() == 1 && queue_.front()[0] == pingMark) {
            pingOut_ = true;
            pingSentAt_ = Clock::now();
            ws_.async_ping(websocket::ping_data(pingPayload), [self = shared_from_this()](beast::error_code ec) {
                self->queue_.pop_front();
                if (ec || self->queue_.empty())
                    self->writing_ = false;
                else
                    self->writeNext();
            });
            return;
        }
        ws_.text(true);
        ws_.async_write(net::buffer(queue_.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
            self->queue_.pop_front();
            if (ec) {
                self->writing_ = false;
                self->queue_.clear();
                return;
            }
            if (self->queue_.empty())
                self->writing_ = false;
            else
                self->writeNext();
        });
    }

    websocket::stream<beast::tcp_stream> ws_;
    Hub& hub_;
    const ServerOptions& o_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    std::deque<std::string> queue_;
    bool writing_ = false, open_ = false, closed_ = false, admitted_ = false;
    double tokens_;
    Clock::time_point refilled_;
    int overLimit_ = 0;
    // A ping waiting in the queue: a message of one byte no text message is (JSON is never one
    // control character).
    static constexpr char pingMark = '\x02';
    std::optional<net::steady_timer> pinger_;
    bool pingOut_ = false;
    Clock::time_point pingSentAt_;
    std::deque<double> roundTrips_;
};

// ---- The protocol ----

namespace {

json errorMessage(const std::string& code, const std::string& text, const std::string& request = "") {
    json e = {{"type", "error"}, {"error", code}, {"message", text}};
    if (!request.empty()) e["request"] = request;
    return e;
}

// How the gauges of the server's scene sweep (set once at start, from the referee's scene).
GaugeSweep sweepInPlay;

// The match as a phone is told it: from version 3 with each player's plausibility (whether
// their darts are ones no person throws) and whether the match counts in ratings.
json matchState(const MatchRecord& r, int you, int version) {
    json state = stateJson(r, replay(r), you, version);
    if (version >= 3) {
        bool rated = true;
        for (int i = 0; i < 2; ++i) {
            const bool implausible = implausiblePlayer(r, i + 1, sweepInPlay);
            state["players"][size_t(i)]["implausible"] = implausible;
            rated = rated && !implausible;
        }
        state["rated"] = rated;
    }
    return state;
}

json stateMessage(const MatchRecord& r, int you, const std::string& reason, int version) {
    return {{"type", "state"}, {"reason", reason}, {"state", matchState(r, you, version)}};
}

// The message about the dart at `index` (0 based), for the player in seat `you`, in the
// protocol's `version`.
json dartMessage(const MatchRecord& r, size_t index, int you, int version) {
    MatchRecord upTo = r;
    upTo.darts.resize(index + 1);
    upTo.claimedBy = 0;
    DartOutcome outcome = DartOutcome::Counted;
    const MatchView then = replay(upTo, &outcome);
    const ThrownDart& d = r.darts[index];
    json message = {{"type", "dart"},
                    {"seq", index + 1},
                    {"player", d.player},
                    {"aim", {d.aimX, d.aimY}},
                    {"gauges", {d.horizontal, d.vertical}},
                    {"landing", {d.landingX, d.landingY}},
                    {"score", d.score},
                    {"multiplier", d.multiplier},
                    {"outcome", outcomeName(outcome)},
                    {"state", matchState(r, you, version)}};
    if (r.game == game::GameMode::Cricket) {
        // What Cricket's rules made of it: the marks that counted and the points scored (to the
        // opponent in cut-throat).
        message["marks"] = then.lastMarks;
        message["points"] = then.lastPoints;
    }
    return message;
}

// Version 1 plays x01 only: a phone of that version cannot be seated at a game of another.
bool playableIn(int version, const MatchRecord& r) { return version >= 2 || r.game == game::GameMode::X01; }

json wrongGame(const MatchRecord& r, const std::string& request) {
    json e = errorMessage(
        "wrong-game",
        r.game == game::GameMode::Cricket ? "That match is a game of Cricket." : "That match is a game of x01.",
        request);
    e["game"] = game::nameOf(r.game);
    return e;
}

bool isNumberPair(const json& j) { return j.is_array() && j.size() == 2 && j[0].is_number() && j[1].is_number(); }

}  // namespace

void Hub::onMessage(const std::shared_ptr<Session>& s, const std::string& text) {
    // A ping is answered at once, even while an earlier message of the connection waits for the
    // store: the phone's heartbeat says whether the server is there, not whether Redis is quick.
    if (s->handling) {
        const json m = json::parse(text, nullptr, false);
        if (m.is_object() && m.value("type", json()) == "ping" && m.contains("v") && m["v"].is_number_integer() &&
            m["v"].get<int64_t>() >= oldestProtocolVersion && m["v"].get<int64_t>() <= protocolVersion) {
            if (!s->takeToken()) {
                deliver(s, errorMessage("rate-limited", "Too many messages: slow down.").dump());
                return;
            }
            json pong = {{"type", "pong"}};
            if (m.contains("t")) pong["t"] = m["t"];
            deliver(s, pong.dump());
            return;
        }
    }
    queue(s, text);
}

void Hub::onClose(const std::shared_ptr<Session>& s) { queue(s, std::nullopt); }

void Hub::queue(const std::shared_ptr<Session>& s, std::optional<std::string> text) {
    s->inbox.push_back(std::move(text));
    if (s->handling) return;
    s->handling = true;
    Fiber::spawn([this, s] {
        while (!s->inbox.empty()) {
            std::optional<std::string> next = std::move(s->inbox.front());
            s->inbox.pop_front();
            if (next)
                handleMessage(s, *next);
            else
                handleClose(s);
        }
        s->handling = false;
    });
}

void Hub::handleMessage(const std::shared_ptr<Session>& s, const std::string& text) {
    if (!s->takeToken()) {
        deliver(s, errorMessage("rate-limited", "Too many messages: slow down.").dump());
        return;
    }
    if (text == "\x01binary") {
        deliver(s, errorMessage("bad-message", "Messages are JSON text, not binary.").dump());
        return;
    }
    const json m = json::parse(text, nullptr, false);
    if (m.is_discarded()) {
        deliver(s, errorMessage("bad-json", "That message is not JSON.").dump());
        return;
    }
    if (!m.is_object() || !m.contains("type") || !m["type"].is_string()) {
        deliver(s, errorMessage("bad-message", "A message is a JSON object with a \"type\".").dump());
        return;
    }
    const std::string type = m["type"].get<std::string>();
    if (!m.contains("v") || !m["v"].is_number_integer() || m["v"].get<int64_t>() < oldestProtocolVersion ||
        m["v"].get<int64_t>() > protocolVersion) {
        deliver(s, errorMessage("bad-version", "This server speaks versions 1 to 3 of the protocol (\"v\": 1, 2 or 3).",
                                type)
                       .dump());
        return;
    }
    const uint64_t changesBefore = store_.changes();
    const bool seated = !s->code.empty();
    Request& current = current_[s.get()] =
        Request{s, type, type == "throw" && m.contains("seq") ? m["seq"] : json(), false};
    try {
        handle(s, m, type);
    } catch (const std::exception& e) {
        // The store cannot be reached (Redis away): nothing changed; a throw is answered with its
        // number, so that the phone sends the same dart again when the server can keep it.
        std::fprintf(stderr, "darts_server: %s\n", e.what());
        json error = errorMessage("unavailable", "The server cannot keep matches just now; try again soon.", type);
        if (!current.seq.is_null()) error["seq"] = current.seq;
        deliver(s, error.dump());
    }
    if (store_.changes() != changesBefore) {
        current.bound = !seated && !s->code.empty();
        changed_.push_back(current);
    }
    current_.erase(s.get());
}

void Hub::handle(const std::shared_ptr<Session>& s, const json& m, const std::string& type) {
    if (type == "ping") {
        json pong = {{"type", "pong"}};
        if (m.contains("t")) pong["t"] = m["t"];
        deliver(s, pong.dump());
    } else if (type == "create") {
        create(s, m);
    } else if (type == "join") {
        join(s, m);
    } else if (type == "resume") {
        resume(s, m);
    } else if (type == "throw") {
        throwDart(s, m);
    } else if (type == "claim") {
        claim(s);
    } else if (type == "state") {
        if (s->code.empty()) {
            deliver(s, errorMessage("not-in-match", "Create, join or resume a match first.", type).dump());
            return;
        }
        const auto r = store_.load(s->code);
        if (!r) return;
        deliver(s, stateMessage(*r, s->player, "request", s->version).dump());
        // With `since`: the darts after it, so that a phone that missed some is back in step.
        if (m.contains("since") && m["since"].is_number_unsigned()) {
            s->told = std::min(s->told, static_cast<size_t>(m["since"].get<uint64_t>()));
            catchUp(s, *r, r->darts.size());
        }
    } else {
        deliver(s, errorMessage("unknown-type", "There is no message \"" + type.substr(0, 40) + "\".", type).dump());
    }
}

void Hub::create(const std::shared_ptr<Session>& s, const json& m) {
    if (!s->code.empty()) {
        deliver(s, errorMessage("in-match", "This connection already plays a match.", "create").dump());
        return;
    }
    const int version = m["v"].get<int>();
    // Version 2 names the game; version 1 plays x01.
    game::GameMode kind = game::GameMode::X01;
    if (version >= 2) {
        const std::optional<game::GameMode> named =
            m.contains("game") && m["game"].is_string() ? gameNamed(m["game"].get<std::string>()) : std::nullopt;
        if (!named) {
            deliver(s,
                    errorMessage("bad-field", "A match names its \"game\": \"x01\" or \"cricket\".", "create").dump());
            return;
        }
        kind = *named;
    }
    const bool cricket = kind == game::GameMode::Cricket;
    const int start = m.value("start", 0) == 301 ? 301 : m.value("start", 0) == 501 ? 501 : 0;
    const json legs = m.value("legs", json());
    if ((!cricket && !start) || !legs.is_number_integer() || (legs != 1 && legs != 2 && legs != 3 && legs != 5)) {
        deliver(s, errorMessage("bad-field",
                                cricket ? "A match of Cricket is first to 1, 2, 3 or 5 legs."
                                        : "A match starts from 301 or 501 and is first to 1, 2, 3 or 5 legs.",
                                "create")
                       .dump());
        return;
    }
    if (cricket && m.contains("cutThroat") && !m["cutThroat"].is_boolean()) {
        deliver(s, errorMessage("bad-field", "\"cutThroat\" is true or false.", "create").dump());
        return;
    }
    // Each address may hold a few matches that are not over.
    // The matches it holds are looked at again only when they seem to be at the limit, so that
    // an address of many matches (a network behind one address) is not read match by match at
    // every new one. (A copy is looked through: another request of the address may change the
    // set while this one waits for the store.)
    if (static_cast<int>(openByAddress_[s->address].size()) >= o_.maxOpenMatchesPerAddress) {
        const std::set<std::string> held = openByAddress_[s->address];
        for (const std::string& code : held) {
            const auto r = store_.load(code);
            if (!r || replay(*r).over) openByAddress_[s->address].erase(code);
        }
    }
    std::set<std::string>& open = openByAddress_[s->address];
    if (static_cast<int>(open.size()) >= o_.maxOpenMatchesPerAddress) {
        deliver(s, errorMessage("too-many-matches", "Finish or leave a match before making another.", "create").dump());
        return;
    }
    MatchRecord r;
    r.game = kind;
    r.startCount = cricket ? 0 : start;
    r.cutThroat = cricket && m.value("cutThroat", false);
    r.legsToWin = legs.get<int>();
    r.firstThrower = drawFirstThrower();
    r.legDartLimit = o_.legDartLimit;
    r.created = r.updated = now();
    r.hostAddress = s->address;
    r.seats[0] = {cleanName(m, 1), newToken(), 0, 0, {}};
    do {
        r.code = newCode();
    } while (!store_.create(r));
    open.insert(r.code);
    // The code and token first; the match's state follows, as it does after a join or a resume.
    json created = {{"type", "created"}, {"code", r.code}, {"token", r.seats[0].token}, {"player", 1}};
    if (version >= 2) created["game"] = game::nameOf(r.game);
    deliver(s, created.dump());
    s->version = version;
    bind(s, r.code, 1);
}

bool Hub::joinsRateLimited(const std::string& address) {
    auto& tries = failedJoins_[address];
    const auto cutoff = Clock::now() - std::chrono::minutes(1);
    while (!tries.empty() && tries.front() < cutoff) tries.pop_front();
    if (tries.empty()) failedJoins_.erase(address);
    return failedJoins_.count(address) && static_cast<int>(tries.size()) >= o_.failedJoinsPerMinute;
}

void Hub::failedJoin(const std::string& address) { failedJoins_[address].push_back(Clock::now()); }

void Hub::join(const std::shared_ptr<Session>& s, const json& m) {
    if (!s->code.empty()) {
        deliver(s, errorMessage("in-match", "This connection already plays a match.", "join").dump());
        return;
    }
    if (!m.contains("code") || !m["code"].is_string() || m["code"].get<std::string>().size() > 32) {
        deliver(s, errorMessage("bad-field", "Join takes the match's \"code\".", "join").dump());
        return;
    }
    const int version = m["v"].get<int>();
    std::optional<game::GameMode> wanted = game::GameMode::X01;  // all that version 1 plays
    if (version >= 2) {
        wanted = m.contains("game") && m["game"].is_string() ? gameNamed(m["game"].get<std::string>()) : std::nullopt;
        if (!wanted) {
            deliver(
                s,
                errorMessage("bad-field", "Join names the \"game\" it plays: \"x01\" or \"cricket\".", "join").dump());
            return;
        }
    }
    const std::string code = normalisedCode(m["code"].get<std::string>());
    // An address that tried too many wrong codes may still join the matches made from that
    // address (two phones on one network); a code of another address waits a minute.
    if (joinsRateLimited(s->address)) {
        const auto target = store_.load(code);
        if (!target || target->hostAddress != s->address) {
            deliver(s, errorMessage("rate-limited", "Too many wrong codes: wait a minute.", "join").dump());
            return;
        }
    }
    std::string token = newToken();
    const std::string name = cleanName(m, 2);
    std::string refusal;
    bool changed = false;
    const auto r = store_.update(
        code,
        [&](MatchRecord& rec) {
            if (rec.game != *wanted)
                refusal = "wrong-game";
            else if (replay(rec).over)
                refusal = "match-over";
            else if (rec.full())
                refusal = "match-full";
            else {
                rec.seats[1] = {name, token, 0, 0, {}};
                rec.updated = now();
                return true;
            }
            return false;
        },
        "state:joined", changed);
    if (!r) {
        failedJoin(s->address);
        deliver(
            s,
            errorMessage("unknown-code", "There is no match with the code " + code.substr(0, 12) + ".", "join").dump());
        return;
    }
    if (!changed) {
        if (refusal == "wrong-game") {
            deliver(s, wrongGame(*r, "join").dump());
            return;
        }
        deliver(s, errorMessage(refusal,
                                refusal == "match-over" ? "That match is over." : "That match already has two players.",
                                "join")
                       .dump());
        return;
    }
    readyAt(*r);  // the first dart is the first thrower's from now
    json joined = {{"type", "joined"}, {"code", code}, {"token", token}, {"player", 2}};
    if (version >= 2) joined["game"] = game::nameOf(r->game);
    deliver(s, joined.dump());
    s->version = version;
    bind(s, code, 2);
}

void Hub::resume(const std::shared_ptr<Session>& s, const json& m) {
    if (!m.contains("code") || !m["code"].is_string() || !m.contains("token") || !m["token"].is_string() ||
        m["code"].get<std::string>().size() > 32) {
        deliver(s, errorMessage("bad-field", "Resume takes the match's \"code\" and your \"token\".", "resume").dump());
        return;
    }
    // The right code and token (128 bits, which nobody guesses) always go through; wrong ones are
    // counted, and past the limit answered `rate-limited` whatever they are.
    const std::string code = normalisedCode(m["code"].get<std::string>());
    const auto r = store_.load(code);
    const std::string token = m["token"].get<std::string>();
    int player = 0;
    if (r)
        for (int i = 0; i < 2; ++i)
            if (sameToken(token, r->seats[i].token)) player = i + 1;
    if (!player) {
        if (joinsRateLimited(s->address)) {
            deliver(s, errorMessage("rate-limited", "Too many wrong codes or tokens: wait a minute.", "resume").dump());
            return;
        }
        failedJoin(s->address);
        deliver(
            s, r ? errorMessage("bad-token", "That token does not belong to this match.", "resume").dump()
                 : errorMessage("unknown-code", "There is no match with the code " + code.substr(0, 12) + ".", "resume")
                       .dump());
        return;
    }
    if (!s->code.empty() && (s->code != code || s->player != player)) {
        deliver(s, errorMessage("in-match", "This connection already plays another match.", "resume").dump());
        return;
    }
    const int version = m["v"].get<int>();
    if (!playableIn(version, *r)) {
        deliver(s, wrongGame(*r, "resume").dump());
        return;
    }
    s->version = version;
    if (s->code.empty())
        bind(s, code, player);
    else if (const auto again = store_.load(code))
        deliver(s, stateMessage(*again, player, "resumed", version).dump());
    // The darts thrown since the phone last heard, each as it was told at the time.
    if (m.contains("since") && m["since"].is_number_unsigned()) {
        if (const auto now_ = store_.load(code)) {
            for (size_t i = m["since"].get<size_t>(); i < now_->darts.size(); ++i)
                deliver(s, dartMessage(*now_, i, player, version).dump());
            s->told = now_->darts.size();
        }
    }
}

void Hub::bind(const std::shared_ptr<Session>& s, const std::string& code, int player) {
    s->code = code;
    s->player = player;
    watch(s, code);
    bool changed = false;
    const auto r = store_.update(
        code,
        [&](MatchRecord& rec) {
            ++rec.seats[player - 1].connections;
            ++rec.seats[player - 1].processes[store_.process()];
            rec.seats[player - 1].awaySince = 0;
            return true;
        },
        "state:presence", changed);
    s->seatedAt = Clock::now();
    if (r) {
        if (r->full()) readyAt(*r);
        tell(*r, "state:presence");
        s->told = r->darts.size();  // the state it has just been sent holds them all
    }
}

void Hub::unbind(const std::shared_ptr<Session>& s) {
    const std::string code = s->code;
    const int player = s->player;
    s->code.clear();
    s->player = 0;
    s->told = s->toldSent = 0;
    const auto it = watchers_.find(code);
    if (it == watchers_.end() || !it->second.erase(s)) return;
    unwatchIfNobody(code);
    bool changed = false;
    store_.update(
        code,
        [&](MatchRecord& rec) {
            Seat& seat = rec.seats[player - 1];
            seat.connections = std::max(0, seat.connections - 1);
            const auto held = seat.processes.find(store_.process());
            if (held != seat.processes.end() && --held->second <= 0) seat.processes.erase(held);
            if (seat.connections == 0) seat.awaySince = now();
            return true;
        },
        "state:presence", changed);
}

void Hub::catchUp(const std::shared_ptr<Session>& s, const MatchRecord& r, size_t upTo) {
    for (size_t i = s->told; i < std::min(upTo, r.darts.size()); ++i)
        deliver(s, dartMessage(r, i, s->player, s->version).dump());
    s->told = std::max(s->told, std::min(upTo, r.darts.size()));
}

void Hub::gone(const std::string& code, const std::string& why) {
    const auto it = watchers_.find(code);
    if (it == watchers_.end()) return;
    const std::set<std::shared_ptr<Session>> watching = std::move(it->second);
    watchers_.erase(it);
    ready_.erase(code);
    store_.unwatch(code);
    for (const auto& s : watching) {
        deliver(s, errorMessage("expired", why).dump());
        s->code.clear();
        s->player = 0;
    }
}

void Hub::watch(const std::shared_ptr<Session>& s, const std::string& code) {
    std::set<std::shared_ptr<Session>>& watching = watchers_[code];
    watching.insert(s);
    if (watching.size() == 1) store_.watch(code);
}

void Hub::unwatchIfNobody(const std::string& code) {
    const auto it = watchers_.find(code);
    if (it == watchers_.end() || !it->second.empty()) return;
    watchers_.erase(it);
    store_.unwatch(code);
}

void Hub::handleClose(const std::shared_ptr<Session>& s) {
    if (s->code.empty()) return;
    const std::string code = s->code;
    const int player = s->player;
    auto it = watchers_.find(code);
    if (it != watchers_.end()) {
        it->second.erase(s);
        unwatchIfNobody(code);
    }
    try {
        bool changed = false;
        const auto r = store_.update(
            code,
            [&](MatchRecord& rec) {
                Seat& seat = rec.seats[player - 1];
                seat.connections = std::max(0, seat.connections - 1);
                const auto held = seat.processes.find(store_.process());
                if (held != seat.processes.end() && --held->second <= 0) seat.processes.erase(held);
                if (seat.connections == 0) seat.awaySince = now();
                return true;
            },
            "state:presence", changed);
        if (r) tell(*r, "state:presence");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darts_server: %s\n", e.what());
    }
}

void Hub::throwDart(const std::shared_ptr<Session>& s, const json& m) {
    auto fail = [&](const std::string& code, const std::string& text, bool withState = false) {
        json e = errorMessage(code, text, "throw");
        if (m.contains("seq") && m["seq"].is_number_integer()) e["seq"] = m["seq"];
        if (withState && !s->code.empty())
            if (const auto r = store_.load(s->code)) e["state"] = matchState(*r, s->player, s->version);
        deliver(s, e.dump());
    };
    if (s->code.empty()) return fail("not-in-match", "Create, join or resume a match first.");
    if (!m.contains("seq") || !m["seq"].is_number_integer() || !m.contains("aim") || !isNumberPair(m["aim"]) ||
        !m.contains("gauges") || !isNumberPair(m["gauges"]))
        return fail("bad-field", "A throw has \"seq\" (a whole number), \"aim\" [x, y] and \"gauges\" [h, v].");
    const int version = m["v"].get<int>();
    // From version 3 a throw says how long each gauge swept, so that the server can judge its
    // stops by its own clock; a phone of before, which cannot say, is told to update (unless the
    // server is told to trust the gauges: a machine of one's own, for tests and benchmarks).
    if (version < 3 && o_.judgeThrows)
        return fail("bad-version",
                    "A throw says how long its gauges swept from version 3 of the protocol: reload the page.");
    const bool timed = m.contains("times");
    if (version >= 3 && (o_.judgeThrows || timed) && (!timed || !isNumberPair(m["times"])))
        return fail("bad-field", "A throw has \"times\" [h, v]: the milliseconds each gauge swept before it stopped.");
    const int64_t seq = m["seq"].get<int64_t>();
    Throw t{m["aim"][0].get<double>(), m["aim"][1].get<double>(), m["gauges"][0].get<double>(),
            m["gauges"][1].get<double>()};
    std::string why;
    const std::optional<Scored> sentScore = referee_.score(t, why);
    if (!sentScore) return fail("out-of-range", "That throw cannot be made: " + why + ".");
    const ThrowTimes times =
        timed ? ThrowTimes{m["times"][0].get<double>(), m["times"][1].get<double>()} : ThrowTimes{};
    // When the dart became the player's to throw: as this process saw it, or (a match it has not
    // watched since then) when this connection was seated.
    const auto ready = ready_.find(s->code);

    std::string refusal, text, corrected;
    bool changed = false;
    const auto r = store_.update(
        s->code,
        [&](MatchRecord& rec) {
            corrected.clear();
            const MatchView v = replay(rec);
            const int64_t next = static_cast<int64_t>(rec.darts.size()) + 1;
            if (v.over) {
                refusal = "match-over", text = "The match is over.";
            } else if (!rec.full()) {
                refusal = "waiting-for-opponent", text = "Nobody has joined the match yet.";
            } else if (seq < next) {
                refusal = "replayed", text = "Dart " + std::to_string(seq) + " has already been thrown.";
            } else if (seq > next) {
                refusal = "bad-sequence", text = "The next dart is number " + std::to_string(next) + ".";
            } else if (v.turn != s->player) {
                refusal = "not-your-turn", text = "It is " + rec.seats[v.turn - 1].name + "'s turn.";
            } else {
                Throw judged = t;
                std::optional<Scored> scored = sentScore;
                if (o_.judgeThrows) {
                    ThrowClock clock = s->roundTrips();
                    const Clock::time_point since = ready != ready_.end() && ready->second.first == rec.darts.size()
                                                        ? ready->second.second
                                                        : s->seatedAt;
                    clock.sinceAvailableMs = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
                    JudgeRules rules;
                    rules.quickestTapMs = o_.quickestTapMs;
                    rules.slackMs = o_.throwSlackMs;
                    const Judgement j = judgeThrow(t.horizontal, t.vertical, times, clock, sweepInPlay, rules);
                    if (j.verdict == Judgement::Verdict::TooSoon) {
                        refusal = "too-soon", text = "That dart came " + j.why + ".";
                        return false;
                    }
                    if (j.verdict == Judgement::Verdict::Corrected) {
                        // Taken where the gauges were at the times the server's clock allows.
                        judged.horizontal = j.horizontal, judged.vertical = j.vertical;
                        std::string ignored;
                        scored = referee_.score(judged, ignored);
                        if (!scored) {
                            refusal = "out-of-range", text = "That throw cannot be made.";
                            return false;
                        }
                        corrected = j.why;
                    }
                }
                rec.darts.push_back({s->player, judged.aimX, judged.aimY, judged.horizontal, judged.vertical,
                                     scored->landingX, scored->landingY, scored->score, scored->multiplier});
                rec.updated = now();
                if (replay(rec).over) rec.finished = rec.updated;  // won, or drawn at the leg's dart limit
                return true;
            }
            return false;
        },
        "dart:" + std::to_string(seq), changed);
    if (!r) return fail("unknown-code", "The match is gone.");
    if (!changed) {
        if (refusal == "replayed" && seq >= 1 && static_cast<size_t>(seq) <= r->darts.size()) {
            // The dart was applied before: the phone hears how it came out, as it would have.
            json e = errorMessage(refusal, text, "throw");
            e["seq"] = seq;
            e["dart"] = dartMessage(*r, static_cast<size_t>(seq) - 1, s->player, s->version);
            e["state"] = matchState(*r, s->player, s->version);
            deliver(s, e.dump());
            return;
        }
        return fail(refusal, text, true);
    }
    readyAt(*r);
    if (!corrected.empty()) {
        // The thrower hears why before the dart itself.
        json e = errorMessage("corrected",
                              "The server took your dart where its clock had the gauges: " + corrected + ".", "throw");
        e["seq"] = seq;
        e["state"] = matchState(*r, s->player, s->version);
        deliver(s, e.dump());
    }
    tell(*r, "dart:" + std::to_string(seq));
}

void Hub::claim(const std::shared_ptr<Session>& s) {
    if (s->code.empty()) {
        deliver(s, errorMessage("not-in-match", "Create, join or resume a match first.", "claim").dump());
        return;
    }
    std::string text;
    bool changed = false;
    const int player = s->player;
    const auto r = store_.update(
        s->code,
        [&](MatchRecord& rec) {
            const Seat& other = rec.seats[2 - player];
            const int64_t away = other.connections > 0 ? 0 : now() - other.awaySince;
            if (replay(rec).over)
                text = "The match is over.";
            else if (!rec.full())
                text = "Nobody has joined the match yet.";
            else if (other.connections > 0 || away < o_.claimAfterSeconds)
                text = other.name + " may still come back: the match can be claimed after " +
                       std::to_string(o_.claimAfterSeconds) + " s away.";
            else {
                rec.claimedBy = player;
                rec.updated = rec.finished = now();
                return true;
            }
            return false;
        },
        "state:claimed", changed);
    if (!r) return;
    if (!changed) {
        deliver(s, errorMessage("cannot-claim", text, "claim").dump());
        return;
    }
    tell(*r, "state:claimed");
}

void Hub::sweep() {
    try {
        store_.keepAlive(o_.presenceSeconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darts_server: %s\n", e.what());
        return;
    }
    std::vector<std::string> codes;
    for (const auto& watched : watchers_) codes.push_back(watched.first);
    std::map<std::string, bool> aliveNow;
    for (const std::string& code : codes) {
        try {
            const auto r = store_.load(code);
            if (!r) continue;
            if (const auto watching = watchers_.find(code); watching != watchers_.end())
                for (const auto& s : watching->second)
                    if (s->told < r->darts.size()) catchUp(s, *r, r->darts.size());
            std::set<std::string> dead;
            for (const Seat& seat : r->seats)
                for (const auto& held : seat.processes) {
                    // Each process is asked after once a sweep, however many matches it holds.
                    const auto known = aliveNow.find(held.first);
                    const bool alive =
                        known != aliveNow.end() ? known->second : (aliveNow[held.first] = store_.alive(held.first));
                    if (!alive) dead.insert(held.first);
                }
            if (dead.empty()) continue;
            bool changed = false;
            const auto after = store_.update(
                code,
                [&](MatchRecord& rec) {
                    bool any = false;
                    for (Seat& seat : rec.seats)
                        for (const std::string& process : dead) {
                            const auto held = seat.processes.find(process);
                            if (held == seat.processes.end()) continue;
                            seat.connections = std::max(0, seat.connections - held->second);
                            seat.processes.erase(held);
                            if (seat.connections == 0) seat.awaySince = now();
                            any = true;
                        }
                    return any;
                },
                "state:presence", changed);
            if (after && changed) tell(*after, "state:presence");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "darts_server: %s\n", e.what());
        }
    }
}

void Hub::housekeep() {
    const int64_t t = now();
    const int64_t openBefore = t - o_.openExpirySeconds, finishedBefore = t - o_.keepFinishedSeconds;
    std::vector<std::string> codes;
    try {
        codes = store_.due(openBefore, finishedBefore);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darts_server: %s\n", e.what());
        return;
    }
    for (const std::string& code : codes) {
        try {
            const auto found = store_.load(code);
            if (!found) continue;
            const bool open = !found->full();
            const bool removed = store_.remove(
                code,
                [&](const MatchRecord& r) {
                    if (r.full() != !open) return false;  // joined meanwhile: looked at next time
                    const int64_t ended = open ? 0 : finishedAt(r);
                    return (open && r.created < openBefore) || (ended != 0 && ended < finishedBefore);
                },
                open ? "removed:open" : "removed:finished");
            if (removed)
                gone(code, open ? "Nobody joined this match in time: it is gone; make another."
                                : "This match ended a while ago and is no longer kept.");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "darts_server: %s\n", e.what());
        }
    }
    if (!codes.empty()) flushSoon();
}

void Hub::tell(const MatchRecord& r, const std::string& notice) {
    const auto it = watchers_.find(r.code);
    if (it == watchers_.end()) return;
    if (r.full()) readyAt(r);  // a change another process made: its next dart is up from now here
    const bool dart = notice.rfind("dart:", 0) == 0;
    size_t index = 0;
    if (dart) {
        index = static_cast<size_t>(std::stoll(notice.substr(5))) - 1;
        if (index >= r.darts.size()) return;
    }
    const std::string reason = dart ? "" : notice.substr(notice.find(':') + 1);
    // Each seat's message, in each version of the protocol its phones speak.
    std::map<std::pair<int, int>, std::string> texts;
    for (const auto& s : it->second) {
        if (dart) {
            if (s->told > index) continue;  // already heard of it (a state after it, or a catch-up)
            // Darts it missed first (a notice lost while Redis was away), in order.
            if (s->told < index) catchUp(s, r, index);
            s->told = index + 1;
        }
        std::string& text = texts[{s->player, s->version}];
        if (text.empty())
            text =
                (dart ? dartMessage(r, index, s->player, s->version) : stateMessage(r, s->player, reason, s->version))
                    .dump();
        deliver(s, text);
    }
}

void Hub::deliver(const std::shared_ptr<Session>& s, std::string text) {
    flushSoon();
    std::optional<Request> answers;
    if (const auto it = current_.find(s.get()); it != current_.end()) answers = it->second;
    outbox_.push_back({s, std::move(text), std::move(answers)});
}

void Hub::flushSoon() {
    if (flushPosted_) return;
    flushPosted_ = true;
    post([this] { flushAndSend(); });
}

void Hub::flushAndSend() {
    flushPosted_ = false;
    try {
        store_.flush();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darts_server: %s\n", e.what());
        flushFailed();
        return;
    }
    auto out = std::move(outbox_);
    outbox_.clear();
    changed_.clear();
    for (Outgoing& o : out) {
        o.session->toldSent = o.session->told;
        o.session->send(std::move(o.text));
    }
}

void Hub::flushFailed() {
    store_.discard();
    auto out = std::move(outbox_);
    outbox_.clear();
    const auto changed = std::move(changed_);
    changed_.clear();
    // Connections seated by a change that was not kept are not seated.
    for (const Request& r : changed)
        if (r.bound) try {
                unbind(r.session);
            } catch (const std::exception& e) {
                std::fprintf(stderr, "darts_server: %s\n", e.what());
            }
    std::set<std::pair<Session*, std::string>> answered;
    auto unavailable = [&](const Request& r) {
        if (!answered.insert({r.session.get(), r.type}).second) return;
        json e = errorMessage("unavailable", "The server cannot keep matches just now; try again soon.", r.type);
        if (!r.seq.is_null()) e["seq"] = r.seq;
        r.session->send(e.dump());
    };
    for (Outgoing& o : out) {
        // What tells of no match (a pong, an error without a state) goes out as it is.
        const json m = json::parse(o.text, nullptr, false);
        const bool plain =
            m.is_object() && (m.value("type", "") == "pong" ||
                              (m.value("type", "") == "error" && !m.contains("state") && !m.contains("dart")));
        if (plain)
            o.session->send(std::move(o.text));
        else if (o.answers)
            unavailable(*o.answers);
        o.session->told = o.session->toldSent;
    }
    for (const Request& r : changed) unavailable(r);
}

void Hub::onNotice(const std::string& code, const std::string& notice) {
    if (!watchers_.count(code)) return;
    Fiber::spawn([this, code, notice] { tellOf(code, notice); });
}

void Hub::tellOf(const std::string& code, const std::string& notice) {
    if (!watchers_.count(code)) return;
    if (notice.rfind("removed:", 0) == 0) {
        gone(code, notice == "removed:open" ? "Nobody joined this match in time: it is gone; make another."
                                            : "This match ended a while ago and is no longer kept.");
        return;
    }
    try {
        if (const auto r = store_.load(code)) tell(*r, notice);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darts_server: %s\n", e.what());
    }
}

// ---- Listening ----

MatchServer::MatchServer(ServerOptions options) : options_(std::move(options)) {}
MatchServer::~MatchServer() = default;

namespace {

// Takes connections one after another. Out of file descriptors (or memory) a connection waiting
// to be taken makes every try fail at once, so instead of trying again at once (a core spent
// doing nothing, and the connections already open left waiting) it pauses, longer each time up
// to half a second, and tries again when the pause is over.
class Acceptor {
public:
    Acceptor(net::io_context& io, tcp::acceptor& acceptor, Hub& hub, const ServerOptions& o)
        : acceptor_(acceptor), pause_(io), hub_(hub), o_(o) {}

    void next() {
        acceptor_.async_accept([this](beast::error_code ec, tcp::socket socket) {
            if (!ec) {
                if (backoff_.count()) std::fprintf(stderr, "darts_server: taking connections again\n");
                backoff_ = std::chrono::milliseconds(0);
                std::make_shared<Session>(std::move(socket), hub_, o_)->start();
                next();
                return;
            }
            if (ec == net::error::operation_aborted) return;
            if (ec == boost::system::errc::too_many_files_open ||
                ec == boost::system::errc::too_many_files_open_in_system ||
                ec == boost::system::errc::no_buffer_space || ec == boost::system::errc::not_enough_memory) {
                if (!backoff_.count())
                    std::fprintf(stderr, "darts_server: cannot take a connection (%s): trying again more slowly\n",
                                 ec.message().c_str());
                backoff_ = std::clamp(backoff_ * 2, std::chrono::milliseconds(10), std::chrono::milliseconds(500));
                pause_.expires_after(backoff_);
                pause_.async_wait([this](beast::error_code e) {
                    if (!e) next();
                });
                return;
            }
            next();  // a connection that went before it was taken
        });
    }

private:
    tcp::acceptor& acceptor_;
    net::steady_timer pause_;
    Hub& hub_;
    const ServerOptions& o_;
    std::chrono::milliseconds backoff_{0};
};

}  // namespace

void MatchServer::run() {
    referee_ = std::make_unique<Referee>(options_.scene);
    sweepInPlay = referee_->sweep();
    Fiber::setPost([this](std::function<void()> f) { net::post(io_, std::move(f)); });
    if (!options_.redisUrl.empty())
        store_ = makeRedisStore(options_.redisUrl, io_);
    else
        store_ = makeFileStore(options_.stateDir);
    Store* store = store_.get();
    hub_ = std::make_unique<Hub>(options_, *store_, *referee_);
    hub_->post = [this](std::function<void()> f) { net::post(io_, std::move(f)); };
    store->onNotice([this](const std::string& code, const std::string& notice) { hub_->onNotice(code, notice); });

    tcp::acceptor acceptor(io_);
    const tcp::endpoint endpoint(net::ip::make_address(options_.address), options_.port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(net::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(net::socket_base::max_listen_connections);
    std::printf("listening on %s:%u (%zu matches kept)\n", options_.address.c_str(),
                static_cast<unsigned>(acceptor.local_endpoint().port()), store->size());
    std::fflush(stdout);
    Acceptor taking(io_, acceptor, *hub_, options_);
    taking.next();

    // Now and then: this process is alive, and the connections of dead ones are let go.
    net::steady_timer presence(io_);
    bool sweeping = false;
    std::function<void()> sweepLater = [&] {
        presence.expires_after(std::chrono::milliseconds(options_.presenceSeconds * 1000 / 3));
        presence.async_wait([&](beast::error_code ec) {
            if (ec) return;
            // One sweep at a time, however long Redis takes over one.
            if (!sweeping)
                Fiber::spawn([&] {
                    sweeping = true;
                    hub_->sweep();
                    sweeping = false;
                });
            sweepLater();
        });
    };
    Fiber::spawn([this] { hub_->sweep(); });
    sweepLater();

    // Now and then: open matches nobody joined, and finished ones, are let go after their while.
    const int64_t shortest = std::min(options_.openExpirySeconds, options_.keepFinishedSeconds);
    const auto housekeeping = std::chrono::milliseconds(std::clamp<int64_t>(shortest * 250, 500, 60000));
    net::steady_timer housekeeper(io_);
    bool busyHousekeeping = false;
    std::function<void()> housekeepLater = [&] {
        housekeeper.expires_after(housekeeping);
        housekeeper.async_wait([&](beast::error_code ec) {
            if (ec) return;
            if (!busyHousekeeping)
                Fiber::spawn([&] {
                    busyHousekeeping = true;
                    hub_->housekeep();
                    busyHousekeeping = false;
                });
            housekeepLater();
        });
    };
    Fiber::spawn([this] { hub_->housekeep(); });
    housekeepLater();

    net::signal_set signals(io_, SIGINT, SIGTERM);
    signals.async_wait([this](beast::error_code, int) { io_.stop(); });
    io_.run();
    store_->close();
}

}  // namespace server
