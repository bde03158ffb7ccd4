// The server owns the clock of each throw: bots that send perfect gauge stops over a real
// socket, against the real server binary as it runs by default.
#include "ServerHarness.h"

#include "server/ThrowJudge.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace server_tests;
using std::chrono::milliseconds;

// ---- How the gauges sweep (the scene's speeds: 0.6 and 0.7 gauge units a second) ----

TEST(GaugeSweep, AGaugeStartsAtTheCentreRisingAndTurnsAtEachEnd) {
    struct Case {
        double speed, seconds, at;
        int turns;
    };
    // Worked by hand: from 0.25 rising, 0.6 a second reaches 0.5 after 5/12 s, 0 after 1.25 s
    // and the centre again, rising, after 5/3 s.
    const Case cases[] = {
        {0.6, 0, 0.25, 0},       {0.6, 0.25, 0.40, 0}, {0.6, 5.0 / 12, 0.5, 1},  {0.6, 0.5, 0.45, 1},
        {0.6, 5.0 / 6, 0.25, 1}, {0.6, 1.25, 0.0, 2},  {0.6, 5.0 / 3, 0.25, 2},  {0.7, 0.5, 0.40, 1},
        {0.7, 5.0 / 7, 0.25, 1}, {0.7, 1.0, 0.05, 1},  {0.7, 10.0 / 7, 0.25, 2}, {0.6, -1, 0.25, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(server::gaugeAt(c.speed, c.seconds), c.at, 1e-9) << c.speed << " at " << c.seconds;
        if (c.seconds != 5.0 / 12 && c.seconds != 1.25) {  // exactly at an end, either count is fair
            EXPECT_EQ(server::gaugeTurns(c.speed, c.seconds), c.turns) << c.speed << " at " << c.seconds;
        }
    }
}

TEST(GaugeSweep, AStopIsKeptWhereTheFrameByFrameGaugeCanBeAndTakenWhereTheGaugeWasElse) {
    // The clock leaves plenty of room (5 s since the dart was the player's, a link of no delay);
    // expected stops worked by hand from the sweep (0.6 and 0.7 a second, from 0.25 rising).
    const server::ThrowClock roomy{5000, 0, 0};
    using V = server::Judgement::Verdict;
    struct Case {
        const char* what;
        double h, v, hMs, vMs;
        V verdict;
        double keptH, keptV;
    };
    const Case cases[] = {
        {"stops where the gauges were", 0.43, 0.25 + 0.7 * 0.2, 300, 200, V::Kept, 0.43, 0.39},
        // Past its turn at 0.5 the game's gauge lags its even sweep (up to two frames of 0.1 s):
        // at 937 ms it may show where the even sweep was at 820 ms, 0.258.
        {"a stop lagging after a turn", 0.258, 0.25, 937, 1000.0 * 5 / 7, V::Kept, 0.258, 0.25},
        // At 1100 ms the centre is 267 ms behind: more than a turn's lag. Taken where the gauge
        // was: 0.25 + 0.66 folded back from 0.5, 0.09.
        {"the centre long after it passed", 0.25, 0.25, 1100, 1000.0 * 5 / 7, V::Corrected, 0.09, 0.25},
        // Before its first turn the gauge cannot lag: 300 ms is 0.43, not 0.42.
        {"a stop before the first turn off its time", 0.42, 0.39, 300, 200, V::Corrected, 0.43, 0.39},
        // Sooner than a finger taps again (80 ms): taken at 80 ms, 0.25 + 0.048.
        {"a tap too quick", 0.26, 0.39, 50, 200, V::Corrected, 0.298, 0.39},
    };
    for (const Case& c : cases) {
        const server::Judgement j = server::judgeThrow(c.h, c.v, {c.hMs, c.vMs}, roomy, {0.6, 0.7});
        EXPECT_EQ(j.verdict, c.verdict) << c.what << ": " << j.why;
        EXPECT_NEAR(j.horizontal, c.keptH, 1e-6) << c.what;
        EXPECT_NEAR(j.vertical, c.keptV, 1e-6) << c.what;
    }
    // 90 ms since the dart was the player's is no time for two taps of 80 ms, even with the
    // 60 ms of slack.
    EXPECT_EQ(server::judgeThrow(0.25, 0.25, {80, 80}, {90, 0, 0}, {0.6, 0.7}).verdict, V::TooSoon);
}

// ---- Bots against the real server ----

Launch judged() {
    Launch l;
    l.judged = true;
    return l;
}

constexpr double perfectH = 1000.0 * 5 / 6;  // ms: the sideways gauge back at the centre
constexpr double perfectV = 1000.0 * 5 / 7;  // ms: the up-and-down one

json timedThrow(int64_t seq, const std::string& area, double h, double v, double hMs, double vMs) {
    return {{"v", 3}, {"type", "throw"}, {"seq", seq}, {"aim", aimAt(area)}, {"gauges", {h, v}}, {"times", {hMs, vMs}}};
}

// A match of 501 between two phones of version 3; `up` is the phone whose dart it is.
struct Match {
    explicit Match(uint16_t port) : host(port), guest(port) {
        host.send({{"v", 3}, {"type", "create"}, {"game", "x01"}, {"start", 501}, {"legs", 1}, {"name", "Bot"}});
        code = host.waitFor("created").value("code", "");
        host.waitFor("state");
        guest.send({{"v", 3}, {"type", "join"}, {"code", code}, {"game", "x01"}, {"name", "Ann"}});
        guest.waitFor("joined");
        const json s = guest.waitFor("state")["state"];
        first = s["turn"].get<int>();
        host.waitFor("state");  // the friend has joined
    }
    Client& seat(int player) { return player == 1 ? host : guest; }
    // The answer to a throw: its `dart`, or the error; either way the other phone's news is read.
    json answer(int player) {
        for (int i = 0; i < 50; ++i) {
            const auto m = seat(player).receive(std::chrono::seconds(5));
            if (!m) return json::object();
            const std::string type = (*m)["type"];
            if (type == "dart") {
                seat(3 - player).waitFor("dart");
                last = *m;
                return *m;
            }
            if (type == "error" && (*m)["error"] != "corrected") return *m;
            if (type == "error") corrected = true;
        }
        return json::object();
    }
    Client host, guest;
    std::string code;
    int first = 1;
    json last;
    bool corrected = false;
};

TEST(ThrowClock, WithTheGaugesTakenAsSentTheAttackScoresSixtyADart) {
    // The attack as the issue found it, on a server told to trust the gauges (as every server
    // did before): three perfect darts 0.4 ms apart, each a treble 20.
    ServerProcess server(std::filesystem::path(DARTS_TEST_SCRATCH) / "throw-clock-trusted");
    Match m(server.port());
    for (int64_t seq = 1; seq <= 3; ++seq)
        m.seat(m.first).send(
            {{"v", 2}, {"type", "throw"}, {"seq", seq}, {"aim", aimAt("T20")}, {"gauges", {0.25, 0.25}}});
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.answer(m.first)["score"], 60);
}

