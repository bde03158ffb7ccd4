// The game's online client while the match server's store is away: Redis killed under a real
// server with two headless games playing; the dart thrown meanwhile is sent again once Redis is
// back, the phone says so while it waits, and both phones end up with the same match.
#include "ServerHarness.h"

#include "app/NativeSocket.h"
#include "app/OnlineSession.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace {

using testing_support::TestGame;

bool pumpUntil(TestGame& a, TestGame& b, const std::function<bool()>& done, int seconds = 20) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        a.driver().frames(1);
        b.driver().frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class StoreAwayTest : public ::testing::Test {
protected:
    void SetUp() override { app::driverOnlineTransport() = app::makeNativeSocket; }
    void TearDown() override { app::driverOnlineTransport() = nullptr; }
};

TEST_F(StoreAwayTest, ADartThrownWhileRedisIsAwayIsSentAgainWhenItIsBackAndThePhoneSaysSo) {
    const std::filesystem::path dir = std::filesystem::path(DARTS_TEST_SCRATCH) / "store-away";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "redis");
    server_tests::RedisProcess redis(dir / "redis");
    server_tests::ServerProcess server(dir, {"--redis", redis.url()});
    const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/match";

    TestGame a, b;
    a.driver().onlineHost(url, 501, 1);
    a.driver().onlineWait("seated", 10);
    b.driver().onlineJoin(url, a.driver().online()->status().code);
    ASSERT_TRUE(pumpUntil(a, b, [&] {
        return a.driver().online()->status().phase == app::OnlineStatus::Phase::Playing &&
               b.driver().online()->status().phase == app::OnlineStatus::Phase::Playing &&
               a.mc().state() == game::GameState::Aiming && b.mc().state() == game::GameState::Aiming;
    }));
    const int up = a.mc().standing().currentPlayer;
    TestGame& thrower = a.driver().online()->status().you == up ? a : b;
    TestGame& other = &thrower == &a ? b : a;
    auto settled = [&](TestGame& t, int darts) {
        const app::OnlineSession& s = *t.driver().online();
        return s.status().darts >= darts && !s.busy() && t.mc().state() != game::GameState::Flight &&
               t.mc().state() != game::GameState::Falling;
    };

    thrower.runtime().makeCurrent();
    testing_support::exactThrow(thrower, "T20");
    ASSERT_TRUE(pumpUntil(a, b, [&] { return settled(a, 1) && settled(b, 1); }));

    redis.kill(SIGKILL);
    ASSERT_TRUE(pumpUntil(a, b, [&] { return thrower.mc().state() == game::GameState::Aiming; }));
    thrower.runtime().makeCurrent();
    testing_support::exactThrow(thrower, "T19");
    // The server cannot keep it: the phone holds the dart at the board and says it will send it
    // again.
    ASSERT_TRUE(pumpUntil(a, b, [&] {
        return thrower.driver().online()->status().message.find("again") != std::string::npos;
    })) << thrower.driver().online()->status().message;
    EXPECT_TRUE(thrower.mc().awaitingVerdict());
    EXPECT_EQ(other.driver().online()->status().darts, 1);

    redis.restart();
    ASSERT_TRUE(pumpUntil(
        a, b, [&] { return settled(a, 2) && settled(b, 2); }, 60))
        << thrower.driver().online()->status().message;
    // Kept, and said so; both phones count the same: 501 - 60 - 57.
    EXPECT_EQ(thrower.driver().online()->status().message, "");
    const int remaining = up == 1 ? a.mc().standing().playerOneRemaining : a.mc().standing().playerTwoRemaining;
    EXPECT_EQ(remaining, 384);
    EXPECT_EQ(b.mc().standing().playerOneRemaining, a.mc().standing().playerOneRemaining);
    EXPECT_EQ(b.mc().standing().playerTwoRemaining, a.mc().standing().playerTwoRemaining);
}

}  // namespace
