// Two games, each with its own headless driver, play each other through a real match server:
// the game's online client against the server, with no browser in between.
#include "ServerHarness.h"

#include "app/NativeSocket.h"
#include "app/OnlineSession.h"
#include "tests/support/TurnHelpers.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <map>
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
    EXPECT_EQ(p.a.mc().standing().currentPlayer, p.b.mc().standing().currentPlayer) << p.a.driver().state() << "\n"
                                                                                    << p.b.driver().state();
    EXPECT_EQ(p.a.mc().standing().playerOneRemaining, 301);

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
        const int up = p.a.mc().standing().currentPlayer;
        ASSERT_EQ(p.b.mc().standing().currentPlayer, up);
        TestGame& thrower = *p.of(up);
        ASSERT_TRUE(p.pumpUntil([&] { return thrower.mc().state() == game::GameState::Aiming; }));
        ASSERT_EQ(thrower.mc().standing().currentPlayer, up);
        const std::string area = script[up].at(thrown[up]++);
        thrower.runtime().makeCurrent();
        testing_support::exactThrow(thrower, area);
        ++darts;
        ASSERT_TRUE(p.pumpUntil([&] { return p.settled(p.a, darts) && p.settled(p.b, darts); })) << "dart " << darts;
        expected[up] -= area == "D25" ? 50 : pointsOf(area);
        for (TestGame* t : {&p.a, &p.b}) {
            EXPECT_EQ(t->mc().standing().playerOneRemaining, expected[1]) << "dart " << darts;
            EXPECT_EQ(t->mc().standing().playerTwoRemaining, expected[2]) << "dart " << darts;
        }
        if (darts > 20) FAIL() << "the leg did not end";
    }
    EXPECT_EQ(p.b.mc().state(), game::GameState::LegOver);
    EXPECT_EQ(p.a.mc().standing().winner, 1);
    EXPECT_EQ(p.b.mc().standing().winner, 1);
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

using Marks = std::array<int, 7>;  // on 20, 19, 18, 17, 16, 15 and the bull

Marks marksOn(const game::Cricket& cricket, int player) {
    Marks marks{};
    for (size_t k = 0; k < marks.size(); ++k) marks[k] = cricket.marks(player, game::cricketTargets[k]);
    return marks;
}

