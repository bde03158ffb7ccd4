// Everything ends, and only the server's own names are let in: a real darts_server with its limits
// set low, met by the faults and attacks they are there for.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace server_tests {
namespace {

std::filesystem::path scratch(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(DARTS_TEST_SCRATCH) / ("limits-" + name);
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

json resume(Client& c, const Seat& s) {
    c.send({{"v", 1}, {"type", "resume"}, {"code", s.code}, {"token", s.token}});
    const auto m = c.receive();
    return m ? *m : json::object();
}

// The player up throws at `area`; both phones hear of it.
json throwAt(Client* phones[2], int& next, const json& state, const std::string& area) {
    const int up = state["turn"].get<int>();
    phones[up - 1]->send(throwMessage(next, aimAt(area)));
    const json a = phones[0]->waitFor("dart");
    phones[1]->waitFor("dart");
    EXPECT_EQ(a["seq"], next);
    ++next;
    return a;
}

void openAndFinishedMatchesAreLetGo(const std::vector<std::string>& options, const std::filesystem::path& dir) {
    std::vector<std::string> o = {"--open-expiry", "2", "--keep-finished", "2", "--max-open-matches", "3"};
    o.insert(o.end(), options.begin(), options.end());
    ServerProcess server(dir, o);
    Client first(server.port()), second(server.port());
    const Seat open = create(first);
    create(second);

    // A finished match (player 1 checks out in six darts against single 1s) and one being played.
    Client host(server.port()), guest(server.port());
    const Seat done = create(host);
    join(guest, done.code);
    Client* phones[2] = {&host, &guest};
    int next = 1;
    json state = host.waitFor("state")["state"];
    std::vector<std::string> one = {"T20", "T20", "T20", "T20", "S11", "BULL"};
    size_t thrown = 0;
    while (state["status"] == "playing")
        state = throwAt(phones, next, state, state["turn"] == 1 ? one.at(thrown++) : "S1")["state"];
    ASSERT_EQ(state["winner"], 1);
    Client playingHost(server.port()), playingGuest(server.port());
    const Seat playing = create(playingHost, 501);
    join(playingGuest, playing.code);
    // The address holds three matches that are not over: a fourth is refused.
    Client third(server.port());
    third.send({{"v", 1}, {"type", "create"}, {"start", 301}, {"legs", 1}});
    EXPECT_EQ(third.waitFor("error")["error"], "too-many-matches");

    // Both let go after their while: the phone waiting at the open match hears that it is gone.
    const json gone = first.waitFor("error");
    EXPECT_EQ(gone["error"], "expired");
    std::this_thread::sleep_for(std::chrono::seconds(2));
    server.restart();  // and gone for good
    Client late(server.port());
    EXPECT_EQ(resume(late, open)["error"], "unknown-code");
    EXPECT_EQ(resume(late, done)["error"], "unknown-code");
    // The match being played stays, however long.
    EXPECT_EQ(resume(late, playing)["state"]["status"], "playing");
    // The address may make matches again.
    Client again(server.port());
    EXPECT_EQ(create(again).code.size(), 8u);
}

TEST(Limits, OpenMatchesNobodyJoinsAndFinishedMatchesAreLetGoInTheFiles) {
    openAndFinishedMatchesAreLetGo({}, scratch("expiry-files"));
}

TEST(Limits, OpenMatchesNobodyJoinsAndFinishedMatchesAreLetGoInRedis) {
    RedisProcess redis;
    openAndFinishedMatchesAreLetGo({"--redis", redis.url()}, scratch("expiry-redis"));
}

TEST(Limits, ALegThatReachesTheDartLimitEndsTheMatchDrawn) {
    ServerProcess server(scratch("dart-limit"), {"--leg-dart-limit", "10"});
    Client host(server.port()), guest(server.port());
    const Seat h = create(host, 301);
    join(guest, h.code);
    Client* phones[2] = {&host, &guest};
    int next = 1;
    json state = host.waitFor("state")["state"];
    const int first = state["turn"].get<int>();
    json last;
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(state["status"], "playing") << "dart " << i + 1;
        last = throwAt(phones, next, state, "S1");
        state = last["state"];
    }
    // Ten single 1s: the first thrower's turns of three darts and three, the other's of three and
    // one (295 and 297 left), and the tenth dart ends the match drawn.
    EXPECT_EQ(last["outcome"], "match-drawn");
    EXPECT_EQ(state["status"], "over");
    EXPECT_EQ(state["winner"], 0);
    EXPECT_EQ(state["drawn"], true);
    EXPECT_EQ(state["players"][first - 1]["count"], 295);
    EXPECT_EQ(state["players"][2 - first]["count"], 297);
    phones[state["turn"].get<int>() - 1]->send(throwMessage(11, aimAt("S1")));
    EXPECT_EQ(phones[state["turn"].get<int>() - 1]->waitFor("error")["error"], "match-over");
}

TEST(Limits, TheDefaultDartLimitIsTwoHundredDartsALeg) {
    // Two hundred darts as fast as the test can send them: the messages' rate limit is not what
    // is tried here.
    ServerProcess server(scratch("dart-limit-default"), {"--rate", "1000"});
    Client host(server.port()), guest(server.port());
    const Seat h = create(host, 501);
    join(guest, h.code);
    Client* phones[2] = {&host, &guest};
    int next = 1;
    json state = host.waitFor("state")["state"];
    const int first = state["turn"].get<int>();
    json last;
    // Two hundred single 1s: 34 turns of the first thrower (the last of two darts) and 33 of
    // the other, 101 and 99 darts, nobody near a finish.
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(state["status"], "playing") << "dart " << i + 1;
        last = throwAt(phones, next, state, "S1");
        state = last["state"];
    }
    EXPECT_EQ(last["outcome"], "match-drawn");
    EXPECT_EQ(state["players"][first - 1]["count"], 400);
    EXPECT_EQ(state["players"][2 - first]["count"], 402);
    EXPECT_EQ(state["status"], "over");
}

