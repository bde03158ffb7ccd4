// online_load: bot phones against running match servers on this machine. Each match is two bots
// (the host on the first server, the guest on the last one named); once all are playing, every
// match throws a dart every INTERVAL milliseconds for SECONDS seconds (single 1s: the legs never
// end), and the time from a throw leaving its thrower to the dart reaching the other phone is
// measured. After 60 darts a match ends (as a leg or two would) and its two bots make a new one.
// Prints the matches, the darts a second, the median and 99th percentile of that
// time, and how many throws went unanswered.
//
//   online_load --port P [--port Q] [--matches N] [--interval MS] [--seconds S]
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

struct Options {
    std::vector<uint16_t> ports;
    int matches = 100;
    int intervalMs = 1000;
    int seconds = 20;
};

struct Stats {
    std::vector<double> latencies;  // ms
    int thrown = 0, errors = 0, ready = 0, failed = 0;
    bool measuring = false;
};

struct Match;

struct Bot : std::enable_shared_from_this<Bot> {
    Bot(net::io_context& io, Match& m, int place) : ws(io), match(m), seat(place) {}
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buffer;
    std::deque<std::string> out;
    Match& match;
    int seat;

    void connect(uint16_t port, std::function<void()> then);
    void send(std::string text) {
        out.push_back(std::move(text));
        if (out.size() == 1) writeNext();
    }
    void writeNext() {
        ws.async_write(net::buffer(out.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return;
            self->out.pop_front();
            if (!self->out.empty()) self->writeNext();
        });
    }
    void read();
    void onMessage(const json& m);
};

struct Match {
    net::io_context& io;
    Stats& stats;
    const Options& o;
    std::shared_ptr<Bot> bots[2];
    std::string code;
    int turn = 0, darts = 0;
    bool playing = false, inFlight = false, counted = false;
    Clock::time_point sentAt;
    int sentSeq = 0;
    net::steady_timer timer;
    std::mt19937 random;

    Match(net::io_context& i, Stats& s, const Options& opts, unsigned seed)
        : io(i), stats(s), o(opts), timer(i), random(seed) {}

    void start() {
        playing = inFlight = false;
        turn = darts = sentSeq = 0;
        for (auto& b : bots)
            if (b) {
                beast::error_code ec;
                beast::get_lowest_layer(b->ws).socket().close(ec);
            }
        bots[0] = std::make_shared<Bot>(io, *this, 1);
        bots[0]->connect(o.ports.front(),
                         [this] { bots[0]->send(R"({"v":1,"type":"create","start":501,"legs":1,"name":"BOT"})"); });
    }
    void joinGuest() {
        bots[1] = std::make_shared<Bot>(io, *this, 2);
        bots[1]->connect(o.ports.back(), [this] {
            bots[1]->send(json{{"v", 1}, {"type", "join"}, {"code", code}, {"name", "BOT"}}.dump());
        });
    }
    void schedule() {
        timer.expires_after(std::chrono::milliseconds(
            std::uniform_int_distribution<int>(o.intervalMs / 2, o.intervalMs * 3 / 2)(random)));
        timer.async_wait([this](beast::error_code ec) {
            if (ec) return;
            throwNext();
        });
    }
    void throwNext() {
        if (playing && darts >= 60) return start();  // this match is done: a new one
        if (!playing || inFlight || turn < 1) return schedule();
        inFlight = true;
        sentSeq = darts + 1;
        sentAt = Clock::now();
        if (stats.measuring) ++stats.thrown;
        // A single 1, a little off centre: 501 goes down a point a dart and then busts on 2.
        const double h = std::uniform_real_distribution<double>(0.24, 0.26)(random);
        bots[turn - 1]->send(
            json{{"v", 1}, {"type", "throw"}, {"seq", sentSeq}, {"aim", {-0.243, 0.747}}, {"gauges", {h, 0.25}}}
                .dump());
    }
};