TEST(ThrowClock, BotsThatSendPerfectStopsNoLongerScoreWhatTheyAim) {
    ServerProcess server(std::filesystem::path(DARTS_TEST_SCRATCH) / "throw-clock", {}, judged());
    const double h = 0.25, v = 0.25;  // the perfect stops: the dart lands on the aim point

    {
        // The attack as it was: gauges [0.25, 0.25] at the centre of T20, at once, in the
        // version before the gauges' times.
        Match m(server.port());
        for (int64_t seq = 1; seq <= 3; ++seq) {
            m.seat(m.first).send({{"v", 2}, {"type", "throw"}, {"seq", 1}, {"aim", aimAt("T20")}, {"gauges", {h, v}}});
            const json a = m.answer(m.first);
            EXPECT_EQ(a["error"], "bad-version") << a;
            EXPECT_NE(a.value("message", "").find("version 3"), std::string::npos) << a;
        }
    }
    {
        // Version 3, stopped at once (no time swept), or claiming a person's times but sent at
        // once: sooner than two taps can be.
        Match m(server.port());
        for (const json& t : {timedThrow(1, "T20", h, v, 0, 0), timedThrow(1, "T20", h, v, perfectH, perfectV)}) {
            m.seat(m.first).send(t);
            const json a = m.answer(m.first);
            EXPECT_EQ(a["error"], "too-soon") << a;
            EXPECT_EQ(a["seq"], 1) << a;
        }
        // Three darts 0.4 ms apart, as the attack sent them: none is taken.
        for (int i = 0; i < 3; ++i) m.seat(m.first).send(timedThrow(1, "T20", h, v, perfectH, perfectV));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(m.answer(m.first)["error"], "too-soon");
    }
    {
        // A person's times claimed 300 ms after the dart was the bot's: more sweeping than the
        // clock allows. Taken where the gauges were by the time the clock allows: off the treble.
        Match m(server.port());
        std::this_thread::sleep_for(milliseconds(300));
        m.seat(m.first).send(timedThrow(1, "T20", h, v, perfectH, perfectV));
        const json a = m.answer(m.first);
        ASSERT_EQ(a["type"], "dart") << a;
        EXPECT_TRUE(m.corrected);
        EXPECT_NE(a["score"].get<int>(), 60) << a;
        std::printf("claimed times sent 300 ms after: gauges %s, score %d\n", a["gauges"].dump().c_str(),
                    a["score"].get<int>());
        // At most 300 ms and the 60 ms of slack (the loopback's round trips are a fraction of a
        // millisecond), shared between the gauges: each stopped far short of its centre again.
        EXPECT_GT(a["gauges"][0].get<double>(), 0.30) << a;
        EXPECT_GT(a["gauges"][1].get<double>(), 0.30) << a;
        // And the next dart at once after it: too soon.
        m.seat(m.first).send(timedThrow(2, "T20", h, v, perfectH, perfectV));
        EXPECT_EQ(m.answer(m.first)["error"], "too-soon");
    }
    {
        // Stops at the centre with times at which the gauges were elsewhere (150 ms into their
        // sweeps), after waiting long enough: the stops are taken where the gauges were then.
        Match m(server.port());
        std::this_thread::sleep_for(milliseconds(700));
        m.seat(m.first).send(timedThrow(1, "T20", h, v, 150, 150));
        const json a = m.answer(m.first);
        ASSERT_EQ(a["type"], "dart") << a;
        EXPECT_TRUE(m.corrected);
        // From 0.25 rising: 0.25 + 0.6 x 0.15 and 0.25 + 0.7 x 0.15.
        EXPECT_NEAR(a["gauges"][0].get<double>(), 0.34, 1e-6) << a;
        EXPECT_NEAR(a["gauges"][1].get<double>(), 0.355, 1e-6) << a;
        EXPECT_NE(a["score"].get<int>(), 60) << a;
        std::printf("centre stops at 150 ms: gauges %s, score %d\n", a["gauges"].dump().c_str(), a["score"].get<int>());
    }
}

