// Nothing acknowledged is lost and nothing unreadable is thrown away: a real darts_server made to
// meet real faults (a full file system, kill -9 at random moments, a damaged journal, Redis killed
// and started again) while real phones' connections play on.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

namespace server_tests {
namespace {

std::filesystem::path scratch(const std::string& name) {
    const std::filesystem::path p = std::filesystem::path(DARTS_TEST_SCRATCH) / ("durable-" + name);
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

std::string contents(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The files beside the journal whose names start with `prefix` (journal.log.cut-, ...).
std::vector<std::filesystem::path> besides(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<std::filesystem::path> found;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind(prefix, 0) == 0) found.push_back(e.path());
    return found;
}

// Both phones back after the server (or its store) came back: each resumes its seat.
json resumeBoth(Table& t, uint16_t host, uint16_t guest) {
    t.phones[0] = std::make_unique<Client>(host);
    t.phones[1] = std::make_unique<Client>(guest);
    json state;
    for (int i = 0; i < 2; ++i) {
        t.phones[i]->send({{"v", 1}, {"type", "resume"}, {"code", t.seats[i].code}, {"token", t.seats[i].token}});
        state = t.phones[i]->waitFor("state")["state"];
    }
    t.up = state["turn"].get<int>();
    return state;
}

// ---- A full disk ----

// A file system of a few hundred kilobytes: tmpfs, or an ext4 file system in a file on a loop
// device where tmpfs cannot be mounted. Neither without the right to mount: `why` says so.
struct SmallDisk {
    std::filesystem::path dir;
    bool mounted = false;
    std::string why;

    explicit SmallDisk(std::filesystem::path at) : dir(std::move(at)) {
        std::filesystem::create_directories(dir);
        if (std::system(("mount -t tmpfs -o size=384k tmpfs '" + dir.string() + "' 2>/dev/null").c_str()) == 0) {
            mounted = true;
            return;
        }
        const std::string image = dir.string() + ".img";
        if (std::system(("truncate -s 2M '" + image + "' && mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1 && " +
                         "mount -o loop '" + image + "' '" + dir.string() + "' 2>/dev/null")
                            .c_str()) == 0) {
            mounted = true;
            return;
        }
        why = "neither a tmpfs nor a loop device could be mounted (the tests need to run as root for this one)";
    }
    ~SmallDisk() {
        if (mounted) (void)std::system(("umount '" + dir.string() + "'").c_str());
    }

    // Fills what is left with one file, to the last byte it takes.
    void fill() {
        const int fd = ::open((dir / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        EXPECT_EQ(errno, ENOSPC);
        ::close(fd);
    }
    void free() { std::filesystem::remove(dir / "filler"); }
};

TEST(Durability, AFullDiskIsAnsweredUnavailableHeartbeatsGoOnAndTheSameDartIsTakenOnceThereIsRoom) {
    const std::filesystem::path base = scratch("full-disk");
    SmallDisk disk(base / "disk");
    if (!disk.mounted) GTEST_SKIP() << disk.why;
    const std::filesystem::path state = disk.dir / "state", log = base / "server.log";
    ServerProcess server(state, {"--leg-dart-limit", "0"}, {.log = log});
    Table t;
    seat(t, server.port(), server.port());
    for (int i = 0; i < 4; ++i) throwOne(t);

    // The disk full: a dart now may fit in what the journal's last block has left, but within a
    // few the journal cannot take one and the thrower hears `unavailable`, with its number.
    disk.fill();
    json refused;
    for (int i = 0; i < 30 && refused.is_null(); ++i) {
        t.thrower().send(throwMessage(t.next, aimAt("S1")));
        const auto m = t.thrower().receive();
        ASSERT_TRUE(m) << "no answer to a throw while the disk is full";
        if ((*m)["type"] == "dart") {  // it still fitted: both phones hear of it
            EXPECT_EQ((*m)["seq"], t.next);
            EXPECT_EQ(t.other().waitFor("dart")["seq"], t.next);
            t.up = (*m)["state"]["turn"].get<int>();
            ++t.next;
            continue;
        }
        refused = *m;
    }
    ASSERT_FALSE(refused.is_null()) << "the journal took thirty darts on a full disk";
    EXPECT_EQ(refused["error"], "unavailable") << refused;
    EXPECT_EQ(refused["seq"], t.next);
    EXPECT_EQ(refused["request"], "throw");

    // Heartbeats go on, and the friend heard of no dart that was not kept: the next thing the
    // friend's phone hears after the darts kept is the answer to its own ping.
    for (Client* c : {&t.thrower(), &t.other()}) {
        c->send({{"v", 1}, {"type", "ping"}, {"t", 7}});
        const auto m = c->receive();
        ASSERT_TRUE(m) << "no pong while the disk is full";
        EXPECT_EQ((*m)["type"], "pong") << *m;
        EXPECT_EQ((*m)["t"], 7);
    }
    // How many darts the journal still took (those the thrower heard of as darts).
    t.thrower().send({{"v", 1}, {"type", "state"}});
    const int kept = t.thrower().waitFor("state")["state"]["darts"].get<int>();
    EXPECT_EQ(kept, t.next - 1);

    // Room again: the same dart is sent again and taken, and both phones hear it in order.
    disk.free();
    t.thrower().send(throwMessage(t.next, aimAt("S1")));
    const json mine = t.thrower().waitFor("dart");
    const json theirs = t.other().waitFor("dart");
    EXPECT_EQ(mine["seq"], t.next);
    EXPECT_EQ(theirs["seq"], t.next);
    EXPECT_EQ(theirs["state"]["players"], mine["state"]["players"]);
    t.up = mine["state"]["turn"].get<int>();
    ++t.next;
    throwOne(t);

    // Killed and started again: every dart acknowledged is there, each player on 301 less one
    // a dart (single 1s), and nothing had to be cut from the journal.
    const int acknowledged = t.next - 1;
    server.restart();
    const json back = resumeBoth(t, server.port(), server.port());
    EXPECT_EQ(back["darts"], acknowledged);
    EXPECT_EQ(back["players"][0]["count"].get<int>() + back["players"][1]["count"].get<int>(), 602 - acknowledged);
    EXPECT_EQ(contents(log).find("cut"), std::string::npos) << contents(log);
    EXPECT_NE(contents(log).find("No space left on device"), std::string::npos) << contents(log);
}

// ---- kill -9 ----

TEST(Durability, KilledAtRandomMomentsOf200ThrowsTheServerKeepsEveryAcknowledgedDart) {
    const std::filesystem::path dir = scratch("kill");
    ServerProcess server(dir, {"--leg-dart-limit", "0"});
    Table t;
    seat(t, server.port(), server.port());
    const int first = t.up;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    std::set<int> kills;
    while (kills.size() < 12) kills.insert(std::uniform_int_distribution<int>(1, 200)(random));

    int acknowledged = 0;
    while (t.next <= 200) {
        const int seq = t.next;
        if (!kills.count(seq)) {
            throwOne(t);
            acknowledged = seq;
            continue;
        }
        kills.erase(seq);
        // The throw goes out and the server is killed a moment later: before it read it, while it
        // writes or syncs the journal, or after it answered.
        t.thrower().send(throwMessage(seq, aimAt("S1")));
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        server.kill(SIGKILL);
        // Whatever reached the thrower before the kill was acknowledged.
        while (const auto m = t.thrower().receive(std::chrono::milliseconds(200)))
            if ((*m)["type"] == "dart" && (*m)["seq"] == seq) acknowledged = seq;
        server.restart();
        const json back = resumeBoth(t, server.port(), server.port());
        const int darts = back["darts"].get<int>();
        ASSERT_GE(darts, acknowledged) << "an acknowledged dart was lost (dart " << seq << ")";
        ASSERT_LE(darts, seq);
        t.next = darts + 1;  // a dart the server never kept is thrown again
    }
    server.restart();
    const json end = resumeBoth(t, server.port(), server.port());
    EXPECT_EQ(end["darts"], 200);
    // Single 1s: 34 turns of the first thrower (the last of two darts), 101 darts, and 99 of the other.
    EXPECT_EQ(end["players"][first - 1]["count"], 200);
    EXPECT_EQ(end["players"][2 - first]["count"], 202);
    // And the phone that resumes from the start hears all 200, in order.
    Client reader(server.port());
    reader.send({{"v", 1}, {"type", "resume"}, {"code", t.seats[0].code}, {"token", t.seats[0].token}, {"since", 0}});
    reader.waitFor("state");
    for (int seq = 1; seq <= 200; ++seq) ASSERT_EQ(reader.waitFor("dart")["seq"], seq);
}

// ---- A damaged journal ----

// A journal written by the server: two matches, of three darts and two.
struct Written {
    Seat a[2], b[2];
};
Written writeTwoMatches(const std::filesystem::path& dir) {
    ServerProcess server(dir);
    Written w;
    Table one, two;
    seat(one, server.port(), server.port());
    seat(two, server.port(), server.port());
    for (int i = 0; i < 3; ++i) throwOne(one);
    for (int i = 0; i < 2; ++i) throwOne(two);
    for (int i = 0; i < 2; ++i) w.a[i] = one.seats[i], w.b[i] = two.seats[i];
    return w;  // the server is killed (SIGKILL) as it goes
}

// The match's darts as a restarted server has them, or -1 when it has no such match.
int darts(uint16_t port, const Seat& s) {
    Client c(port);
    c.send({{"v", 1}, {"type", "resume"}, {"code", s.code}, {"token", s.token}});
    const auto m = c.receive();
    if (!m) return -2;
    if ((*m)["type"] == "error") return (*m)["error"] == "unknown-code" ? -1 : -3;
    return (*m)["state"]["darts"].get<int>();
}

TEST(Durability, ATornLastRecordIsCutAtTheLastWholeOneAndKeptBeside) {
    const std::filesystem::path base = scratch("torn"), dir = base / "state", log = base / "server.log";
    const Written w = writeTwoMatches(dir);
    // The last write torn 25 bytes before its end, as a machine stopped in the middle leaves it.
    const std::string journal = contents(dir / "journal.log");
    const size_t lastStart = journal.rfind('\n', journal.size() - 2) + 1;
    const std::string torn = journal.substr(lastStart, journal.size() - lastStart - 25);
    std::filesystem::resize_file(dir / "journal.log", journal.size() - 25);
    // Which match the last record was of, and how many darts each had before it.
    const bool lastIsB = torn.find(w.b[0].code) != std::string::npos;

    ServerProcess server(dir, {}, {.log = log});
    const std::string said = contents(log);
    EXPECT_NE(said.find("cut " + std::to_string(torn.size()) + " bytes at byte " + std::to_string(lastStart)),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("torn"), std::string::npos) << said;
    const auto cut = besides(dir, "journal.log.cut-");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(contents(cut[0]), torn);
    // The last record was the last presence change or dart of a match: the darts are all there
    // but, at most, the last one's.
    const int a = darts(server.port(), w.a[0]), b = darts(server.port(), w.b[0]);
    EXPECT_TRUE(lastIsB ? (a == 3 && (b == 2 || b == 1)) : (b == 2 && (a == 3 || a == 2))) << a << " " << b;

    // The next dart follows the last whole record, not the torn one, and is there after another
    // kill: nothing more to cut.
    Table t;
    t.seats[0] = w.a[0], t.seats[1] = w.a[1];
    t.next = resumeBoth(t, server.port(), server.port())["darts"].get<int>() + 1;
    throwOne(t);
    server.restart();
    EXPECT_EQ(darts(server.port(), w.a[0]), a + 1);
    EXPECT_EQ(contents(log).find("cut", said.size()), std::string::npos) << "cut again: " << contents(log);
}

TEST(Durability, ADamagedRecordInTheMiddleIsCutWithWhatDependsOnItAndEverythingElseIsKept) {
    const std::filesystem::path base = scratch("damaged"), dir = base / "state", log = base / "server.log";
    const Written w = writeTwoMatches(dir);
    // One byte changed inside the record that added match A's second dart.
    std::string journal = contents(dir / "journal.log");
    size_t at = std::string::npos;
    for (size_t pos = 0; pos < journal.size();) {
        const size_t nl = journal.find('\n', pos);
        const std::string line = journal.substr(pos, nl - pos);
        if (line.find("\"from\":1,") != std::string::npos && line.find(w.a[0].code) != std::string::npos) at = pos;
        pos = nl + 1;
    }
    ASSERT_NE(at, std::string::npos);
    const size_t name = journal.find("\"ANN\"", at);
    ASSERT_NE(name, std::string::npos);
    journal[name + 1] = 'X';  // ANN becomes XNN: the checksum no longer matches
    std::ofstream(dir / "journal.log", std::ios::binary | std::ios::trunc) << journal;

    ServerProcess server(dir, {}, {.log = log});
    const std::string said = contents(log);
    EXPECT_NE(said.find("checksum"), std::string::npos) << said;
    EXPECT_NE(said.find("at byte " + std::to_string(at)), std::string::npos) << said;
    // Match A keeps its first dart (the later ones need the second); match B is whole.
    EXPECT_EQ(darts(server.port(), w.a[0]), 1);
    EXPECT_EQ(darts(server.port(), w.b[0]), 2);
    const auto cut = besides(dir, "journal.log.cut-");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_NE(contents(cut[0]).find("XNN"), std::string::npos);  // the damaged record is kept
}

TEST(Durability, AJournalThatCannotBeReadIsKeptAsideUnderAnotherNameAndTheServerSaysSo) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string noise(3000, '\0');
    std::mt19937 random(29);
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);
    noise[0] = 'Q';  // not the start of any journal
    const std::vector<Case> cases = {{"random bytes", noise}, {"an empty file", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path base = scratch("unreadable"), dir = base / "state", log = base / "server.log";
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "journal.log", std::ios::binary) << c.bytes;
        ServerProcess server(dir, {}, {.log = log});
        const std::string said = contents(log);
        EXPECT_NE(said.find("cannot be read"), std::string::npos) << said;
        const auto aside = besides(dir, "journal.log.unreadable-");
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(contents(aside[0]), c.bytes);  // as it was, not written over
        EXPECT_NE(said.find(aside[0].filename().string()), std::string::npos) << said;
        // The server plays on with a journal of its own beside it.
        Table t;
        seat(t, server.port(), server.port());
        throwOne(t);
        server.restart();
        EXPECT_EQ(darts(server.port(), t.seats[0]), 1);
        EXPECT_EQ(besides(dir, "journal.log.unreadable-").size(), 1u);
    }
}

// ---- Redis killed and started again ----

TEST(Durability, WhileRedisIsAwayADartIsAnsweredUnavailableAndTheSameDartIsTakenWhenItIsBack) {
    const std::filesystem::path dir = scratch("redis");
    std::filesystem::create_directories(dir / "redis");
    RedisProcess redis(dir / "redis");
    // The two phones on two server processes: the friend's hears of the dart through Redis.
    ServerProcess one(dir, {"--redis", redis.url(), "--presence", "3"});
    ServerProcess two(dir, {"--redis", redis.url(), "--presence", "3"});
    Table t;
    seat(t, one.port(), two.port());
    // The host's phone hears the guest arrive on the other process.
    for (int i = 0; i < 3; ++i) throwOne(t);

    redis.kill(SIGKILL);
    t.thrower().send(throwMessage(t.next, aimAt("T20")));
    const json refused = t.thrower().waitFor("error");
    EXPECT_EQ(refused["error"], "unavailable");
    EXPECT_EQ(refused["seq"], t.next);
    t.thrower().send({{"v", 1}, {"type", "ping"}, {"t", 1}});
    EXPECT_EQ(t.thrower().waitFor("pong")["t"], 1);

    redis.restart();
    // The phone sends the same dart again; once the server reaches Redis it is taken, and the
    // friend's phone (on the other process, whose subscription may come back after the dart's
    // notice) hears it in order.
    json dart;
    for (int attempt = 0; attempt < 50 && dart.is_null(); ++attempt) {
        t.thrower().send(throwMessage(t.next, aimAt("T20")));
        const auto m = t.thrower().receive();
        ASSERT_TRUE(m);
        if ((*m)["type"] == "dart") dart = *m;
        if ((*m)["type"] == "error") {
            ASSERT_EQ((*m)["error"], "unavailable") << *m;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ASSERT_FALSE(dart.is_null());
    EXPECT_EQ(dart["seq"], t.next);
    EXPECT_EQ(dart["score"], 60);
    const json theirs = t.other().waitFor("dart");
    EXPECT_EQ(theirs["seq"], t.next);
    EXPECT_EQ(theirs["state"]["players"], dart["state"]["players"]);
}

// ---- A phone that missed darts ----

TEST(Durability, AStateRequestWithSinceBringsAPhoneBackInStepDartByDart) {
    ServerProcess server(scratch("since"));
    Table t;
    seat(t, server.port(), server.port());
    std::vector<json> told;
    for (const char* area : {"T20", "S5", "D16", "S1"}) told.push_back(throwOne(t, area));
    // A phone that has heard of the first dart only asks for what came after it.
    Client& friendly = *t.phones[1];
    friendly.send({{"v", 1}, {"type", "state"}, {"since", 1}});
    const json state = friendly.waitFor("state")["state"];
    EXPECT_EQ(state["darts"], 4);
    const std::vector<int> scores = {5, 32, 1};
    for (int seq = 2; seq <= 4; ++seq) {
        const json d = friendly.waitFor("dart");
        EXPECT_EQ(d["seq"], seq);
        EXPECT_EQ(d["score"], scores[size_t(seq - 2)]);
        EXPECT_EQ(d["landing"], told[size_t(seq - 1)]["landing"]);
    }
}

}  // namespace
}  // namespace server_tests
