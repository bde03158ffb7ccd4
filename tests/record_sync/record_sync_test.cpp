// The record store's writes reach the disc in the right order: the new record's bytes are synced
// before the rename puts it in the old one's place, so a machine stopped at any moment finds the
// old record or the whole new one, never a new name over bytes still in the cache. The calls
// are watched, not replaced: this program's own fsync and rename note what they are given and
// hand it on to the C library's.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/UserData.h"
#include "app/UserRecordStore.h"

namespace {
bool watching = false;
std::vector<std::string>& calls() {
    static std::vector<std::string> list;
    return list;
}
std::string pathOf(int fd) {
    std::error_code error;
    const std::filesystem::path p = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error);
    return error ? "?" : p.filename().string();
}
}  // namespace

extern "C" int fsync(int fd) {
    using Fsync = int (*)(int);
    static const Fsync real = reinterpret_cast<Fsync>(dlsym(RTLD_NEXT, "fsync"));
    if (watching) calls().push_back("fsync " + pathOf(fd));
    return real(fd);
}

extern "C" int rename(const char* from, const char* to) noexcept {
    using Rename = int (*)(const char*, const char*);
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    if (watching)
        calls().push_back("rename " + std::filesystem::path(from).filename().string() + " " +
                          std::filesystem::path(to).filename().string());
    return real(from, to);
}

namespace {

namespace fs = std::filesystem;

class RecordSync : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("darts-record-sync-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
        setenv("DARTS_DATA_DIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        watching = false;
        unsetenv("DARTS_DATA_DIR");
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(RecordSync, TheNewRecordIsSyncedBeforeItIsRenamedOverTheOld) {
    ASSERT_EQ(app::writeUserRecord("stats.txt", "old\n"), "");
    calls().clear();
    watching = true;
    app::UserRecordStore store;
    const game::RecordStore::Outcome done = store.update(
        "stats.txt", [](const std::optional<std::string>& text, std::string&) -> std::optional<std::string> {
            return *text + "new\n";
        });
    watching = false;
    EXPECT_EQ(done.failed, "");
    // The temporary file: synced, then renamed over the record, then the folder synced so that
    // the rename itself is kept.
    const std::vector<std::string>& seen = calls();
    ASSERT_EQ(seen.size(), 3u) << ::testing::PrintToString(seen);
    ASSERT_EQ(seen[0].rfind("fsync stats.txt.", 0), 0u) << seen[0];
    const std::string temporary = seen[0].substr(6);
    EXPECT_NE(temporary, "stats.txt");
    EXPECT_EQ(seen[1], "rename " + temporary + " stats.txt");
    EXPECT_EQ(seen[2], "fsync " + folder_.filename().string());
    std::ifstream in(folder_ / "stats.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old\nnew\n");
}

}  // namespace
