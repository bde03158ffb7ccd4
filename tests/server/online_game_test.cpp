// Two games, each with its own headless driver, play each other through a real match server:
// the game's online client against the server, with no browser in between.
#include "ServerHarness.h"

#include "app/NativeSocket.h"
#include "app/OnlineSession.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using testing_support::TestGame;

struct Phones {
    TestGame a, b;
    TestGame* of(int seat) { return a.driver().online()->status().you == seat ? &a : &b; }
    // Runs frames of both games until `done` holds (at most 20 s of real time).
    bool pumpUntil(const std::function<bool()>& done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            a.driver().frames(1);
            b.driver().frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool settled(TestGame& t, int darts) {
        const app::OnlineSession& s = *t.driver().online();
        return s.status().darts >= darts && !s.busy() && t.mc().state() != game::GameState::Flight &&
               t.mc().state() != game::GameState::Falling;
    }
};

int pointsOf(const std::string& area) {
    const int n = std::stoi(area.substr(1));
    return area[0] == 'T' ? 3 * n : area[0] == 'D' ? 2 * n : n;
}

class OnlineGameTest : public ::testing::Test {
protected:
    void SetUp() override { app::driverOnlineTransport() = app::makeNativeSocket; }
    void TearDown() override { app::driverOnlineTransport() = nullptr; }
};

TEST_F(OnlineGameTest, TwoGamesPlayALegThroughTheServerAndAgreeAfterEveryDart) {
    const std::filesystem::path dir = std::filesystem::path(DARTS_TEST_SCRATCH) / "online-game";
    std::filesystem::remove_all(dir);
    server_tests::ServerProcess server(dir);
    const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/match";

    Phones p;
    p.a.driver().onlineHost(url, 301, 1);
    p.a.driver().onlineWait("seated", 10);
    const std::string code = p.a.driver().online()->status().code;
    ASSERT_EQ(code.size(), 8u);
    p.b.driver().onlineJoin(url, code);
    ASSERT_TRUE(p.pumpUntil([&] {
        return p.a.driver().online()->status().phase == app::OnlineStatus::Phase::Playing &&
               p.b.driver().online()->status().phase == app::OnlineStatus::Phase::Playing;
    }));
    EXPECT_EQ(p.a.mc().currentPlayer, p.b.mc().currentPlayer) << p.a.driver().state() << "\n" << p.b.driver().state();
    EXPECT_EQ(p.a.mc().playerOneRemaining, 301);

    // Seat 1 goes 301 - 180 - 60 - 11 = 50 and takes it out with the bull; seat 2 throws 1s.
    std::map<int, std::vector<std::string>> script = {{1, {"T20", "T20", "T20", "T20", "S11", "D25"}},
                                                      {2, {"S01", "S01", "S01", "S01", "S01", "S01"}}};
    std::map<int, size_t> thrown;
    std::map<int, int> expected = {{1, 301}, {2, 301}};
    int darts = 0;
    while (p.a.mc().state() != game::GameState::LegOver) {
        // Past the pause at the end of a turn, on both phones.
        ASSERT_TRUE(p.pumpUntil([&] {
            return p.a.mc().state() == game::GameState::Aiming && p.b.mc().state() == game::GameState::Aiming;
        }));
        const int up = p.a.mc().currentPlayer;
        ASSERT_EQ(p.b.mc().currentPlayer, up);
        TestGame& thrower = *p.of(up);
        ASSERT_TRUE(p.pumpUntil([&] { return thrower.mc().state() == game::GameState::Aiming; }));
        ASSERT_EQ(thrower.mc().currentPlayer, up);
        const std::string area = script[up].at(thrown[up]++);
        thrower.runtime().makeCurrent();
        testing_support::exactThrow(thrower, area);
        ++darts;
        ASSERT_TRUE(p.pumpUntil([&] { return p.settled(p.a, darts) && p.settled(p.b, darts); })) << "dart " << darts;
        expected[up] -= area == "D25" ? 50 : pointsOf(area);
        for (TestGame* t : {&p.a, &p.b}) {
            EXPECT_EQ(t->mc().playerOneRemaining, expected[1]) << "dart " << darts;
            EXPECT_EQ(t->mc().playerTwoRemaining, expected[2]) << "dart " << darts;
        }
        if (darts > 20) FAIL() << "the leg did not end";
    }
    EXPECT_EQ(p.b.mc().state(), game::GameState::LegOver);
    EXPECT_EQ(p.a.mc().winner, 1);
    EXPECT_EQ(p.b.mc().winner, 1);
    EXPECT_EQ(p.a.driver().online()->status().phase, app::OnlineStatus::Phase::Over);
    EXPECT_EQ(p.b.driver().online()->status().winner, 1);
    // Each phone keeps the leg in its own player's lifetime figures: seat 1 won it in six darts
    // (301 points), seat 2 lost it with the single 1s it had thrown.
    for (TestGame* t : {&p.a, &p.b}) {
        const bool host = t->driver().online()->status().you == 1;
        const game::GameFigures& life = t->game().statsBoard()->lifetime().figures("PLAYER 1", 301);
        EXPECT_EQ(life.legsPlayed, 1);
        EXPECT_EQ(life.legsWon, host ? 1 : 0);
        EXPECT_EQ(life.points, host ? 301 : static_cast<int>(thrown[2]));
    }
}

TEST_F(OnlineGameTest, AnUnknownCodeOrNoServerGivesAPlainMessageAndTheLocalGamePlays) {
    const std::filesystem::path dir = std::filesystem::path(DARTS_TEST_SCRATCH) / "online-refused";
    std::filesystem::remove_all(dir);
    server_tests::ServerProcess server(dir);
    TestGame t;
    t.driver().onlineJoin("ws://127.0.0.1:" + std::to_string(server.port()) + "/match", "ZZZZ2222");
    t.driver().onlineWait("failed", 10);
    EXPECT_EQ(t.driver().online()->status().message, "There is no match with that code.");

    t.driver().onlineJoin("ws://127.0.0.1:" + std::to_string(server_tests::freePort()) + "/match", "ZZZZ2222");
    t.driver().onlineWait("failed", 10);
    EXPECT_NE(t.driver().online()->status().message.find("cannot be reached"), std::string::npos);

    // The game on this phone is as it was: a leg against the computer starts and scores.
    EXPECT_EQ(t.mc().remoteSeat, 0);
    t.startLeg(501);
    testing_support::exactThrow(t, "T20");
    ASSERT_TRUE(t.runUntil([&] { return t.mc().state() != game::GameState::Flight; }));
    EXPECT_EQ(t.mc().playerOneRemaining, 441);
}

}  // namespace