TEST(ThrowClock, APatientBotsPerfectDartsMarkItAndTheMatchAsNoPersons) {
    // A bot that waits as long as a person's gauges take and then sends the perfect stops with
    // their times cannot be told from a lucky person by one dart; nine in a row are nobody's.
    ServerProcess server(std::filesystem::path(DARTS_TEST_SCRATCH) / "throw-clock-patient", {}, judged());
    Match m(server.port());
    const int bot = m.first, person = 3 - m.first;
    // The person's stops: a few tens of milliseconds either side of the centre, as timing goes.
    const double offsets[] = {-40, 25, 60, -15, 35, -55, 10, -30, 45};
    int personDarts = 0, botDarts = 0;
    int64_t seq = 1;
    json state;
    while (botDarts < 9) {
        const int up = m.last.is_null() ? m.first : m.last["state"]["turn"].get<int>();
        std::this_thread::sleep_for(milliseconds(1700));
        if (up == bot) {
            m.seat(bot).send(timedThrow(seq, "T20", 0.25, 0.25, perfectH, perfectV));
            const json a = m.answer(bot);
            ASSERT_EQ(a["type"], "dart") << a;
            EXPECT_EQ(a["score"].get<int>(), 60) << "bot dart " << botDarts;
            EXPECT_FALSE(m.corrected);
            ++botDarts;
        } else {
            const double hMs = perfectH + offsets[personDarts % 9], vMs = perfectV - offsets[(personDarts + 4) % 9];
            m.seat(person).send(
                timedThrow(seq, "S01", server::gaugeAt(0.6, hMs / 1000), server::gaugeAt(0.7, vMs / 1000), hMs, vMs));
            const json a = m.answer(person);
            ASSERT_EQ(a["type"], "dart") << a;
            EXPECT_FALSE(m.corrected) << "a person's dart is taken as thrown";
            ++personDarts;
        }
        ++seq;
        state = m.last["state"];
        const bool nine = botDarts >= 9;
        EXPECT_EQ(state["players"][size_t(bot - 1)]["implausible"], nine) << "after the bot's dart " << botDarts;
        EXPECT_EQ(state["rated"], !nine);
        EXPECT_EQ(state["players"][size_t(person - 1)]["implausible"], false);
    }
    // Both phones hear it, and a phone coming back is told it too.
    m.seat(person).send({{"v", 3}, {"type", "state"}});
    const json told = m.seat(person).waitFor("state")["state"];
    EXPECT_EQ(told["players"][size_t(bot - 1)]["implausible"], true);
    EXPECT_EQ(told["rated"], false);
}

}  // namespace
