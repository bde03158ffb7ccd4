// The match server as phones meet it: a real darts_server process (and a real redis-server),
// spoken to over WebSocket on loopback.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <map>
#include <set>
#include <thread>

namespace server_tests {
namespace {

std::filesystem::path scratch(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(DARTS_TEST_SCRATCH) / name;
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// What each area scores on a regulation board.
int pointsOf(const std::string& area) {
    if (area == "BULL") return 50;
    if (area == "MISS") return 0;
    const int n = std::stoi(area.substr(1));
    return area[0] == 'T' ? 3 * n : area[0] == 'D' ? 2 * n : n;
}

struct Table {
    Client* phones[2];
    int next = 1;  // the match's next dart
};

// The player up throws at `area`; both phones hear of the dart and agree on the counts.
json throwAt(Table& t, const json& state, const std::string& area) {
    const int up = state["turn"].get<int>();
    t.phones[up - 1]->send(throwMessage(t.next, aimAt(area)));
    const json a = t.phones[0]->waitFor("dart");
    const json b = t.phones[1]->waitFor("dart");
    EXPECT_EQ(a["seq"], t.next);
    EXPECT_EQ(a["player"], up);
    EXPECT_EQ(a["score"], pointsOf(area)) << area;
    EXPECT_EQ(a["state"]["players"], b["state"]["players"]);
    EXPECT_EQ(a["state"]["you"], 1);
    EXPECT_EQ(b["state"]["you"], 2);
    ++t.next;
    return a;
}

class MatchServerTest : public ::testing::Test {
protected:
    std::filesystem::path dir = scratch(::testing::UnitTest::GetInstance()->current_test_info()->name());
};

TEST_F(MatchServerTest, TwoPhonesPlayALegTheServerScores) {
    ServerProcess server(dir);
    Client host(server.port()), guest(server.port());
    const Seat h = create(host, 301);
    ASSERT_EQ(h.code.size(), 8u);
    const Seat g = join(guest, h.code);
    const json start = host.waitFor("state")["state"];
    EXPECT_EQ(start["status"], "playing");
    EXPECT_EQ(start["players"][0]["count"], 301);

    // Whoever the draw put first, player 1 goes 301 - 180 - 60 - 11 = 50 and checks out on the
    // bull; player 2 throws single 1s.
    std::map<int, std::vector<std::string>> script = {{1, {"T20", "T20", "T20", "T20", "S11", "BULL"}},
                                                      {2, {"S1", "S1", "S1", "S1", "S1", "S1"}}};
    std::map<int, size_t> thrown;
    std::map<int, int> expected = {{1, 301}, {2, 301}};
    Table t{{&host, &guest}};
    json state = start;
    json last;
    while (state["status"] == "playing") {
        const int up = state["turn"];
        const std::string area = script[up].at(thrown[up]++);
        last = throwAt(t, state, area);
        expected[up] -= pointsOf(area);
        state = last["state"];
        EXPECT_EQ(state["players"][0]["count"], expected[1]);
        EXPECT_EQ(state["players"][1]["count"], expected[2]);
    }
    EXPECT_EQ(last["outcome"], "match-won");
    EXPECT_EQ(state["winner"], 1);
    EXPECT_EQ(state["status"], "over");
    EXPECT_EQ(thrown[1], 6u);

    Client late(server.port());
    late.send({{"v", 1}, {"type", "join"}, {"code", h.code}});
    EXPECT_EQ(late.waitFor("error")["error"], "match-over");
    (void)g;
}

TEST_F(MatchServerTest, AMatchOfTwoLegsAlternatesTheThrowAndBustsVoidTheTurn) {
    ServerProcess server(dir);
    Client host(server.port()), guest(server.port());
    const Seat h = create(host, 301, 2);
    join(guest, h.code);
    json state = host.waitFor("state")["state"];
    Table t{{&host, &guest}};
    const int first = state["turn"];
    const int second = first == 1 ? 2 : 1;
    auto count = [&](const json& s, int p) { return s["players"][p - 1]["count"].get<int>(); };
    // Leg 1: the first thrower goes 301 - 180 = 121; then 121 - 60 = 61 and a second treble 20
    // would leave 1: a bust, the turn over after two darts and the count back on 121; then
    // 121 - 60 - 11 = 50 and the bull. The other throws single 1s.
    const std::vector<std::pair<int, std::string>> leg = {
        {first, "T20"}, {first, "T20"}, {first, "T20"}, {second, "S1"}, {second, "S1"},
        {second, "S1"}, {first, "T20"}, {first, "T20"}, {second, "S1"}, {second, "S1"},
        {second, "S1"}, {first, "T20"}, {first, "S11"}, {first, "BULL"}};
    json last;
    int busts = 0;
    for (const auto& [who, area] : leg) {
        ASSERT_EQ(state["turn"], who) << area;
        last = throwAt(t, state, area);
        state = last["state"];
        if (last["outcome"] == "bust") {
            ++busts;
            EXPECT_EQ(count(state, first), 121);  // back to the count the turn began with
            EXPECT_EQ(state["turn"], second);
        }
    }
    EXPECT_EQ(busts, 1);
    EXPECT_EQ(last["outcome"], "leg-won");
    EXPECT_EQ(state["players"][first - 1]["legs"], 1);
    // Leg 2: both back on 301, the other player throws first.
    EXPECT_EQ(count(state, first), 301);
    EXPECT_EQ(count(state, second), 301);
    EXPECT_EQ(state["turn"], second);
    EXPECT_EQ(state["status"], "playing");
}

TEST_F(MatchServerTest, AThirdPhoneCannotJoinAndCodesAndTokensAreFresh) {
    ServerProcess server(dir, {"--max-open-matches", "100"});
    std::set<std::string> codes, tokens;
    std::set<int> firstThrowers;
    for (int i = 0; i < 24; ++i) {
        Client a(server.port()), b(server.port());
        const Seat h = create(a);
        const Seat g = join(b, h.code);
        for (const char c : h.code)
            EXPECT_NE(std::string("ABCDEFGHJKMNPQRSTUVWXYZ23456789").find(c), std::string::npos);
        EXPECT_EQ(h.token.size(), 32u);
        EXPECT_NE(h.token, g.token);
        codes.insert(h.code);
        tokens.insert(h.token);
        tokens.insert(g.token);
        firstThrowers.insert(a.waitFor("state")["state"]["turn"].get<int>());
        if (i == 0) {
            Client c(server.port());
            c.send({{"v", 1}, {"type", "join"}, {"code", h.code}});
            EXPECT_EQ(c.waitFor("error")["error"], "match-full");
        }
    }
    EXPECT_EQ(codes.size(), 24u);
    EXPECT_EQ(tokens.size(), 48u);
    // The draw gives either player the first throw (both missing in 24 draws: 1 in 8 million).
    EXPECT_EQ(firstThrowers, (std::set<int>{1, 2}));
}

TEST_F(MatchServerTest, HostileMessagesGetTheirErrorAndChangeNothing) {
    ServerProcess server(dir, {"--max-open-matches", "3"});
    Client host(server.port()), guest(server.port());
    const Seat h = create(host);
    join(guest, h.code);
    json state = host.waitFor("state")["state"];
    Table t{{&host, &guest}};
    state = throwAt(t, state, "T20")["state"];  // one dart in, so a replay has something to repeat
    const int up = state["turn"];
    Client& mine = up == 1 ? host : guest;
    Client& theirs = up == 1 ? guest : host;

    auto current = [&](Client& c) {
        c.send({{"v", 1}, {"type", "state"}});
        json s = c.waitFor("state")["state"];
        s.erase("you");
        return s;
    };
    const json before = current(host);

    struct Case {
        const char* what;
        Client* from;
        std::string text;
        std::string error;
    };
    const std::string huge(5000, 'x');
    const std::vector<Case> cases = {
        {"not JSON", &mine, "{\"v\":1,\"type\":\"throw\",", "bad-json"},
        {"not an object", &mine, "[1,2,3]", "bad-message"},
        {"no version", &mine, R"({"type":"ping"})", "bad-version"},
        {"another version", &mine, R"({"v":4,"type":"ping"})", "bad-version"},
        {"unknown type", &mine, R"({"v":1,"type":"score","points":180})", "unknown-type"},
        {"the other player's turn", &theirs, throwMessage(2, aimAt("T20")).dump(), "not-your-turn"},
        {"a gauge past its sweep", &mine, throwMessage(2, aimAt("T20"), 0.75, 0.25).dump(), "out-of-range"},
        {"a negative gauge", &mine, throwMessage(2, aimAt("T20"), 0.25, -0.01).dump(), "out-of-range"},
        {"an aim point off the board", &mine, throwMessage(2, json{3.0, 0.0}).dump(), "out-of-range"},
        {"an aim point on the wall", &mine, throwMessage(2, json{1.9, 1.9}).dump(), "out-of-range"},
        {"a replayed dart", &mine, throwMessage(1, aimAt("T20")).dump(), "replayed"},
        {"a dart from the future", &mine, throwMessage(7, aimAt("T20")).dump(), "bad-sequence"},
        {"a fractional sequence", &mine, R"({"v":1,"type":"throw","seq":2.5,"aim":[0,0.6],"gauges":[0.25,0.25]})",
         "bad-field"},
        {"gauges as text", &mine, R"({"v":1,"type":"throw","seq":2,"aim":[0,0.6],"gauges":["a","b"]})", "bad-field"},
        {"a score instead of a throw", &mine, R"({"v":1,"type":"throw","seq":2,"score":60})", "bad-field"},
        {"a second create", &mine, R"({"v":1,"type":"create","start":501,"legs":1})", "in-match"},
    };
    for (const Case& c : cases) {
        c.from->sendRaw(c.text);
        const json e = c.from->waitFor("error");
        EXPECT_EQ(e["error"], c.error) << c.what;
        EXPECT_FALSE(e.value("message", "").empty()) << c.what;
    }

    // Connections that are not in the match.
    Client stranger(server.port());
    const std::vector<std::pair<json, std::string>> strangers = {
        {throwMessage(1, aimAt("T20")), "not-in-match"},
        {{{"v", 1}, {"type", "resume"}, {"code", h.code}, {"token", std::string(32, '0')}}, "bad-token"},
        {{{"v", 1}, {"type", "resume"}, {"code", h.code}, {"token", h.token.substr(0, 31) + "x"}}, "bad-token"},
        {{{"v", 1}, {"type", "join"}, {"code", "ZZZZZZZZ"}}, "unknown-code"},
        {{{"v", 1}, {"type", "join"}, {"code", 42}}, "bad-field"},
        {{{"v", 1}, {"type", "create"}, {"start", 401}, {"legs", 1}}, "bad-field"},
        {{{"v", 1}, {"type", "create"}, {"start", 501}, {"legs", 4}}, "bad-field"},
        {{{"v", 1}, {"type", "claim"}}, "not-in-match"},
    };
    for (const auto& [message, error] : strangers) {
        stranger.send(message);
        EXPECT_EQ(stranger.waitFor("error")["error"], error) << message.dump();
    }
    stranger.sendRaw("{}", true);
    EXPECT_EQ(stranger.waitFor("error")["error"], "bad-message");

    // A frame over the size limit closes that connection as too big (1009).
    Client big(server.port());
    big.sendRaw("{\"v\":1,\"type\":\"ping\",\"pad\":\"" + huge + "\"}");
    EXPECT_FALSE(big.receive());
    EXPECT_EQ(big.closeCode(), 1009);

    // A flood: past the burst, messages are refused as rate-limited and not acted on.
    Client flood(server.port());
    for (int i = 0; i < 200; ++i) flood.send({{"v", 1}, {"type", "ping"}, {"t", i}});
    int pongs = 0, limited = 0;
    while (auto m = flood.receive(std::chrono::milliseconds(1500))) {
        if ((*m)["type"] == "pong") ++pongs;
        if ((*m)["type"] == "error" && (*m)["error"] == "rate-limited") ++limited;
    }
    EXPECT_GT(limited, 100);
    EXPECT_LT(pongs, 100);
    EXPECT_EQ(pongs + limited, 200);

    // Wrong codes and tokens: after twenty in a minute (the stranger's three above among them),
    // an address is refused for a while.
    Client guesser(server.port());
    int unknown = 0;
    for (int i = 0; i < 25; ++i) {
        guesser.send({{"v", 1}, {"type", "join"}, {"code", "QQQQQQ" + std::to_string(10 + i)}});
        const json e = guesser.waitFor("error");
        if (e["error"] == "unknown-code") ++unknown;
        if (i >= 17) {
            EXPECT_EQ(e["error"], "rate-limited");
        }
    }
    EXPECT_EQ(unknown, 17);

    // Open matches per address.
    std::vector<std::unique_ptr<Client>> makers;
    std::string refused;
    for (int i = 0; i < 4; ++i) {
        makers.push_back(std::make_unique<Client>(server.port()));
        makers.back()->send({{"v", 1}, {"type", "create"}, {"start", 501}, {"legs", 1}});
        const json m = makers.back()->receive().value_or(json::object());
        if (m["type"] == "error") refused = m["error"];
    }
    EXPECT_EQ(refused, "too-many-matches");  // the host's match and two more are the limit of three

    EXPECT_TRUE(server.running());
    EXPECT_EQ(current(host), before);
    // And the match goes on with the next dart.
    mine.send(throwMessage(2, aimAt("S20")));
    EXPECT_EQ(theirs.waitFor("dart")["score"], 20);
}

TEST_F(MatchServerTest, PagesOfOtherSitesAreTurnedAway) {
    ServerProcess server(dir);
    EXPECT_EQ(handshakeStatus(server.port(), ""), 101);                       // not a browser
    EXPECT_EQ(handshakeStatus(server.port(), "http://127.0.0.1:8080"), 101);  // the site beside it
    EXPECT_EQ(handshakeStatus(server.port(), "http://evil.example"), 403);
    EXPECT_EQ(handshakeStatus(server.port(), "http://127.0.0.1.evil.example"), 403);
    EXPECT_EQ(handshakeStatus(server.port(), "", "/elsewhere"), 404);

    ServerProcess strict(scratch("strict"), {"--origin", "https://darts.example"});
    EXPECT_EQ(handshakeStatus(strict.port(), "https://darts.example"), 101);
    EXPECT_EQ(handshakeStatus(strict.port(), "http://127.0.0.1:8080"), 403);
}

// Plays `darts` darts at the treble 20 (the player up each time) and returns the last state.
json playDarts(Table& t, json state, int darts) {
    for (int i = 0; i < darts; ++i) state = throwAt(t, state, i % 3 == 2 ? "S5" : "T20")["state"];
    return state;
}

json resumed(Client& c, const Seat& s) {
    c.send({{"v", 1}, {"type", "resume"}, {"code", s.code}, {"token", s.token}});
    json state = c.waitFor("state")["state"];
    state.erase("you");
    for (json& p : state["players"]) p.erase("connected"), p.erase("awaySince");
    return state;
}

void killAndRestartKeepsTheMatch(ServerProcess& server, ServerProcess* second = nullptr) {
    auto* other = second ? second : &server;
    Client host(server.port()), guest(other->port());
    const Seat h = create(host);
    const Seat g = join(guest, h.code);
    json state = host.waitFor("state")["state"];
    Table t{{&host, &guest}};
    state = playDarts(t, state, 5);
    state.erase("you");
    for (json& p : state["players"]) p.erase("connected"), p.erase("awaySince");

    // Killed without warning right after acknowledging the fifth dart.
    server.restart();
    if (second) second->restart();
    Client host2(server.port()), guest2(other->port());
    EXPECT_EQ(resumed(host2, h), state);
    EXPECT_EQ(resumed(guest2, g), state);
    // The match goes on from where it was.
    Table t2{{&host2, &guest2}, 6};
    json s = host2.waitFor("state")["state"];
    (void)s;
    state["you"] = 1;
    playDarts(t2, state, 2);
}

TEST_F(MatchServerTest, AServerKilledMidLegLosesNoDartFromItsFiles) {
    ServerProcess server(dir);
    killAndRestartKeepsTheMatch(server);
}

TEST_F(MatchServerTest, AServerKilledMidLegLosesNoDartWithRedis) {
    RedisProcess redis;
    ServerProcess server(dir, {"--redis", redis.url()});
    killAndRestartKeepsTheMatch(server);
}

TEST_F(MatchServerTest, TwoProcessesAndOneRedisPlayAWholeLeg) {
    RedisProcess redis;
    ServerProcess one(dir, {"--redis", redis.url()});
    ServerProcess two(dir, {"--redis", redis.url()});
    Client host(one.port()), guest(two.port());
    const Seat h = create(host, 301);
    join(guest, h.code);
    json state = host.waitFor("state")["state"];
    Table t{{&host, &guest}};
    std::map<int, std::vector<std::string>> script = {{1, {"T20", "T20", "T20", "T20", "S11", "BULL"}},
                                                      {2, {"S1", "S1", "S1", "S1", "S1", "S1"}}};
    std::map<int, size_t> thrown;
    json last;
    while (state["status"] == "playing") {
        const int up = state["turn"];
        last = throwAt(t, state, script[up].at(thrown[up]++));
        state = last["state"];
    }
    EXPECT_EQ(last["outcome"], "match-won");
    EXPECT_EQ(state["winner"], 1);
    // Both processes see the same match; a throw on one process after it is over is refused.
    guest.send(throwMessage(t.next, aimAt("T20")));
    EXPECT_EQ(guest.waitFor("error")["error"], "match-over");
}

TEST_F(MatchServerTest, ThePlayerLeftBehindMayClaimTheMatchAfterAWhile) {
    ServerProcess server(dir, {"--claim-after", "2"});
    Client host(server.port());
    const Seat h = create(host);
    Seat g;
    {
        Client guest(server.port());
        g = join(guest, h.code);
        host.waitFor("state");
    }
    // The guest's connection is gone: the host hears they are away.
    json away = host.waitFor("state")["state"];
    EXPECT_FALSE(away["players"][1]["connected"].get<bool>());
    host.send({{"v", 1}, {"type", "claim"}});
    EXPECT_EQ(host.waitFor("error")["error"], "cannot-claim");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    host.send({{"v", 1}, {"type", "claim"}});
    const json over = host.waitFor("state")["state"];
    EXPECT_EQ(over["status"], "over");
    EXPECT_EQ(over["winner"], 1);
    EXPECT_TRUE(over["claimed"].get<bool>());
    // The guest coming back finds it over.
    Client back(server.port());
    back.send({{"v", 1}, {"type", "resume"}, {"code", g.code}, {"token", g.token}});
    EXPECT_EQ(back.waitFor("state")["state"]["status"], "over");
}

TEST_F(MatchServerTest, APlayerOnAKilledProcessIsAwayForTheOtherProcessAndTheMatchCanBeClaimed) {
    RedisProcess redis;
    ServerProcess one(dir, {"--redis", redis.url(), "--presence", "1", "--claim-after", "2"});
    ServerProcess two(dir, {"--redis", redis.url(), "--presence", "1", "--claim-after", "2"});
    Client host(one.port());
    const Seat h = create(host);
    Client guest(two.port());
    join(guest, h.code);
    // The host hears of the guest's seat, then of the guest's connection.
    json state = host.waitFor("state")["state"];
    for (int i = 0; i < 5 && !state["players"][1]["connected"].get<bool>(); ++i) state = host.waitFor("state")["state"];
    ASSERT_TRUE(state["players"][1]["connected"].get<bool>()) << state;

    // The guest's process dies without closing anything; its lease on Redis runs out, and the
    // host's process lets the guest's connection go.
    two.kill(SIGKILL);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (state["players"][1]["connected"].get<bool>() && std::chrono::steady_clock::now() < end)
        state = host.waitFor("state")["state"];
    ASSERT_FALSE(state["players"][1]["connected"].get<bool>()) << state;
    EXPECT_GT(state["players"][1]["awaySince"].get<int64_t>(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    host.send({{"v", 1}, {"type", "claim"}});
    const json over = host.waitFor("state")["state"];
    EXPECT_EQ(over["status"], "over");
    EXPECT_TRUE(over["claimed"].get<bool>());
}

}  // namespace
}  // namespace server_tests
