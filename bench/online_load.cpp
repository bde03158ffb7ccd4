// online_load: bot phones against running match servers on this machine. Each match is two bots:
// with one server both on it; with several, match i's host on server i and its guest on the
// next one (round the list), so that every dart crosses from one process to another. Once all
// are playing, every match throws a dart every INTERVAL milliseconds on average for SECONDS
// seconds (single 1s: the legs never end), and the time from a throw leaving its thrower to the
// dart reaching the other phone is measured. After 60 darts a match ends (as a leg or two would)
// and its two bots make a new one. Prints the matches, the darts a second, the median and 99th
// percentile of that time, how many throws went unanswered, and, given the processes' ids
// (--pid, the servers; --redis-pid), the processor time they spent per dart measured.
// The bots run on THREADS threads, so that the bots are not what is measured.
//
//   online_load --port P [--port Q ...] [--matches N] [--interval MS] [--seconds S] [--threads T]
//               [--pid PID ...] [--redis-pid PID]
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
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
    int threads = 4;
    std::vector<int> pids;
    int redisPid = 0;
};

struct Stats {
    std::vector<double> latencies;  // ms
    int thrown = 0, errors = 0, ready = 0, failed = 0;
    std::atomic<int>* readyAll = nullptr;  // over every thread
    const std::atomic<bool>* measuring = nullptr;
    bool measured() const { return measuring->load(std::memory_order_relaxed); }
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
    uint16_t hostPort = 0, guestPort = 0;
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
        bots[0]->connect(hostPort,
                         [this] { bots[0]->send(R"({"v":1,"type":"create","start":501,"legs":1,"name":"BOT"})"); });
    }
    void joinGuest() {
        bots[1] = std::make_shared<Bot>(io, *this, 2);
        bots[1]->connect(guestPort, [this] {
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
        if (stats.measured()) ++stats.thrown;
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
    // A bot of the match's last game (closed when the next began) may still have messages coming.
    if (mt.bots[seat - 1].get() != this) return;
    const std::string type = m.value("type", "");
    if (type == "created") {
        mt.code = m.value("code", "");
        mt.joinGuest();
        return;
    }
    if (type == "error") {
        if (mt.stats.measured()) {
            ++mt.stats.errors;
            if (mt.stats.errors <= 3) std::fprintf(stderr, "error: %s\n", m.dump().c_str());
        }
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
        if (!mt.counted) {
            ++mt.stats.ready;
            ++*mt.stats.readyAll;
        }
        mt.counted = true;
        mt.schedule();
    }
    if (type == "dart") {
        const int seq = m.value("seq", 0);
        if (seq == mt.sentSeq && m.value("player", 0) != seat && mt.stats.measured())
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

// Processor time a process has spent so far (user and system), in seconds.
double cpuSeconds(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / double(sysconf(_SC_CLK_TCK));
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
        else if (a == "--threads")
            o.threads = std::max(1, std::stoi(v));
        else if (a == "--pid")
            o.pids.push_back(std::stoi(v));
        else if (a == "--redis-pid")
            o.redisPid = std::stoi(v);
    }
    if (o.ports.empty()) {
        std::fprintf(stderr, "usage: online_load --port P [--port Q] [--matches N] [--interval MS] [--seconds S]\n");
        return 2;
    }
    // Each thread its own loop, bots and tallies.
    const int threads = std::min(o.threads, std::max(1, o.matches));
    std::vector<std::unique_ptr<net::io_context>> loops;
    std::vector<Stats> stats(static_cast<size_t>(threads));
    std::atomic<int> ready{0};
    std::atomic<bool> measuring{false}, stop{false};
    std::vector<std::vector<std::unique_ptr<Match>>> matches(static_cast<size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        loops.push_back(std::make_unique<net::io_context>());
        stats[size_t(t)].readyAll = &ready;
        stats[size_t(t)].measuring = &measuring;
    }
    for (int i = 0; i < o.matches; ++i) {
        const size_t t = size_t(i % threads);
        auto m = std::make_unique<Match>(*loops[t], stats[t], o, static_cast<unsigned>(i + 1));
        const size_t n = o.ports.size();
        m->hostPort = o.ports[size_t(i) % n];
        m->guestPort = o.ports[(size_t(i) + (n > 1 ? 1 : 0)) % n];
        matches[t].push_back(std::move(m));
    }
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back([&, t] {
            for (auto& m : matches[size_t(t)]) m->start();
            while (!stop) loops[size_t(t)]->run_for(std::chrono::milliseconds(50));
        });
    // Everyone seated (at most 60 s), then the measured run.
    const auto setupStart = Clock::now();
    const auto setupEnd = setupStart + std::chrono::seconds(60);
    auto failed = [&] {
        int f = 0;
        for (const Stats& s : stats) f += s.failed;  // read racily: only to stop waiting
        return f;
    };
    while (ready + failed() < o.matches && Clock::now() < setupEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const double setupSeconds = std::chrono::duration<double>(Clock::now() - setupStart).count();
    double cpuBefore = 0;
    for (const int pid : o.pids) cpuBefore += cpuSeconds(pid);
    const double redisBefore = o.redisPid ? cpuSeconds(o.redisPid) : 0;
    measuring = true;
    const auto begin = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(o.seconds));
    measuring = false;
    const double elapsed = std::chrono::duration<double>(Clock::now() - begin).count();
    double cpuAfter = 0;
    for (const int pid : o.pids) cpuAfter += cpuSeconds(pid);
    const double redisAfter = o.redisPid ? cpuSeconds(o.redisPid) : 0;
    stop = true;
    for (std::thread& t : running) t.join();

    Stats all;
    for (const Stats& s : stats) {
        all.latencies.insert(all.latencies.end(), s.latencies.begin(), s.latencies.end());
        all.thrown += s.thrown;
        all.errors += s.errors;
        all.ready += s.ready;
        all.failed += s.failed;
    }
    std::vector<double>& l = all.latencies;
    std::sort(l.begin(), l.end());
    auto pct = [&](double p) {
        return l.empty() ? 0.0 : l[std::min(l.size() - 1, static_cast<size_t>(p * double(l.size())))];
    };
    const double darts = double(l.size());
    std::printf(
        "matches %d (playing %d in %.0f s, failed connections %d)  darts/s %.0f  median %.2f ms  p99 %.2f ms  "
        "unanswered %d  errors %d",
        o.matches, all.ready, setupSeconds, all.failed, darts / elapsed, pct(0.5), pct(0.99),
        all.thrown - static_cast<int>(l.size()), all.errors);
    if (!o.pids.empty() && darts > 0) std::printf("  server CPU %.0f us/dart", (cpuAfter - cpuBefore) * 1e6 / darts);
    if (o.redisPid && darts > 0) std::printf("  Redis CPU %.0f us/dart", (redisAfter - redisBefore) * 1e6 / darts);
    std::printf("\n");
    return 0;
}
