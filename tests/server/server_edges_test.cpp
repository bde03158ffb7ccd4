// The match server at its edges, a real darts_server process spoken to over WebSocket: an empty
// token, a throw that brings its own score, a journal that cannot be written, and the referee's
// check of both coordinates of the aim point.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <chrono>

#include <fstream>
#include <map>
#include <thread>

namespace server_tests {
namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& name) {
    const fs::path p = fs::path(DARTS_TEST_SCRATCH) / ("edges-" + name);
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

class ServerEdges : public ::testing::Test {
protected:
    fs::path dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

// Before anyone joins, the second seat has no token: an empty token must not take it.
TEST_F(ServerEdges, AnEmptyTokenResumesNoSeat) {
    ServerProcess server(dir / "state");
    Client host(server.port());
    const Seat h = create(host);
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined ? "after the join" : "before anyone joined");
        Client stranger(server.port());
        stranger.send({{"v", 1}, {"type", "resume"}, {"code", h.code}, {"token", ""}});
        EXPECT_EQ(stranger.waitFor("error")["error"], "bad-token");
        // Still nobody's: a throw from that connection is not a player's.
        stranger.send(throwMessage(1, aimAt("T20")));
        EXPECT_EQ(stranger.waitFor("error")["error"], "not-in-match");
        if (!joined) {
            Client guest(server.port());
            const Seat g = join(guest, h.code);
            EXPECT_EQ(g.player, 2);
            EXPECT_EQ(g.token.size(), 32u);
        }
    }
}

// Only the server scores: a throw that says what it scored is scored by its aim and gauges.
TEST_F(ServerEdges, AThrowsOwnScoreAndMultiplierAreIgnored) {
    ServerProcess server(dir / "state");
    Client host(server.port()), guest(server.port());
    const Seat h = create(host, 501);
    join(guest, h.code);
    json state = host.waitFor("state")["state"];
    struct Case {
        const char* area;
        double vertical;  // the up-and-down gauge's stop: 0.25 lands on the aim point
        json claimed;     // what the phone says it scored
        int points, multiplier;
    };
    const std::vector<Case> cases = {
        {"S01", 0.25, {{"score", 60}, {"multiplier", 3}}, 1, 1},
        {"T20", 0.25, {{"score", 1}, {"multiplier", 1}}, 60, 3},
        {"S05", 0.25, {{"score", 50}, {"multiplier", 2}, {"points", 50}}, 5, 1},
        // Aimed at D20 and thrown 0.25 units high: over the board's edge, whatever it claims.
        {"D20", 0.0, {{"score", 40}, {"multiplier", 2}}, 0, -1},
    };
    int64_t seq = 1;
    std::map<int, int> count = {{1, 501}, {2, 501}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.area);
        const int up = state["turn"];
        Client& phone = up == 1 ? host : guest;
        json message = throwMessage(seq, aimAt(c.area), 0.25, c.vertical);
        for (const auto& [key, value] : c.claimed.items()) message[key] = value;
        phone.send(message);
        const json dart = phone.waitFor("dart");
        const json seen = (up == 1 ? guest : host).waitFor("dart");  // the friend hears the same
        EXPECT_EQ(seen["score"], c.points);
        EXPECT_EQ(dart["seq"], seq);
        EXPECT_EQ(dart["score"], c.points);
        if (c.multiplier > 0) {
            EXPECT_EQ(dart["multiplier"], c.multiplier);
        }
        count[up] -= c.points;
        state = dart["state"];
        EXPECT_EQ(state["players"][up - 1]["count"], count[up]);
        ++seq;
    }
}

// A journal that cannot be written (here the file size limit of the server's process: every
// write to a file fails, as on a full disc) is said on stderr with the file's name. A disc that
// fills while the server runs is answered `unavailable` (the durability tests); one that takes
// nothing at start leaves the server unable to keep any match, and it does not start.
TEST_F(ServerEdges, AJournalThatCannotBeWrittenIsReportedAndNothingUnkeptIsAcknowledged) {
    const fs::path state = dir / "state";
    // A journal already begun; the server makes its own copy of it at start, and no write of any
    // size can go through: it must say so, name the file, and keep nothing it has not written.
    const std::string begun = "darts-journal 2\n";
    fs::create_directories(state);
    std::ofstream(state / "journal.log", std::ios::binary) << begun;
    Process server({"/bin/sh", "-c",
                    "trap '' XFSZ; ulimit -f 0; exec '" + std::string(DARTS_SERVER_EXECUTABLE) +
                        "' --port 0 --scene '" + DARTS_SCENE + "' --state '" + state.string() + "' 2>&1"});
    const std::string said = server.waitForLine("darts_server: ", std::chrono::seconds(20));
    EXPECT_NE(said.find("journal.log"), std::string::npos) << said;
    EXPECT_NE(said.find("File too large"), std::string::npos) << said;
    // It takes no phone it could not keep a match for: it does not listen.
    for (int i = 0; i < 100 && server.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(server.running());
    EXPECT_EQ(fs::file_size(state / "journal.log"), begun.size());
}

// The referee takes an aim point only where a tap on the board could have put it: the ray from
// the camera through the point must meet the board at the point itself, in x and in y. With the
// board moved half a unit towards the camera (at 0, -0.7333, 7.933), the ray through (0, 0.6)
// meets it at (0, 0.516): x agrees, y does not; through (0.5, -0.7333), at the camera's height,
// it meets it at (0.469, -0.7333): y agrees, x does not.
TEST_F(ServerEdges, TheRefereeChecksBothCoordinatesOfTheAimPoint) {
    const fs::path sceneDir = dir / "scene";
    fs::create_directories(sceneDir);
    const fs::path assets = fs::path(DARTS_SCENE).parent_path();
    for (const auto& entry : fs::directory_iterator(assets))
        if (entry.path().filename() != "scene.json")
            fs::copy(entry.path(), sceneDir / entry.path().filename(), fs::copy_options::recursive);
    json scene = json::parse(std::ifstream(DARTS_SCENE));
    bool moved = false;
    for (json& object : scene["objects"])
        if (object["name"] == "Dartboard") {
            object["position"] = {0.0, 0.0, 0.5};
            moved = true;
        }
    ASSERT_TRUE(moved);
    std::ofstream(sceneDir / "scene.json") << scene.dump();

    // The real board first: the same aim points are taken there.
    for (const bool movedBoard : {false, true}) {
        SCOPED_TRACE(movedBoard ? "the board moved" : "the real board");
        std::vector<std::string> extra;
        if (movedBoard) extra = {"--scene", (sceneDir / "scene.json").string()};
        ServerProcess server(dir / (movedBoard ? "moved" : "real"), extra);
        Client host(server.port()), guest(server.port());
        const Seat h = create(host, 501);
        join(guest, h.code);
        const json state = host.waitFor("state")["state"];
        Client& up = state["turn"] == 1 ? host : guest;
        int64_t seq = 1;
        for (const json& aim : {json{0.0, 0.6}, json{0.5, -0.7333}}) {
            SCOPED_TRACE(aim.dump());
            up.send(throwMessage(seq, aim));
            const json answer = up.waitFor(movedBoard ? "error" : "dart");
            if (movedBoard) {
                EXPECT_EQ(answer["error"], "out-of-range");
                EXPECT_NE(answer.value("message", "").find("not on the board"), std::string::npos) << answer.dump();
            } else {
                EXPECT_EQ(answer["seq"], seq++);
            }
        }
    }
}

}  // namespace
}  // namespace server_tests
