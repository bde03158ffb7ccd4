// A person on a slow, uneven link keeps exactly the darts they threw: two games, each with its
// own headless driver, play the same darts through the match server as it runs by default
// (every throw judged by its clock), once straight to it and once through a proxy that holds
// every piece of the connection 150 ms +- 50 ms each way.
#include "ServerHarness.h"

#include "app/NativeSocket.h"
#include "app/OnlineSession.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

namespace {

using testing_support::TestGame;
using Clock = std::chrono::steady_clock;

// A TCP proxy on a loopback port to `upstream`: every piece read from either side is sent on
// 100 to 200 ms later (drawn evenly), in the order it came.
class DelayingProxy {
public:
    DelayingProxy(uint16_t upstream, unsigned seed) : upstream_(upstream), random_(seed) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener_, 16) != 0)
            throw std::runtime_error("the proxy cannot listen");
        socklen_t n = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin_port);
        threads_.emplace_back([this] { acceptLoop(); });
    }
    ~DelayingProxy() {
        stop_ = true;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const int s : sockets_) ::shutdown(s, SHUT_RDWR);
        }
        for (std::thread& t : threads_) t.join();
        for (const int s : sockets_) ::close(s);
        ::close(listener_);
    }
    uint16_t port() const { return port_; }

private:
    struct Piece {
        Clock::time_point due;
        std::string bytes;  // empty: the sender closed its side
    };
    struct Pipe {
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<Piece> pieces;
        Clock::time_point lastDue;
    };

    Clock::duration delay() {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::chrono::duration_cast<Clock::duration>(
            std::chrono::duration<double, std::milli>(std::uniform_real_distribution<double>(100, 200)(random_)));
    }

    void acceptLoop() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(upstream_);
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            for (const int s : {client, server}) {
                const int one = 1;
                ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            }
            std::lock_guard<std::mutex> lock(mutex_);
            sockets_.push_back(client);
            sockets_.push_back(server);
            for (const auto& [from, to] : {std::pair{client, server}, std::pair{server, client}}) {
                auto pipe = std::make_shared<Pipe>();
                threads_.emplace_back([this, pipe, from = from] { readInto(*pipe, from); });
                threads_.emplace_back([this, pipe, to = to] { writeFrom(*pipe, to); });
            }
        }
    }

    void readInto(Pipe& pipe, int from) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::recv(from, buffer, sizeof buffer, 0);
            const Clock::duration held = delay();
            std::lock_guard<std::mutex> lock(pipe.mutex);
            // In order: a piece never overtakes the one before it.
            pipe.lastDue = std::max(pipe.lastDue, Clock::now() + held);
            pipe.pieces.push_back({pipe.lastDue, n > 0 ? std::string(buffer, size_t(n)) : std::string()});
            pipe.ready.notify_one();
            if (n <= 0) return;
        }
    }

    void writeFrom(Pipe& pipe, int to) {
        for (;;) {
            Piece piece;
            {
                std::unique_lock<std::mutex> lock(pipe.mutex);
                pipe.ready.wait(lock, [&] { return !pipe.pieces.empty(); });
                piece = std::move(pipe.pieces.front());
                pipe.pieces.pop_front();
            }
            std::this_thread::sleep_until(piece.due);
            if (piece.bytes.empty()) {
                ::shutdown(to, SHUT_WR);
                return;
            }
            for (size_t sent = 0; sent < piece.bytes.size();) {
                const ssize_t n = ::send(to, piece.bytes.data() + sent, piece.bytes.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) return;
                sent += size_t(n);
            }
        }
    }

    uint16_t upstream_, port_ = 0;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::mt19937 random_;
    std::vector<int> sockets_;
    std::vector<std::thread> threads_;
};

struct Dart {
    int player = 0;
    double horizontal = 0, vertical = 0, landingX = 0, landingY = 0;
    int score = 0;
    bool operator==(const Dart& o) const {
        // Who threw is drawn for each match; the darts in their order are what must agree.
        return horizontal == o.horizontal && vertical == o.vertical && landingX == o.landingX &&
               landingY == o.landingY && score == o.score;
    }
};

std::ostream& operator<<(std::ostream& out, const Dart& d) {
    return out << "{player " << d.player << ", gauges " << d.horizontal << " " << d.vertical << ", landing "
               << d.landingX << " " << d.landingY << ", score " << d.score << "}";
}

