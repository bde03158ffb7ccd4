// Records kept between runs: written whole, read back, never half-replaced, never lost, and
// changed one writer at a time however many games write at once.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "app/UserData.h"

namespace {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::set<std::string> entriesOf(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Points the data folder at a fresh folder of the test's own for the test's life.
class UserDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = fs::temp_directory_path() / ("darts-userdata-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        folder_ = base_ / "data";
        outside_ = base_ / "outside";
        fs::create_directories(outside_);
        setenv("DARTS_DATA_DIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("DARTS_DATA_DIR");
        fs::remove_all(base_);
    }
    fs::path base_, folder_, outside_;
};

// A merge that reads the record as "count N" and adds one; anything else is unreadable.
std::optional<std::string> addOne(const std::optional<std::string>& text, std::string& unreadable,
                                  const std::string& padding = "") {
    int count = 0;
    if (text) {
        if (text->compare(0, 6, "count ") != 0) {
            unreadable = "not a count";
            return std::nullopt;
        }
        count = std::atoi(text->c_str() + 6);
    }
    return "count " + std::to_string(count + 1) + "\n" + padding;
}

TEST_F(UserDataFolder, ARecordWrittenIsReadBackWhole) {
    EXPECT_EQ(app::writeUserRecord("settings.json", "{\"level\":3}\n"), "");
    const app::UserRecord record = app::readUserRecord("settings.json");
    ASSERT_TRUE(record.text);
    EXPECT_EQ(*record.text, "{\"level\":3}\n");
    EXPECT_EQ(record.warning, "");
    EXPECT_EQ(app::writeUserRecord("settings.json", "{}"), "");
    EXPECT_EQ(*app::readUserRecord("settings.json").text, "{}");
}

TEST_F(UserDataFolder, NoRecordYetIsNoWarning) {
    const app::UserRecord record = app::readUserRecord("stats.json");
    EXPECT_FALSE(record.text);
    EXPECT_EQ(record.warning, "");
}

TEST_F(UserDataFolder, AWriteCutShortLeavesTheOldRecordAndIsCleanedUp) {
    ASSERT_EQ(app::writeUserRecord("stats.json", "old"), "");
    // A crash between writing the new file and renaming it leaves one of these behind.
    std::ofstream(folder_ / "stats.json.new") << "ne";
    std::ofstream(folder_ / "stats.json.4242.7.tmp") << "n";
    std::ofstream(folder_ / "stats.json.notes") << "the player's own file";
    EXPECT_EQ(*app::readUserRecord("stats.json").text, "old");
    // The next write replaces the record and takes the leftovers away, nothing else.
    ASSERT_EQ(app::writeUserRecord("stats.json", "new"), "");
    EXPECT_EQ(*app::readUserRecord("stats.json").text, "new");
    EXPECT_EQ(entriesOf(folder_), (std::set<std::string>{"stats.json", "stats.json.lock", "stats.json.notes"}));
}

// A write that fails part way (here the file size limit of the process, as a full disk would)
// says so, leaves the record as it was and leaves no half-written file beside it.
TEST_F(UserDataFolder, AWriteThatFailsPartWayLeavesTheRecordAndNoTemporaryFile) {
    ASSERT_EQ(app::writeUserRecord("stats.json", "old"), "");
    int said[2];
    ASSERT_EQ(::pipe(said), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(said[0]);
        std::signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
        const rlimit small{100, 100};
        if (::setrlimit(RLIMIT_FSIZE, &small) != 0) ::_exit(3);
        const std::string failed = app::writeUserRecord("stats.json", std::string(4096, 'n'));
        (void)!::write(said[1], failed.data(), failed.size());
        ::_exit(failed.empty() ? 0 : 1);
    }
    ::close(said[1]);
    std::string message;
    char chunk[256];
    for (ssize_t n; (n = ::read(said[0], chunk, sizeof chunk)) > 0;) message.append(chunk, size_t(n));
    ::close(said[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the write of 4096 bytes past a limit of 100 was not refused";
    EXPECT_EQ(message.rfind("cannot write ", 0), 0u) << message;
    EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    EXPECT_EQ(*app::readUserRecord("stats.json").text, "old");
    EXPECT_EQ(entriesOf(folder_), (std::set<std::string>{"stats.json", "stats.json.lock"}));
    // The next write, without the limit, goes through.
    ASSERT_EQ(app::writeUserRecord("stats.json", std::string(4096, 'n')), "");
    EXPECT_EQ(entriesOf(folder_), (std::set<std::string>{"stats.json", "stats.json.lock"}));
}

TEST_F(UserDataFolder, NamesThatLeaveTheFolderAreRefused) {
    for (const char* name : {"", "..", "../settings.json", "a/b", "/etc/passwd"}) {
        EXPECT_NE(app::writeUserRecord(name, "x"), "") << name;
        EXPECT_NE(app::readUserRecord(name).warning, "") << name;
    }
    EXPECT_FALSE(fs::exists(folder_.parent_path() / "settings.json"));
}

// The names that are no plain file name are refused for what they are, before anything is made
// in the folder: "..", "." and the rest never reach a lock file ("....lock" would be a plain
// name) or a temporary file, and the store says why.
TEST_F(UserDataFolder, DotDotAndOtherNamesThatAreNoPlainFileNameAreRefusedBeforeAnythingIsMade) {
    fs::create_directories(folder_);
    for (const char* name : {"..", ".", "../stats.txt", "a/b", "", "stats.txt\n", "caf\xc3\xa9"}) {
        SCOPED_TRACE(name);
        const std::string written = app::writeUserRecord(name, "x");
        EXPECT_NE(written.find("is not a plain file name"), std::string::npos) << written;
        EXPECT_NE(app::readUserRecord(name).warning.find("is not a plain file name"), std::string::npos);
        bool merged = false;
        const app::RecordUpdate update = app::updateUserRecord(
            name, [&](const std::optional<std::string>&, std::string&) -> std::optional<std::string> {
                merged = true;
                return "x";
            });
        EXPECT_NE(update.failed.find("is not a plain file name"), std::string::npos) << update.failed;
        EXPECT_FALSE(merged);
        EXPECT_TRUE(entriesOf(folder_).empty()) << ::testing::PrintToString(entriesOf(folder_));
    }
    EXPECT_EQ(entriesOf(base_), (std::set<std::string>{"data", "outside"}));
}

// A record written again keeps the permissions its owner gave it: a record made private stays
// private, one opened to the group stays open, whatever the process's umask would give a new file.
TEST_F(UserDataFolder, ARecordWrittenAgainKeepsItsPermissions) {
    const mode_t before = ::umask(022);
    struct Case {
        fs::perms set;
        fs::perms kept;
    };
    for (const Case& c : {Case{fs::perms(0600), fs::perms(0600)}, Case{fs::perms(0640), fs::perms(0640)},
                          Case{fs::perms(0444), fs::perms(0444)}, Case{fs::perms(0604), fs::perms(0604)}}) {
        SCOPED_TRACE(::testing::PrintToString(static_cast<int>(c.set)));
        fs::remove_all(folder_);
        ASSERT_EQ(app::writeUserRecord("stats.txt", "old"), "");
        // A new record gets what the umask leaves of 0666.
        EXPECT_EQ(fs::status(folder_ / "stats.txt").permissions() & fs::perms::all, fs::perms(0644));
        fs::permissions(folder_ / "stats.txt", c.set);
        ASSERT_EQ(app::writeUserRecord("stats.txt", "new"), "");
        EXPECT_EQ(*app::readUserRecord("stats.txt").text, "new");
        EXPECT_EQ(fs::status(folder_ / "stats.txt").permissions() & fs::perms::all, c.kept);
    }
    ::umask(before);
}

// What cannot be read is renamed with the time and never overwritten, not even by a second
// unreadable record in the same second; merge then starts from nothing.
TEST_F(UserDataFolder, ARecordThatCannotBeReadIsKeptAsideNeverOverwritten) {
    fs::create_directories(folder_);
    std::set<std::string> aside;
    for (const std::string bad : {"garbage one", "garbage two", "garbage three"}) {
        std::ofstream(folder_ / "stats.txt") << bad;
        const app::RecordUpdate done =
            app::updateUserRecord("stats.txt", [](const auto& text, std::string& why) { return addOne(text, why); });
        EXPECT_EQ(done.failed, "");
        EXPECT_EQ(done.unreadable, "not a count");
        ASSERT_EQ(done.keptAside.rfind("stats.txt.unreadable-20", 0), 0u) << done.keptAside;
        EXPECT_EQ(bytesOf(folder_ / done.keptAside), bad);
        aside.insert(done.keptAside);
        EXPECT_EQ(*app::readUserRecord("stats.txt").text, "count 1\n");
    }
    EXPECT_EQ(aside.size(), 3u) << "each kept under a name of its own";

    // A record that is not a file at all goes aside the same way, merge never asked.
    fs::remove(folder_ / "stats.txt");
    fs::create_directories(folder_ / "stats.txt" / "inside");
    const app::RecordUpdate done = app::updateUserRecord("stats.txt", [](const auto& text, std::string& why) {
        EXPECT_FALSE(text);
        return addOne(text, why);
    });
    EXPECT_NE(done.unreadable.find("is not a file"), std::string::npos) << done.unreadable;
    EXPECT_TRUE(fs::is_directory(folder_ / done.keptAside / "inside"));
    EXPECT_EQ(*app::readUserRecord("stats.txt").text, "count 1\n");
}

TEST_F(UserDataFolder, ASymlinkedRecordIsWrittenThroughToItsFile) {
    fs::create_directories(folder_);
    std::ofstream(outside_ / "synced.txt") << "count 4\n";
    fs::create_symlink(outside_ / "synced.txt", folder_ / "stats.txt");
    const app::RecordUpdate done =
        app::updateUserRecord("stats.txt", [](const auto& text, std::string& why) { return addOne(text, why); });
    EXPECT_EQ(done.failed, "");
    EXPECT_TRUE(fs::is_symlink(folder_ / "stats.txt")) << "the link is still the player's link";
    EXPECT_EQ(bytesOf(outside_ / "synced.txt"), "count 5\n");
    EXPECT_EQ(entriesOf(outside_), std::set<std::string>{"synced.txt"}) << "no temporary left there";

    // A link to nothing (or to a folder) is refused with a message and left as it is.
    fs::remove(outside_ / "synced.txt");
    const std::string failed = app::writeUserRecord("stats.txt", "count 1\n");
    EXPECT_NE(failed.find("symbolic link"), std::string::npos) << failed;
    EXPECT_TRUE(fs::is_symlink(folder_ / "stats.txt"));
    EXPECT_TRUE(entriesOf(outside_).empty());
}

// Writers in separate processes, released at once, each adding one to the count many times:
// none is lost, and a reader looking all the while only ever sees a whole record.
TEST_F(UserDataFolder, ManyWritersReleasedTogetherKeepEveryChangeAndTheRecordWhole) {
    constexpr int writers = 8, updates = 40;
    const std::string padding(3000, 'x');  // a record long enough that a torn write would show
    fs::create_directories(folder_);
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int w = 0; w < writers; ++w) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(gate[1]);
            char c;
            (void)!::read(gate[0], &c, 1);  // returns when the parent closes its end
            bool ok = true;
            for (int u = 0; u < updates; ++u)
                ok = app::updateUserRecord(
                         "count.txt", [&](const auto& text, std::string& why) { return addOne(text, why, padding); })
                         .failed.empty() &&
                     ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    ::close(gate[0]);
    ::close(gate[1]);  // all released together

    int reads = 0, torn = 0;
    for (bool running = true; running;) {
        const app::UserRecord record = app::readUserRecord("count.txt");
        if (record.text) {
            ++reads;
            const std::string& t = *record.text;
            const size_t line = t.find('\n');
            if (t.compare(0, 6, "count ") != 0 || line == std::string::npos || t.substr(line + 1) != padding) ++torn;
        }
        running = false;
        for (const pid_t pid : children) running = running || ::waitpid(pid, nullptr, WNOHANG) == 0;
    }
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    const std::string text = *app::readUserRecord("count.txt").text;
    EXPECT_EQ(text.substr(0, text.find('\n')), "count " + std::to_string(writers * updates));
    EXPECT_EQ(entriesOf(folder_), (std::set<std::string>{"count.txt", "count.txt.lock"}));
}

}  // namespace
