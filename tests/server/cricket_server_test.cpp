// The match server playing Cricket, and the two versions of its protocol side by side: a real
// darts_server process spoken to over WebSocket on loopback, as phones do.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

namespace server_tests {
namespace {

// Empties the folder before use, so nothing kept by an earlier run is loaded as a match. Two tests
// must not pass the same name, since the later call deletes what the earlier one's server writes
// there.
std::filesystem::path scratch(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(DARTS_TEST_SCRATCH) / ("cricket-" + name);
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// The aim point of an area: those of the harness, and the outer bull (11 mm from the centre, inside
// its ring of 6.35 to 15.9 mm).
json aim(const std::string& area) { return area == "OUTER" ? json{0.0, 11.0 / 170} : aimAt(area); }

// Works on its own copy and overwrites any `v` already there, so a message built by the harness
// can go out as version 2 from one phone and unchanged from another.
json v2(json message) {
    message["v"] = 2;
    return message;
}

// Seats the creator as player 1. The first `state` is taken here on purpose: the caller's next
// `waitFor("state")` on this phone then gives the one sent once the guest has joined, not the one
// from creation.
Seat createCricket(Client& c, int legs = 1, bool cutThroat = false) {
    c.send(
        {{"v", 2}, {"type", "create"}, {"game", "cricket"}, {"legs", legs}, {"cutThroat", cutThroat}, {"name", "Ann"}});
    const json m = c.waitFor("created");
    EXPECT_EQ(m["game"], "cricket");
    c.waitFor("state");
    return {m.value("code", ""), m.value("token", ""), 1};
}

// Seats the joiner as player 2 and takes the joiner's own `state`. The host's copy stays unread on
// the host's connection, where the tests pick it up to learn who throws first.
Seat joinAs(Client& c, const std::string& code, int version, const std::string& game) {
    json m = {{"v", version}, {"type", "join"}, {"code", code}, {"name", "Bob"}};
    // An empty `game` leaves the field out altogether instead of sending an empty string, which is
    // how a phone that names no game would join.
    if (!game.empty()) m["game"] = game;
    c.send(m);
    const json joined = c.waitFor("joined");
    c.waitFor("state");
    return {joined.value("code", ""), joined.value("token", ""), 2};
}

// Inside this unnamed namespace the name hides the harness's own `Table`. It borrows the clients,
// which must outlive it, and `phones[0]` has to be player 1's, since the turn number picks the
// phone.
struct Table {
    Client* phones[2];
    int next = 1;  // the match's next dart
};

// The player up throws at `area`; both phones hear of the dart and agree on the match.
json throwAt(Table& t, const json& state, const std::string& area) {
    // Players count from 1 and the array from 0. `state` must be the latest one: with a stale one
    // the throw would leave from the phone that is not up.
    const int up = state["turn"].get<int>();
    t.phones[up - 1]->send(v2(throwMessage(t.next, aim(area))));
    // Both phones' copies are read on each throw, even where a test looks only at the host's. An
    // unread one would be taken for the answer to the next dart.
    const json a = t.phones[0]->waitFor("dart");
    const json b = t.phones[1]->waitFor("dart");
    EXPECT_EQ(a["seq"], t.next);
    EXPECT_EQ(a["player"], up);
    EXPECT_EQ(a["state"]["players"], b["state"]["players"]);
    EXPECT_EQ(a["marks"], b["marks"]);
    ++t.next;
    return a;
}

using Marks = std::vector<int>;  // as the state lists them: 20, 19, 18, 17, 16, 15, the bull

TEST(CricketServer, TwoPhonesPlayACricketLegTheServerScoresWithCricketsRules) {
    ServerProcess server(scratch("leg"));
    Client host(server.port()), guest(server.port());
    const Seat h = createCricket(host);
    joinAs(guest, h.code, 2, "cricket");
    // This state follows the guest's arrival, so it already tells who was drawn to throw first.
    // The rest of the test is written in terms of that player, not of the host.
    const json start = host.waitFor("state")["state"];
    EXPECT_EQ(start["game"], "cricket");
    EXPECT_EQ(start["cutThroat"], false);
    EXPECT_EQ(start["status"], "playing");
    EXPECT_EQ(start["targets"], json({20, 19, 18, 17, 16, 15, 25}));
    // `start` here and `count` below belong to x01, and a Cricket state must leave them out, not
    // send them as zero.
    EXPECT_FALSE(start.contains("start"));
    for (const json& p : start["players"]) {
        EXPECT_EQ(p["marks"], json(Marks{0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(p["points"], 0);
        EXPECT_FALSE(p.contains("count"));
    }

    // Whoever the draw put first ("F") closes 20 to 15 in six darts; the other ("S") closes the
    // dead 20, puts one on 19 and throws a 14, then closes the bull and scores 25 + 25; F closes
    // the bull (all closed, 0 against 50: not yet) and wins with 57 on the 19 S has open.
    struct Dart {
        char who;
        std::string area;
        std::string outcome;
        int marks, points;  // what the dart made, worked out by hand
        int pointsF, pointsS;
    };
    // `marks` counts the marks that closed or scored, not those the dart hit. The second BULL of S
    // is two marks on a bull that has two: one closes it, the other scores 25. The S14 is no
    // target and makes none. F's last T19 is three marks on a number already closed, 3 x 19 = 57,
    // which passes 50 and ends the match.
    const std::vector<Dart> leg = {
        {'F', "T20", "counted", 3, 0, 0, 0},      {'F', "T19", "counted", 3, 0, 0, 0},
        {'F', "T18", "turn-over", 3, 0, 0, 0},    {'S', "T20", "counted", 3, 0, 0, 0},
        {'S', "S19", "counted", 1, 0, 0, 0},      {'S', "S14", "turn-over", 0, 0, 0, 0},
        {'F', "T17", "counted", 3, 0, 0, 0},      {'F', "T16", "counted", 3, 0, 0, 0},
        {'F', "T15", "turn-over", 3, 0, 0, 0},    {'S', "BULL", "counted", 2, 0, 0, 0},
        {'S', "BULL", "counted", 2, 25, 0, 25},   {'S', "OUTER", "turn-over", 1, 25, 0, 50},
        {'F', "BULL", "counted", 2, 0, 0, 50},    {'F', "OUTER", "counted", 1, 0, 0, 50},
        {'F', "T19", "match-won", 3, 57, 57, 50},
    };
    // The score is the dart's face value whatever Cricket makes of it: the S14 scores 14 with no
    // marks, and the T20 that closes the 20 scores 60 with no points.
    const std::map<std::string, int> scores = {{"T20", 60}, {"T19", 57}, {"T18", 54}, {"T17", 51},  {"T16", 48},
                                               {"T15", 45}, {"S19", 19}, {"S14", 14}, {"BULL", 50}, {"OUTER", 25}};
    Table t{{&host, &guest}};
    const int first = start["turn"];
    // The draw may seat F at either phone. With seats 1 and 2, `3 - first` is the other one: 2 for
    // 1, and 1 for 2.
    const std::map<char, int> seat = {{'F', first}, {'S', 3 - first}};
    json state = start, last;
    for (const Dart& d : leg) {
        SCOPED_TRACE(std::string(1, d.who) + " " + d.area);
        // Stops the test at once, because a wrong turn would send this dart from the wrong phone
        // and make each later line of the table fail for no reason of its own.
        ASSERT_EQ(state["turn"], seat.at(d.who));
        last = throwAt(t, state, d.area);
        state = last["state"];
        EXPECT_EQ(last["score"], scores.at(d.area));
        EXPECT_EQ(last["outcome"], d.outcome);
        EXPECT_EQ(last["marks"], d.marks);
        EXPECT_EQ(last["points"], d.points);
        EXPECT_EQ(state["players"][seat.at('F') - 1]["points"], d.pointsF);
        EXPECT_EQ(state["players"][seat.at('S') - 1]["points"], d.pointsS);
        if (d.area == "S19") {  // mid-turn: the turn's darts so far
            EXPECT_EQ(state["turnMarks"], json({3, 1}));
            EXPECT_EQ(state["turnScores"], json({60, 19}));
            EXPECT_EQ(state["players"][seat.at('S') - 1]["marks"], json(Marks{3, 1, 0, 0, 0, 0, 0}));
            EXPECT_EQ(state["players"][seat.at('F') - 1]["marks"], json(Marks{3, 3, 3, 0, 0, 0, 0}));
        }
        // The state sent with a turn's last dart already belongs to the next turn, so its list is
        // empty. That dart's own marks are found only beside the state, in the message's `marks`.
        if (d.outcome == "turn-over") {
            EXPECT_EQ(state["turnMarks"], json::array());
        }
    }
    EXPECT_EQ(state["status"], "over");
    EXPECT_EQ(state["winner"], seat.at('F'));
    EXPECT_EQ(state["players"][seat.at('F') - 1]["marks"], json(Marks{3, 3, 3, 3, 3, 3, 3}));
    // Marks stop at 3. S made 2 + 2 + 1 = 5 on the bull, and the two beyond the third became the
    // 50 points. The 19 stays at 1, which is why F could still score on it.
    EXPECT_EQ(state["players"][seat.at('S') - 1]["marks"], json(Marks{3, 1, 0, 0, 0, 0, 3}));
    EXPECT_EQ(state["players"][seat.at('F') - 1]["legs"], 1);
    EXPECT_EQ(state["darts"], 15);
}

TEST(CricketServer, CutThroatPointsGoToTheOpponentAndTheLegsAlternate) {
    ServerProcess server(scratch("cut-throat"));
    Client host(server.port()), guest(server.port());
    // Two legs are needed for the match, so winning the first gives `leg-won` and play goes on.
    // With one leg the same dart would end the match.
    const Seat h = createCricket(host, 2, true);
    joinAs(guest, h.code, 2, "cricket");
    json state = host.waitFor("state")["state"];
    EXPECT_EQ(state["cutThroat"], true);
    Table t{{&host, &guest}};
    const int first = state["turn"], second = 3 - first;
    // The first thrower closes the 20 and gives the other 20 + 40.
    for (const std::string area : {"T20", "S20"}) state = throwAt(t, state, area)["state"];
    // The 20 is closed by the T20, so both marks of the double count: 2 x 20 = 40. `points`
    // reports what the dart made, though the opponent receives it: 20 from the S20 and 40 now make
    // 60, and the thrower stays at 0.
    const json given = throwAt(t, state, "D20");
    EXPECT_EQ(given["points"], 40);
    EXPECT_EQ(given["marks"], 2);
    state = given["state"];
    EXPECT_EQ(state["players"][second - 1]["points"], 60);
    EXPECT_EQ(state["players"][first - 1]["points"], 0);
    // The second player closes the 20: dead now, a treble on it does nothing.
    for (const std::string area : {"T20", "S5", "S5"}) state = throwAt(t, state, area)["state"];
    // Both players now have the 20 closed. In `marks` the dart counts as nothing, although it hit
    // a treble.
    const json dead = throwAt(t, state, "T20");
    EXPECT_EQ(dead["marks"], 0);
    EXPECT_EQ(dead["points"], 0);
    state = dead["state"];
    // The first thrower closes the rest; 0 points against 60: the fewest points wins the leg.
    for (const std::string area : {"T19", "T18", "S5", "S5", "S5", "T17", "T16", "T15", "S5", "S5", "S5", "BULL"})
        state = throwAt(t, state, area)["state"];
    // The BULL before it left the bull at two marks, so this single mark closes the last target.
    // Only then are the points compared.
    const json won = throwAt(t, state, "OUTER");
    EXPECT_EQ(won["outcome"], "leg-won");
    state = won["state"];
    EXPECT_EQ(state["players"][first - 1]["legs"], 1);
    EXPECT_EQ(state["leg"], 2);
    EXPECT_EQ(state["turn"], second);  // the other player throws first in the next leg
    EXPECT_EQ(state["legStarter"], second);
    // Marks and points start afresh with the new leg, while the leg just won stays counted in
    // `legs`.
    for (const json& p : state["players"]) {
        EXPECT_EQ(p["points"], 0);
        EXPECT_EQ(p["marks"], json(Marks{0, 0, 0, 0, 0, 0, 0}));
    }
    EXPECT_EQ(state["status"], "playing");
}

TEST(CricketServer, AVersionOnePhonePlaysX01AsBeforeBesideAVersionTwoOne) {
    ServerProcess server(scratch("versions"));
    Client host(server.port()), guest(server.port());
    host.send({{"v", 2}, {"type", "create"}, {"game", "x01"}, {"start", 301}, {"legs", 1}, {"name", "Ann"}});
    const json created = host.waitFor("created");
    EXPECT_EQ(created["game"], "x01");
    host.waitFor("state");
    // The version 1 phone joins as it always has, naming no game, and hears what it always did.
    guest.send({{"v", 1}, {"type", "join"}, {"code", created["code"]}, {"name", "Bob"}});
    const json joined = guest.waitFor("joined");
    EXPECT_FALSE(joined.contains("game"));
    const json old = guest.waitFor("state")["state"];
    std::set<std::string> keys;
    for (const auto& [key, value] : old.items()) keys.insert(key);
    // The whole set is compared, not just the fields a version 1 phone needs, so a Cricket field
    // that slips into its state fails the test as surely as a lost one.
    EXPECT_EQ(keys, (std::set<std::string>{"code", "start", "legs", "status", "players", "turn", "dart", "turnScores",
                                           "turnDarts", "darts", "leg", "legStarter", "winner", "claimed", "you"}));
    std::set<std::string> playerKeys;
    for (const auto& [key, value] : old["players"][0].items()) playerKeys.insert(key);
    EXPECT_EQ(playerKeys, (std::set<std::string>{"name", "count", "legs", "joined", "connected", "awaySince"}));
    EXPECT_EQ(host.waitFor("state")["state"]["game"], "x01");

    // A leg of 301: the first thrower 180, 60, 11 and the bull; the other single 1s.
    json state = old;
    int next = 1;
    std::map<int, int> count = {{1, 301}, {2, 301}};
    const int first = state["turn"];
    // 301 - 180 = 121 after the first turn, then 61 and 50, and the bull takes the last 50 to 0.
    // Each player throws at least one turn, so both versions get to throw whichever phone the draw
    // puts first.
    const std::vector<std::pair<bool, std::string>> leg = {{true, "T20"}, {true, "T20"}, {true, "T20"},
                                                           {false, "S1"}, {false, "S1"}, {false, "S1"},
                                                           {true, "T20"}, {true, "S11"}, {true, "BULL"}};
    const std::map<std::string, int> points = {{"T20", 60}, {"S1", 1}, {"S11", 11}, {"BULL", 50}};
    json last;
    for (const auto& [byFirst, area] : leg) {
        const int up = byFirst ? first : 3 - first;
        ASSERT_EQ(state["turn"], up);
        Client& phone = up == 1 ? host : guest;
        // Each phone throws in its own version. The dart number is shared by both players and
        // counts on across turns.
        phone.send(up == 1 ? v2(throwMessage(next, aimAt(area))) : throwMessage(next, aimAt(area)));
        const json toHost = host.waitFor("dart");
        last = guest.waitFor("dart");
        ++next;
        EXPECT_FALSE(last.contains("marks"));
        EXPECT_FALSE(last["state"].contains("game"));
        EXPECT_EQ(toHost["state"]["game"], "x01");
        EXPECT_EQ(toHost["state"]["players"], last["state"]["players"]);
        // The count is kept here by hand and checked against the server's after each dart, so a
        // wrong subtraction shows at the dart that caused it.
        count[up] -= points.at(area);
        state = last["state"];
        EXPECT_EQ(state["players"][0]["count"], count[1]);
        EXPECT_EQ(state["players"][1]["count"], count[2]);
    }
    EXPECT_EQ(last["outcome"], "match-won");
    EXPECT_EQ(state["winner"], first);
}

TEST(CricketServer, EachVersionIsSeatedOnlyAtTheGamesItPlays) {
    ServerProcess server(scratch("seats"));
    Client host(server.port());
    const Seat h = createCricket(host);

    struct Case {
        const char* what;
        json message;
        std::string error;
    };
    // `wrong-game` answers a well-formed request for a match that plays something else, even a
    // resume with the right token. `bad-field` answers a message that is itself incomplete or
    // ill-formed: x01 is a known game and gives the first, while "killer" gives the second.
    const std::vector<Case> cases = {
        {"version 1 at a Cricket match", {{"v", 1}, {"type", "join"}, {"code", h.code}}, "wrong-game"},
        {"version 2 asking for x01 at one",
         {{"v", 2}, {"type", "join"}, {"code", h.code}, {"game", "x01"}},
         "wrong-game"},
        {"version 2 naming no game", {{"v", 2}, {"type", "join"}, {"code", h.code}}, "bad-field"},
        {"version 2 naming another game",
         {{"v", 2}, {"type", "join"}, {"code", h.code}, {"game", "killer"}},
         "bad-field"},
        {"version 1 resuming a Cricket match",
         {{"v", 1}, {"type", "resume"}, {"code", h.code}, {"token", h.token}},
         "wrong-game"},
        {"a create naming no game", {{"v", 2}, {"type", "create"}, {"start", 501}, {"legs", 1}}, "bad-field"},
        {"an x01 create with no start", {{"v", 2}, {"type", "create"}, {"game", "x01"}, {"legs", 1}}, "bad-field"},
        {"cut-throat as a word",
         {{"v", 2}, {"type", "create"}, {"game", "cricket"}, {"legs", 1}, {"cutThroat", "yes"}},
         "bad-field"},
        {"version 4", {{"v", 4}, {"type", "ping"}}, "bad-version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new connection for each case, so no answer or state left from one refusal can reach
        // the next.
        Client phone(server.port());
        phone.send(c.message);
        const json e = phone.waitFor("error");
        EXPECT_EQ(e["error"], c.error);
        EXPECT_FALSE(e.value("message", "").empty());
        // This refusal also names the game the match does play, which the phone could not learn
        // otherwise, having no seat there.
        if (c.error == "wrong-game") {
            EXPECT_EQ(e["game"], "cricket");
        }
    }
    // Nobody took the seat: a version 2 phone asking for Cricket still can.
    Client guest(server.port());
    joinAs(guest, h.code, 2, "cricket");
}

// Plays the first thrower's T20, T19 (six marks) and returns the state after them.
json twoDarts(Client& host, Client& guest, json state) {
    Table t{{&host, &guest}};
    // Stops one dart short of a full turn, so the state returned has the same player up and a turn
    // in progress.
    for (const std::string area : {"T20", "T19"}) state = throwAt(t, state, area)["state"];
    return state;
}

// Run against both kinds of store. The match has three legs and is cut-throat, unlike the defaults
// of `createCricket`, so a setting lost in the record would show after the restart.
void aCricketMatchOutlivesItsServer(ServerProcess& server) {
    Seat h, g;
    json before;
    {
        // Both connections close at the end of this block, before the restart. The seats and the
        // last state are declared outside it because the resume and the comparisons need them.
        Client host(server.port()), guest(server.port());
        h = createCricket(host, 3, true);
        g = joinAs(guest, h.code, 2, "cricket");
        before = twoDarts(host, guest, host.waitFor("state")["state"]);
    }
    server.restart();
    // The port is asked for again because a restarted server listens on a new one.
    Client back(server.port());
    back.send({{"v", 2}, {"type", "resume"}, {"code", g.code}, {"token", g.token}});
    const json state = back.waitFor("state")["state"];
    EXPECT_EQ(state["game"], "cricket");
    EXPECT_EQ(state["cutThroat"], true);
    EXPECT_EQ(state["legs"], 3);
    EXPECT_EQ(state["darts"], 2);
    // Two darts do not end a turn, so the player up in `before` is still the one who threw them.
    // The T20 and T19 must come back both as that player's marks and as the open turn's
    // `turnMarks`.
    const int first = before["turn"];
    EXPECT_EQ(state["players"][first - 1]["marks"], json(Marks{3, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(state["turnMarks"], json({3, 3}));
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(state["players"][i]["marks"], before["players"][i]["marks"]);
        EXPECT_EQ(state["players"][i]["points"], before["players"][i]["points"]);
        EXPECT_EQ(state["players"][i]["name"], before["players"][i]["name"]);
    }
}

TEST(CricketServer, TheGameIsKeptInTheFilesAcrossARestart) {
    ServerProcess server(scratch("files"));
    aCricketMatchOutlivesItsServer(server);
}

TEST(CricketServer, TheGameIsKeptInRedisAcrossARestart) {
    // Declared before the server, so it is destroyed after it. This Redis is not restarted, and it
    // holds the record while the server is down.
    RedisProcess redis;
    ServerProcess server(scratch("redis"), {"--redis", redis.url()});
    aCricketMatchOutlivesItsServer(server);
}

TEST(CricketServer, ARecordKeptBeforeCricketNamesNoGameAndPlaysAsX01) {
    const std::filesystem::path dir = scratch("old-record");
    // A match as a server of before kept it: version 1, no game; player 1 on 301 and up.
    std::ofstream(dir / "journal.log")
        << R"({"v":1,"code":"OLDMATCH","start":301,"legs":1,"first":1,"created":1,"updated":1,"host":"127.0.0.1",)"
        << R"("seats":[{"name":"ANN","token":"aaaa","connections":0,"processes":{},"awaySince":1},)"
        << R"({"name":"BOB","token":"bbbb","connections":0,"processes":{},"awaySince":1}],"darts":[],"claimedBy":0})"
        << "\n";
    // Started only once the journal is written: the stream above is a temporary, closed and
    // flushed at the end of its statement.
    ServerProcess server(dir);
    Client ann(server.port()), bob(server.port());
    ann.send({{"v", 2}, {"type", "resume"}, {"code", "OLDMATCH"}, {"token", "aaaa"}});
    const json state = ann.waitFor("state")["state"];
    EXPECT_EQ(state["game"], "x01");
    EXPECT_EQ(state["start"], 301);
    EXPECT_EQ(state["players"][0]["count"], 301);
    bob.send({{"v", 1}, {"type", "resume"}, {"code", "OLDMATCH"}, {"token", "bbbb"}});
    // Waits until Bob is back in his seat before Ann throws, so the dart reaches him as it
    // happens.
    bob.waitFor("state");
    ann.send(v2(throwMessage(1, aimAt("T20"))));
    // 301 - 60 = 241, read from the version 1 phone's copy. The record has no darts, so the first
    // throw is number 1.
    EXPECT_EQ(bob.waitFor("dart")["state"]["players"][0]["count"], 241);
}

}  // namespace
}  // namespace server_tests