// Runs frames of both games until `done` holds, at most 30 s.
bool pumpUntil(TestGame& a, TestGame& b, const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (Clock::now() > end) return false;
        a.driver().frames(1);
        b.driver().frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A person's dart: the aiming tap on the area, then each gauge let sweep for at least 300 ms (a
// person takes that long to see it and tap again) and stopped in the frame nearest the value
// the person's timing gives. Returns the stops as the phone let go of them.
std::pair<double, double> personThrows(TestGame& t, const std::string& area, double h, double v) {
    app::HeadlessDriver& d = t.driver();
    game::MatchController& mc = t.mc();
    t.runtime().makeCurrent();
    bot::ScriptedPlayer aimer(t.game(), d);
    const engine::Vector3 at = aimer.aimPoint(area);
    d.tap(at.x, at.y);
    EXPECT_EQ(mc.state(), game::GameState::HorizontalGauge);
    std::pair<double, double> stops;
    auto stop = [&](const float& value, float speed, double target) {
        const double step = double(speed) * t.runtime().deltaTime();
        d.press(0, 0);
        for (int frame = 0; frame < 600; ++frame) {
            if (frame >= 18 && std::fabs(double(value) - target) <= step / 2 + 1e-6) break;
            d.frames(1);
        }
        const double stoppedAt = value;
        d.release(0, 0);
        d.frames(1);
        return stoppedAt;
    };
    stops.first = stop(mc.throwing().horizontalAim, mc.throwing().horizontalGaugeSpeed, h);
    EXPECT_EQ(mc.state(), game::GameState::VerticalGauge);
    stops.second = stop(mc.throwing().verticalAim, mc.throwing().verticalGaugeSpeed, v);
    return stops;
}

struct Played {
    std::vector<Dart> darts;                       // as the server kept them
    std::vector<std::pair<double, double>> stops;  // as the phones let go of them
    std::vector<std::string> messages;             // what each phone was told besides
};

// Both phones, through `port` (the server's or the proxy's), play the same nine darts.
Played playNineDarts(uint16_t serverPort, uint16_t port) {
    const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/match";
    TestGame a, b;
    a.driver().onlineHost(url, 501, 1);
    a.driver().onlineWait("seated", 20);
    b.driver().onlineJoin(url, a.driver().online()->status().code);
    EXPECT_TRUE(pumpUntil(a, b, [&] {
        return a.driver().online()->status().phase == app::OnlineStatus::Phase::Playing &&
               b.driver().online()->status().phase == app::OnlineStatus::Phase::Playing;
    }));
    // Each dart's stops: off the centre by the thrower's timing, tens of ms of sweep either way.
    const double offsets[9][2] = {{0.021, -0.017}, {-0.012, 0.030}, {0.034, 0.008},  {-0.027, -0.022}, {0.009, 0.018},
                                  {-0.031, 0.026}, {0.015, -0.035}, {-0.006, 0.012}, {0.025, -0.009}};
    Played played;
    for (int dart = 0; dart < 9; ++dart) {
        EXPECT_TRUE(pumpUntil(
            a, b,
            [&] { return a.mc().state() == game::GameState::Aiming && b.mc().state() == game::GameState::Aiming; }))
            << "dart " << dart;
        const int up = a.mc().standing().currentPlayer;
        TestGame& thrower = a.driver().online()->status().you == up ? a : b;
        played.stops.push_back(
            personThrows(thrower, dart % 2 ? "T19" : "T20", 0.25 + offsets[dart][0], 0.25 + offsets[dart][1]));
        EXPECT_TRUE(pumpUntil(a, b,
                              [&] {
                                  for (TestGame* t : {&a, &b}) {
                                      const app::OnlineSession& s = *t->driver().online();
                                      if (s.status().darts < dart + 1 || s.busy() ||
                                          t->mc().state() == game::GameState::Flight ||
                                          t->mc().state() == game::GameState::Falling)
                                          return false;
                                  }
                                  return true;
                              }))
            << "dart " << dart;
    }
    for (TestGame* t : {&a, &b}) played.messages.push_back(t->driver().online()->status().message);
    // The darts as the server kept them: the host's seat taken again, straight to the server,
    // with every dart since the first.
    const app::OnlineStatus& host = a.driver().online()->status();
    server_tests::Client reader(serverPort);
    reader.send({{"v", 3}, {"type", "resume"}, {"code", host.code}, {"token", host.token}, {"since", 0}});
    reader.waitFor("state");
    for (int i = 0; i < 9; ++i) {
        const server_tests::json m = reader.waitFor("dart");
        played.darts.push_back({m["player"].get<int>(), m["gauges"][0].get<double>(), m["gauges"][1].get<double>(),
                                m["landing"][0].get<double>(), m["landing"][1].get<double>(), m["score"].get<int>()});
    }
    return played;
}

class HonestLinkTest : public ::testing::Test {
protected:
    void SetUp() override { app::driverOnlineTransport() = app::makeNativeSocket; }
    void TearDown() override { app::driverOnlineTransport() = nullptr; }
};

TEST_F(HonestLinkTest, APersonOnALinkOf150msAnd50msOfJitterKeepsTheDartsTheyThrew) {
    const std::filesystem::path dir = std::filesystem::path(DARTS_TEST_SCRATCH) / "honest-link";
    std::filesystem::remove_all(dir);
    server_tests::Launch judged;
    judged.judged = true;
    server_tests::ServerProcess server(dir, {}, judged);

    const Played direct = playNineDarts(server.port(), server.port());
    DelayingProxy proxy(server.port(), 29);
    const Played delayed = playNineDarts(server.port(), proxy.port());

    ASSERT_EQ(direct.darts.size(), 9u);
    ASSERT_EQ(delayed.darts.size(), 9u);
    for (size_t i = 0; i < 9; ++i)
        std::printf("dart %zu: direct %s | delayed %s\n", i + 1, testing::PrintToString(direct.darts[i]).c_str(),
                    testing::PrintToString(delayed.darts[i]).c_str());
    for (size_t i = 0; i < 9; ++i) {
        // What the server kept is what the phone let go of, through either link...
        EXPECT_EQ(direct.darts[i].horizontal, direct.stops[i].first) << "dart " << i + 1;
        EXPECT_EQ(direct.darts[i].vertical, direct.stops[i].second) << "dart " << i + 1;
        EXPECT_EQ(delayed.darts[i].horizontal, delayed.stops[i].first) << "dart " << i + 1;
        EXPECT_EQ(delayed.darts[i].vertical, delayed.stops[i].second) << "dart " << i + 1;
        // ...and the same darts, landings and scores both ways.
        EXPECT_EQ(delayed.darts[i], direct.darts[i]) << "dart " << i + 1;
        // Stops a person makes: off the centre by tens of milliseconds of sweep.
        EXPECT_GT(std::fabs(direct.darts[i].horizontal - 0.25) + std::fabs(direct.darts[i].vertical - 0.25), 0.01);
    }
    // Nobody was told a dart was moved.
    for (const Played* p : {&direct, &delayed})
        for (const std::string& message : p->messages) EXPECT_EQ(message, "") << message;
}

}  // namespace
