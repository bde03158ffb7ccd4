// Several server processes on one Redis, as they are run to hold many matches: a dart adds one
// dart to what Redis keeps, each process hears only the matches it holds, two connections of
// one player on two processes throwing the same dart at once have it taken once, a slow Redis
// holds up nothing but what waits for it, and a match kept the way servers of before kept it
// plays on. Real darts_server processes and a real redis-server, looked at with redis-cli.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <fstream>
#include <thread>

namespace server_tests {
namespace {

std::filesystem::path scratch(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(DARTS_TEST_SCRATCH) / ("scale-" + name);
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

// What redis-cli prints for the command (its arguments as the shell splits them).
std::string redisSays(const RedisProcess& redis, const std::string& command) {
    FILE* p = popen(("redis-cli -p " + std::to_string(redis.port()) + " " + command).c_str(), "r");
    std::string out;
    char buf[4096];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

int subscribers(const RedisProcess& redis, const std::string& channel) {
    // PUBSUB NUMSUB prints the channel, then its count.
    const std::string out = redisSays(redis, "PUBSUB NUMSUB " + channel);
    return std::stoi(out.substr(out.find('\n') + 1));
}

TEST(RedisScale, ADartAppendsOneDartAndLeavesWhatWasKeptAsItWas) {
    RedisProcess redis;
    ServerProcess one(scratch("append"), {"--redis", redis.url()});
    ServerProcess two(scratch("append"), {"--redis", redis.url()});
    Table t;
    seat(t, one.port(), two.port());
    const std::string code = t.seats[0].code;
    for (const char* area : {"T20", "S5", "D16"}) throwOne(t, area);

    const std::string metaBefore = redisSays(redis, "GET darts:meta:" + code);
    const std::string dartsBefore = redisSays(redis, "LRANGE darts:darts:" + code + " 0 -1");
    const std::string revBefore = redisSays(redis, "GET darts:rev:" + code);
    ASSERT_EQ(redisSays(redis, "LLEN darts:darts:" + code), "3");

    throwOne(t, "S19");  // the fourth dart, by the player up after the first three
    EXPECT_EQ(redisSays(redis, "LLEN darts:darts:" + code), "4");
    // The three darts kept before are there as they were, the new one after them; the settings
    // and seats (and their revision) are not written again for a dart.
    const std::string dartsAfter = redisSays(redis, "LRANGE darts:darts:" + code + " 0 2");
    EXPECT_EQ(dartsAfter, dartsBefore);
    const json last = json::parse(redisSays(redis, "LINDEX darts:darts:" + code + " -1"));
    EXPECT_EQ(last["score"], 19);
    EXPECT_EQ(last["multiplier"], 1);
    EXPECT_EQ(redisSays(redis, "GET darts:meta:" + code), metaBefore);
    EXPECT_EQ(redisSays(redis, "GET darts:rev:" + code), revBefore);
}

TEST(RedisScale, EachProcessHearsOnlyTheMatchesItHoldsAConnectionOf) {
    RedisProcess redis;
    ServerProcess one(scratch("channels"), {"--redis", redis.url()});
    ServerProcess two(scratch("channels"), {"--redis", redis.url()});
    Table onOne, onTwo, across;
    seat(onOne, one.port(), one.port());
    seat(onTwo, two.port(), two.port());
    seat(across, one.port(), two.port());
    const std::string a = onOne.seats[0].code, b = onTwo.seats[0].code, c = across.seats[0].code;
    // The one channel every process heard every dart on is not used; each match has its own,
    // heard by the processes its players are on.
    EXPECT_EQ(subscribers(redis, "darts:notice"), 0);
    EXPECT_EQ(subscribers(redis, "darts:notice:" + a), 1);
    EXPECT_EQ(subscribers(redis, "darts:notice:" + b), 1);
    EXPECT_EQ(subscribers(redis, "darts:notice:" + c), 2);
    // The across match still plays from one process to the other.
    throwOne(across, "T20");
    throwOne(across, "S1");

    // With process two gone (killed: nothing closed), its matches' channels lose their
    // listener and process one's do not: the listener of match a was process one's.
    two.kill(SIGKILL);
    int heardB = -1;
    for (int i = 0; i < 50 && heardB != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        heardB = subscribers(redis, "darts:notice:" + b);
    }
    EXPECT_EQ(heardB, 0);
    EXPECT_EQ(subscribers(redis, "darts:notice:" + a), 1);
    EXPECT_EQ(subscribers(redis, "darts:notice:" + c), 1);

    // The last connection of a match leaving a process ends its channel there.
    onOne.phones[0].reset();
    onOne.phones[1].reset();
    int heardA = -1;
    for (int i = 0; i < 50 && heardA != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        heardA = subscribers(redis, "darts:notice:" + a);
    }
    EXPECT_EQ(heardA, 0);
}

TEST(RedisScale, TheSameDartThrownAtOnceOnTwoProcessesIsTakenOnceAndTheStaleOneRefused) {
    RedisProcess redis;
    ServerProcess one(scratch("race"), {"--redis", redis.url(), "--rate", "1000"});
    ServerProcess two(scratch("race"), {"--redis", redis.url(), "--rate", "1000"});
    Table t;
    seat(t, one.port(), one.port());
    const std::string code = t.seats[0].code;
    // Each player's phone also resumed on the other process: two connections of one seat.
    std::unique_ptr<Client> again[2];
    for (int i = 0; i < 2; ++i) {
        again[i] = std::make_unique<Client>(two.port());
        again[i]->send({{"v", 1}, {"type", "resume"}, {"code", code}, {"token", t.seats[i].token}});
        again[i]->waitFor("state");
    }
    for (int dart = 1; dart <= 12; ++dart) {
        Client& first = t.thrower();
        Client& second = *again[t.up - 1];
        // The same dart from both connections, as nearly at once as the test can send them, and
        // a request for the state after it on each: a connection's requests are answered in
        // order, so the state comes after the answer to its throw.
        first.send(throwMessage(t.next, aimAt("S1")));
        second.send(throwMessage(t.next, aimAt("S1")));
        first.send({{"v", 1}, {"type", "state"}});
        second.send({{"v", 1}, {"type", "state"}});
        // One of the two is taken: its connection hears the dart. The other is refused as a
        // dart already thrown (with the dart as it came out), and hears the dart too.
        struct Heard {
            int darts = 0, refused = 0;
            json state;
        } heard[2];
        Client* connections[2] = {&first, &second};
        for (int i = 0; i < 2; ++i)
            for (;;) {
                const auto m = connections[i]->receive();
                ASSERT_TRUE(m) << "dart " << t.next;
                if ((*m)["type"] == "state" && (*m)["reason"] == "request") break;
                if ((*m)["type"] == "dart" && (*m)["seq"] == t.next) {
                    ++heard[i].darts;
                    heard[i].state = (*m)["state"];
                } else if ((*m)["type"] == "error") {
                    EXPECT_EQ((*m)["error"], "replayed") << *m;
                    EXPECT_EQ((*m)["dart"]["seq"], t.next) << *m;
                    ++heard[i].refused;
                }
            }
        // The refused connection's dart may come after its state (it is told when the other
        // process's notice arrives): wait for it.
        for (int i = 0; i < 2; ++i)
            while (heard[i].darts == 0) {
                const auto m = connections[i]->receive();
                ASSERT_TRUE(m) << "dart " << t.next;
                if ((*m)["type"] == "dart" && (*m)["seq"] == t.next) {
                    ++heard[i].darts;
                    heard[i].state = (*m)["state"];
                }
            }
        EXPECT_EQ(heard[0].darts, 1) << "dart " << t.next;
        EXPECT_EQ(heard[1].darts, 1) << "dart " << t.next;
        EXPECT_EQ(heard[0].refused + heard[1].refused, 1) << "dart " << t.next;
        EXPECT_EQ(redisSays(redis, "LLEN darts:darts:" + code), std::to_string(t.next)) << "dart " << t.next;
        const json state = heard[0].state;
        ASSERT_FALSE(state.is_null());
        t.up = state["turn"].get<int>();
        ++t.next;
    }
    // Twelve single 1s, six for each: both on 295.
    t.phones[0]->send({{"v", 1}, {"type", "state"}});
    const json state = t.phones[0]->waitFor("state")["state"];
    EXPECT_EQ(state["darts"], 12);
    EXPECT_EQ(state["players"][0]["count"], 295);
    EXPECT_EQ(state["players"][1]["count"], 295);
}

// Redis stopped (SIGSTOP) while a dart waits for it, and started again (SIGCONT) at the end of
// the scope, whatever the test found.
struct Stopped {
    explicit Stopped(const RedisProcess& r) : pid(r.pid()) { ::kill(pid, SIGSTOP); }
    ~Stopped() { resume(); }
    void resume() {
        if (pid > 0) ::kill(pid, SIGCONT);
        pid = -1;
    }
    int pid;
};

TEST(RedisScale, WhileRedisIsStoppedTheServerStillAnswersPingsAndTheWaitingDartIsTakenAfter) {
    RedisProcess redis;
    ServerProcess server(scratch("stopped"), {"--redis", redis.url()});
    Table t;
    seat(t, server.port(), server.port());
    throwOne(t, "T20");
    Client bystander(server.port());  // connected before, in no match

    Stopped stopped(redis);
    t.thrower().send(throwMessage(t.next, aimAt("S20")));
    // The dart waits for Redis; meanwhile the server's thread answers the thrower, another
    // connection, and a connection made now.
    const auto asked = std::chrono::steady_clock::now();
    t.thrower().send({{"v", 1}, {"type", "ping"}, {"t", 1}});
    const auto pong = t.thrower().receive(std::chrono::seconds(1));
    ASSERT_TRUE(pong);
    EXPECT_EQ((*pong)["type"], "pong");
    EXPECT_EQ((*pong)["t"], 1);
    bystander.send({{"v", 1}, {"type", "ping"}, {"t", 2}});
    const auto other = bystander.receive(std::chrono::seconds(1));
    ASSERT_TRUE(other);
    EXPECT_EQ((*other)["t"], 2);
    Client newcomer(server.port());
    newcomer.send({{"v", 1}, {"type", "ping"}, {"t", 3}});
    const auto third = newcomer.receive(std::chrono::seconds(1));
    ASSERT_TRUE(third);
    EXPECT_EQ((*third)["t"], 3);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    stopped.resume();
    const json mine = t.thrower().waitFor("dart");
    EXPECT_EQ(mine["seq"], 2);
    EXPECT_EQ(mine["score"], 20);
    EXPECT_EQ(t.other().waitFor("dart")["seq"], 2);
    EXPECT_EQ(redisSays(redis, "LLEN darts:darts:" + t.seats[0].code), "2");
}

TEST(RedisScale, AMatchKeptInTheOneKeyOfBeforeIsResumedAndMovedToTheListAtItsNextChange) {
    const std::filesystem::path dir = scratch("old-key");
    RedisProcess redis;
    std::string code;
    Seat seats[2];
    int first = 0;
    {
        ServerProcess server(dir, {"--redis", redis.url()});
        Table t;
        seat(t, server.port(), server.port());
        first = t.up;
        for (const char* area : {"T20", "S5", "D16"}) throwOne(t, area);
        code = t.seats[0].code;
        seats[0] = t.seats[0];
        seats[1] = t.seats[1];
    }
    // The match written again as one key holding everything, as servers of before wrote it.
    json whole = json::parse(redisSays(redis, "GET darts:meta:" + code));
    whole["darts"] = json::array();
    for (int i = 0; i < 3; ++i)
        whole["darts"].push_back(json::parse(redisSays(redis, "LINDEX darts:darts:" + code + " " + std::to_string(i))));
    {
        std::ofstream out(dir / "whole.json");
        out << whole.dump();
    }
    redisSays(redis, "-x SET darts:match:" + code + " < " + (dir / "whole.json").string());
    redisSays(redis, "DEL darts:meta:" + code + " darts:darts:" + code + " darts:rev:" + code);
    ASSERT_EQ(redisSays(redis, "EXISTS darts:match:" + code), "1");

    ServerProcess server(dir, {"--redis", redis.url()});
    Table t;
    t.phones[0] = std::make_unique<Client>(server.port());
    t.phones[1] = std::make_unique<Client>(server.port());
    json state;
    for (int i = 0; i < 2; ++i) {
        t.seats[i] = seats[i];
        t.phones[i]->send({{"v", 1}, {"type", "resume"}, {"code", code}, {"token", seats[i].token}});
        state = t.phones[i]->waitFor("state")["state"];
    }
    // The first thrower's treble 20, 5 and double 16: 301 - 97 = 204; the other still on 301.
    EXPECT_EQ(state["darts"], 3);
    EXPECT_EQ(state["players"][first - 1]["count"], 204);
    EXPECT_EQ(state["players"][2 - first]["count"], 301);
    EXPECT_EQ(state["turn"], 3 - first);
    EXPECT_EQ(redisSays(redis, "EXISTS darts:match:" + code), "0");
    EXPECT_EQ(redisSays(redis, "LLEN darts:darts:" + code), "3");

    t.up = 3 - first;
    t.next = 4;
    throwOne(t, "S1");
    EXPECT_EQ(redisSays(redis, "LLEN darts:darts:" + code), "4");
}

}  // namespace
}  // namespace server_tests