TEST_F(OnlineGameTest, TwoGamesPlayACricketLegThroughTheServerWithTheSameMarksAfterEveryDart) {
    const std::filesystem::path dir = std::filesystem::path(DARTS_TEST_SCRATCH) / "online-cricket";
    std::filesystem::remove_all(dir);
    server_tests::ServerProcess server(dir);
    const std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/match";

    Phones p;
    p.a.driver().onlineHostCricket(url, false, 1);
    p.a.driver().onlineWait("seated", 10);
    const std::string code = p.a.driver().online()->status().code;
    // The friend types the code only: told the match is Cricket, the game joins it as Cricket.
    p.b.driver().onlineJoin(url, code);
    ASSERT_TRUE(p.pumpUntil([&] {
        return p.a.driver().online()->status().phase == app::OnlineStatus::Phase::Playing &&
               p.b.driver().online()->status().phase == app::OnlineStatus::Phase::Playing;
    })) << p.b.driver().online()->status().message;
    for (TestGame* t : {&p.a, &p.b}) {
        ASSERT_TRUE(t->game().cricketBoard()->playing()) << "the Cricket board's rules are on screen";
        const int you = t->driver().online()->status().you;
        EXPECT_EQ(t->mc().seatOf(you), game::Seat::Touch);
        EXPECT_EQ(t->mc().seatOf(3 - you), game::Seat::Remote);
    }

    // The server draws the first thrower, F; the other is S. F closes 20 to 15 in six darts; S
    // closes the 20 (dead now), puts one on 19 and throws a 14, then closes the bull and scores
    // 25 + 25 on it; F closes the bull (all seven closed, but 0 points against 50) and wins with
    // a treble 19 on the 19 S still has open: 57 points.
    struct Dart {
        char who;
        std::string area;
        Marks f, s;  // each player's marks after the dart, worked out by hand
        int pointsF, pointsS;
    };
    const std::vector<Dart> leg = {
        {'F', "T20", {3, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {'F', "T19", {3, 3, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {'F', "T18", {3, 3, 3, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0}, 0, 0},
        {'S', "T20", {3, 3, 3, 0, 0, 0, 0}, {3, 0, 0, 0, 0, 0, 0}, 0, 0},
        {'S', "S19", {3, 3, 3, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}, 0, 0},
        {'S', "S14", {3, 3, 3, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}, 0, 0},
        {'F', "T17", {3, 3, 3, 3, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0}, 0, 0},
        {'F', "T16", {3, 3, 3, 3, 3, 0, 0}, {3, 1, 0, 0, 0, 0, 0}, 0, 0},
        {'F', "T15", {3, 3, 3, 3, 3, 3, 0}, {3, 1, 0, 0, 0, 0, 0}, 0, 0},
        {'S', "D25", {3, 3, 3, 3, 3, 3, 0}, {3, 1, 0, 0, 0, 0, 2}, 0, 0},
        {'S', "D25", {3, 3, 3, 3, 3, 3, 0}, {3, 1, 0, 0, 0, 0, 3}, 0, 25},
        {'S', "S25", {3, 3, 3, 3, 3, 3, 0}, {3, 1, 0, 0, 0, 0, 3}, 0, 50},
        {'F', "D25", {3, 3, 3, 3, 3, 3, 2}, {3, 1, 0, 0, 0, 0, 3}, 0, 50},
        {'F', "S25", {3, 3, 3, 3, 3, 3, 3}, {3, 1, 0, 0, 0, 0, 3}, 0, 50},
        {'F', "T19", {3, 3, 3, 3, 3, 3, 3}, {3, 1, 0, 0, 0, 0, 3}, 57, 50},
    };
    ASSERT_TRUE(p.pumpUntil(
        [&] { return p.a.mc().state() == game::GameState::Aiming && p.b.mc().state() == game::GameState::Aiming; }));
    const int first = p.a.mc().standing().currentPlayer;
    ASSERT_EQ(p.b.mc().standing().currentPlayer, first);
    const std::map<char, int> seat = {{'F', first}, {'S', 3 - first}};
    int darts = 0;
    for (const Dart& d : leg) {
        SCOPED_TRACE("dart " + std::to_string(darts + 1) + ": " + d.who + " " + d.area);
        ASSERT_TRUE(p.pumpUntil([&] {
            return p.a.mc().state() == game::GameState::Aiming && p.b.mc().state() == game::GameState::Aiming;
        }));
        const int up = seat.at(d.who);
        ASSERT_EQ(p.a.mc().standing().currentPlayer, up);
        ASSERT_EQ(p.b.mc().standing().currentPlayer, up);
        TestGame& thrower = *p.of(up);
        thrower.runtime().makeCurrent();
        testing_support::exactThrow(thrower, d.area);
        ++darts;
        ASSERT_TRUE(p.pumpUntil([&] { return p.settled(p.a, darts) && p.settled(p.b, darts); }));
        for (TestGame* t : {&p.a, &p.b}) {
            const game::Cricket& cricket = t->game().cricketBoard()->cricket();
            EXPECT_EQ(marksOn(cricket, seat.at('F')), d.f);
            EXPECT_EQ(marksOn(cricket, seat.at('S')), d.s);
            EXPECT_EQ(cricket.points(seat.at('F')), d.pointsF);
            EXPECT_EQ(cricket.points(seat.at('S')), d.pointsS);
        }
        if (d.area == "S19") {
            // A page coming back in the middle of S's turn takes the match up from the server's
            // state: the marks and points as they stand, S up with the third dart in hand and the
            // turn's two darts in the board.
            TestGame c;
            TestGame& s = *p.of(seat.at('S'));
            const app::OnlineStatus& st = s.driver().online()->status();
            app::OnlineSession back(
                c.mc(), app::makeNativeSocket(),
                [] {
                    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
                },
                c.game().cricketBoard());
            back.resume(url, st.code, st.token);
            ASSERT_TRUE(c.runUntil(
                [&] {
                    back.beforeFrame();
                    back.afterFrame();
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    return back.status().phase == app::OnlineStatus::Phase::Playing &&
                           c.mc().state() == game::GameState::Aiming;
                },
                20000));
            const game::Cricket& cricket = c.game().cricketBoard()->cricket();
            EXPECT_TRUE(c.game().cricketBoard()->playing());
            EXPECT_EQ(marksOn(cricket, seat.at('F')), (Marks{3, 3, 3, 0, 0, 0, 0}));
            EXPECT_EQ(marksOn(cricket, seat.at('S')), (Marks{3, 1, 0, 0, 0, 0, 0}));
            EXPECT_EQ(c.mc().standing().currentPlayer, seat.at('S'));
            EXPECT_EQ(c.mc().standing().dartNumber, 3);
            EXPECT_EQ(c.mc().standing().turnTotal, 60 + 19);
            EXPECT_EQ(c.mc().seatOf(seat.at('S')), game::Seat::Touch);
            EXPECT_EQ(c.mc().seatOf(seat.at('F')), game::Seat::Remote);
            // The turn's two darts stand where they landed on S's own phone.
            for (int n = 1; n <= 2; ++n) {
                const std::string dart = testing_support::dartName(seat.at('S'), n);
                EXPECT_TRUE(testing_support::samePoint(testing_support::positionOf(c, dart),
                                                       testing_support::positionOf(s, dart), 1e-3))
                    << dart;
            }
            back.leave();
            for (TestGame* t : {&p.a, &p.b}) t->runtime().makeCurrent();
        }
        if (darts > 20) FAIL() << "the leg did not end";
    }
    for (TestGame* t : {&p.a, &p.b}) {
        EXPECT_EQ(t->mc().state(), game::GameState::LegOver);
        EXPECT_EQ(t->mc().standing().winner, seat.at('F'));
        EXPECT_EQ(t->game().cricketBoard()->cricket().player(seat.at('F')).legs, 1);
        EXPECT_EQ(t->driver().online()->status().phase, app::OnlineStatus::Phase::Over);
        EXPECT_EQ(t->driver().online()->status().winner, seat.at('F'));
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
    EXPECT_NE(t.mc().seatOf(1), game::Seat::Remote);
    EXPECT_NE(t.mc().seatOf(2), game::Seat::Remote);
    t.startLeg(501);
    testing_support::exactThrow(t, "T20");
    ASSERT_TRUE(t.runUntil([&] { return t.mc().state() != game::GameState::Flight; }));
    EXPECT_EQ(t.mc().standing().playerOneRemaining, 441);
}

}  // namespace