TEST(Limits, ADartAddsOneDartToTheJournalNotTheWholeMatch) {
    const std::filesystem::path dir = scratch("append");
    ServerProcess server(dir, {"--leg-dart-limit", "0"});
    Client host(server.port()), guest(server.port());
    const Seat h = create(host, 501);
    join(guest, h.code);
    Client* phones[2] = {&host, &guest};
    int next = 1;
    json state = host.waitFor("state")["state"];
    const auto journal = dir / "journal.log";
    // What one dart adds to the journal, early in the match and after 150 darts.
    auto oneDart = [&] {
        const auto before = std::filesystem::file_size(journal);
        state = throwAt(phones, next, state, "S1")["state"];
        return std::filesystem::file_size(journal) - before;
    };
    const auto early = oneDart();
    while (next <= 150) state = throwAt(phones, next, state, "S1")["state"];
    const auto late = oneDart();
    // The match's settings and one dart: under 1.5 kB either way, where the whole match of 150
    // darts is over 20 kB (a dart alone is about 130 bytes).
    EXPECT_LT(early, 1500u);
    EXPECT_LT(late, 1500u);
    EXPECT_LT(late, early + 16);
}

TEST(Limits, ADartPushesOneDartInRedisNotTheWholeMatch) {
    RedisProcess redis;
    ServerProcess server(scratch("append-redis"), {"--redis", redis.url(), "--leg-dart-limit", "0"});
    Client host(server.port()), guest(server.port());
    const Seat h = create(host, 501);
    join(guest, h.code);
    Client* phones[2] = {&host, &guest};
    int next = 1;
    json state = host.waitFor("state")["state"];
    while (next <= 120) state = throwAt(phones, next, state, "S1")["state"];
    // What Redis holds: the darts in a list (a dart pushes one), the settings and seats apart.
    auto redisSays = [&](const std::string& command) {
        const std::string port = redis.url().substr(redis.url().rfind(':') + 1);
        FILE* p = popen(("redis-cli -p " + port + " " + command).c_str(), "r");
        std::string out;
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
        return out;
    };
    const int listed = std::stoi(redisSays("LLEN darts:darts:" + h.code));
    EXPECT_EQ(listed, 120);
    const int meta = std::stoi(redisSays("STRLEN darts:meta:" + h.code));
    EXPECT_LT(meta, 1000);  // the settings and seats only: no dart in it
    EXPECT_EQ(redisSays("EXISTS darts:match:" + h.code), "0\n");
}

int64_t cpuTicks(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string s;
    std::getline(in, s);
    std::istringstream fields(s.substr(s.rfind(')') + 2));
    std::string f;
    int64_t user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) user = std::stoll(f);
        if (i == 15) system = std::stoll(f);
    }
    return user + system;
}