void Bot::connect(uint16_t port, std::function<void()> then) {
    beast::get_lowest_layer(ws).async_connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port),
                                              [self = shared_from_this(), port, then](beast::error_code ec) {
                                                  if (ec) {
                                                      ++self->match.stats.failed;
                                                      return;
                                                  }
                                                  self->ws.async_handshake("127.0.0.1:" + std::to_string(port),
                                                                           "/match", [self, then](beast::error_code e) {
                                                                               if (e) {
                                                                                   ++self->match.stats.failed;
                                                                                   return;
                                                                               }
                                                                               self->ws.text(true);
                                                                               then();
                                                                               self->read();
                                                                           });
                                              });
}

void Bot::read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
        if (ec) return;
        const json m = json::parse(beast::buffers_to_string(self->buffer.data()), nullptr, false);
        self->buffer.consume(self->buffer.size());
        self->onMessage(m);
        self->read();
    });
}

void Bot::onMessage(const json& m) {
    Match& mt = match;
    const std::string type = m.value("type", "");
    if (type == "created") {
        mt.code = m.value("code", "");
        mt.joinGuest();
        return;
    }
    if (type == "error") {
        if (mt.stats.measuring) ++mt.stats.errors;
        if (m.value("request", "") == "throw" && m.value("seq", 0) == mt.sentSeq && mt.inFlight) {
            mt.inFlight = false;
            mt.schedule();
        }
        return;
    }
    if (!m.contains("state")) return;
    const json& s = m["state"];
    if (type == "state" && s.value("status", "") == "playing" && !mt.playing && seat == 2) {
        mt.playing = true;
        mt.turn = s.value("turn", 1);
        mt.darts = s.value("darts", 0);
        if (!mt.counted) ++mt.stats.ready;
        mt.counted = true;
        mt.schedule();
    }
    if (type == "dart") {
        const int seq = m.value("seq", 0);
        if (seq == mt.sentSeq && m.value("player", 0) != seat && mt.stats.measuring)
            mt.stats.latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - mt.sentAt).count());
        if (seq > mt.darts) {
            mt.darts = seq;
            mt.turn = s.value("turn", mt.turn);
        }
        if (m.value("player", 0) == seat && seq == mt.sentSeq && mt.inFlight) {
            mt.inFlight = false;
            mt.schedule();  // the next dart of the match
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i], v = argv[i + 1];
        if (a == "--port")
            o.ports.push_back(static_cast<uint16_t>(std::stoi(v)));
        else if (a == "--matches")
            o.matches = std::stoi(v);
        else if (a == "--interval")
            o.intervalMs = std::stoi(v);
        else if (a == "--seconds")
            o.seconds = std::stoi(v);
    }
    if (o.ports.empty()) {
        std::fprintf(stderr, "usage: online_load --port P [--port Q] [--matches N] [--interval MS] [--seconds S]\n");
        return 2;
    }
    net::io_context io;
    Stats stats;
    std::vector<std::unique_ptr<Match>> matches;
    for (int i = 0; i < o.matches; ++i) {
        matches.push_back(std::make_unique<Match>(io, stats, o, static_cast<unsigned>(i + 1)));
        matches.back()->start();
    }
    // Everyone seated (at most 60 s), then the measured run.
    const auto setupEnd = Clock::now() + std::chrono::seconds(60);
    while (stats.ready + stats.failed < o.matches && Clock::now() < setupEnd) io.run_for(std::chrono::milliseconds(50));
    stats.measuring = true;
    const auto begin = Clock::now();
    io.run_for(std::chrono::seconds(o.seconds));
    stats.measuring = false;
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();

    std::vector<double>& l = stats.latencies;
    std::sort(l.begin(), l.end());
    auto pct = [&](double p) {
        return l.empty() ? 0.0 : l[std::min(l.size() - 1, static_cast<size_t>(p * double(l.size())))];
    };
    std::printf(
        "matches %d (playing %d, failed connections %d)  darts/s %.0f  median %.2f ms  p99 %.2f ms  "
        "unanswered %d  errors %d\n",
        o.matches, stats.ready, stats.failed, double(l.size()) / elapsed, pct(0.5), pct(0.99),
        stats.thrown - static_cast<int>(l.size()), stats.errors);
    return 0;
}