TEST(Limits, OutOfFileDescriptorsTheServerWaitsInsteadOfSpinningAndTakesConnectionsAgainOnceSomeClose) {
#if defined(__SANITIZE_ADDRESS__)
    // The server under test is built with the tests: the sanitizers' runtime opens descriptors
    // of its own (its checks read the process's maps), and one held to 40 has none to give it.
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors a server held to 40 does not have";
#endif
    const std::filesystem::path dir = scratch("descriptors");
    const std::filesystem::path log = dir / "server.log";
    // 40 descriptors: the journal, the listening socket, the standard ones and some thirty more.
    ServerProcess server(dir / "state", {"--max-connections-per-address", "1000"}, {.log = log, .openFiles = 40});
    // Connections that never send their request: each holds one of the server's descriptors
    // (for the ten seconds a request may take), until none is left and more wait to be taken.
    boost::asio::io_context io;
    std::vector<std::unique_ptr<boost::asio::ip::tcp::socket>> held;
    for (int i = 0; i < 60; ++i) {
        held.push_back(std::make_unique<boost::asio::ip::tcp::socket>(io));
        held.back()->connect({boost::asio::ip::make_address("127.0.0.1"), server.port()});
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const int64_t before = cpuTicks(server.pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const int64_t spent = cpuTicks(server.pid()) - before;
    std::ifstream said(log);
    const std::string text((std::istreambuf_iterator<char>(said)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("cannot take a connection"), std::string::npos) << "it never ran out: " << text;
    // Two seconds out of descriptors cost well under a tenth of a core (spinning takes all of it).
    EXPECT_LT(spent, sysconf(_SC_CLK_TCK) / 5) << spent << " ticks in 2 s";

    // The connections go: a new phone is let in at once and plays.
    held.clear();
    const auto start = std::chrono::steady_clock::now();
    Client late(server.port());
    late.send({{"v", 1}, {"type", "ping"}, {"t", 3}});
    EXPECT_EQ(late.waitFor("pong")["t"], 3);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
}

TEST(Limits, OnlyTheServersOwnNamesAreLetInSoDnsRebindingIsRefused) {
    ServerProcess server(scratch("names"), {"--name", "darts.lan"});
    const uint16_t port = server.port();
    const std::string p = ":" + std::to_string(port);
    struct Case {
        const char* what;
        std::string host, origin;
        int status;
    };
    const std::vector<Case> cases = {
        {"the site beside it on loopback (the browser tests' page)", "127.0.0.1" + p, "http://127.0.0.1:8080", 101},
        {"the site by the name localhost", "localhost" + p, "http://localhost:8080", 101},
        {"IPv6 loopback", "[::1]" + p, "http://[::1]:8080", 101},
        {"an address on the network", "192.168.1.20" + p, "http://192.168.1.20:8080", 101},
        {"a name given with --name", "darts.lan" + p, "http://darts.lan:8080", 101},
        {"a name given with --name, in capitals", "DARTS.LAN" + p, "http://darts.lan:8080", 101},
        {"DNS rebinding: Host and Origin both another site's name", "evil.example" + p, "http://evil.example" + p, 403},
        {"another site's name that ends like ours", "evil-darts.lan" + p, "http://evil-darts.lan" + p, 403},
        {"another site's page on our name", "darts.lan" + p, "http://evil.example", 403},
        {"a page whose origin is null", "127.0.0.1" + p, "null", 403},
        {"not a browser (no Origin) by any name", "evil.example" + p, "", 101},
    };
    for (const Case& c : cases) EXPECT_EQ(handshakeStatus(port, c.origin, "/match", c.host), c.status) << c.what;

    ServerProcess behindProxy(scratch("names-proxy"), {"--origin", "https://darts.example"});
    EXPECT_EQ(handshakeStatus(behindProxy.port(), "https://darts.example", "/match", "darts.example"), 101);
    EXPECT_EQ(handshakeStatus(behindProxy.port(), "https://darts.example", "/match", "rebound.example"), 403);
}

TEST(Limits, WrongCodesFromAnAddressNeverBlockItsCorrectResumeNorAJoinOfItsOwnMatch) {
    ServerProcess server(scratch("wrong-codes"));
    Client host(server.port());
    const Seat h = create(host);
    // Thirty wrong codes from this address: past twenty in a minute they are refused.
    Client guesser(server.port());
    std::string last;
    for (int i = 0; i < 30; ++i) {
        guesser.send({{"v", 1}, {"type", "join"}, {"code", "QQQQQQ" + std::to_string(10 + i)}});
        last = guesser.waitFor("error")["error"];
    }
    EXPECT_EQ(last, "rate-limited");
    // A wrong token is refused as well...
    Client wrong(server.port());
    EXPECT_EQ(resume(wrong, {h.code, std::string(32, '0'), 1})["error"], "rate-limited");
    // ...but the host's phone coming back with its token is let in,
    Client back(server.port());
    const json state = resume(back, h);
    EXPECT_EQ(state["type"], "state") << state;
    // and the friend on the same network joins the match made there.
    Client guest(server.port());
    EXPECT_EQ(join(guest, h.code).player, 2);
}

}  // namespace
}  // namespace server_tests
