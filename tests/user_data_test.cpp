// Records kept between runs: written whole, read back, and never half-replaced.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/UserData.h"

namespace {

namespace fs = std::filesystem;

// Points the data folder at a fresh folder of the test's own for the test's life.
class UserDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("darts-userdata-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        setenv("DARTS_DATA_DIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("DARTS_DATA_DIR");
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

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

TEST_F(UserDataFolder, AWriteCutShortLeavesTheOldRecord) {
    ASSERT_EQ(app::writeUserRecord("stats.json", "old"), "");
    // A crash between writing the new file and renaming it leaves this behind.
    std::ofstream(folder_ / "stats.json.new") << "ne";
    EXPECT_EQ(*app::readUserRecord("stats.json").text, "old");
    // The next write replaces both.
    ASSERT_EQ(app::writeUserRecord("stats.json", "new"), "");
    EXPECT_EQ(*app::readUserRecord("stats.json").text, "new");
    EXPECT_FALSE(fs::exists(folder_ / "stats.json.new"));
}

TEST_F(UserDataFolder, ARecordThatIsNotAFileWarns) {
    fs::create_directories(folder_ / "settings.json");
    const app::UserRecord record = app::readUserRecord("settings.json");
    EXPECT_FALSE(record.text);
    EXPECT_NE(record.warning.find("settings.json is not a file"), std::string::npos) << record.warning;
}

TEST_F(UserDataFolder, NamesThatLeaveTheFolderAreRefused) {
    for (const char* name : {"", "..", "../settings.json", "a/b", "/etc/passwd"}) {
        EXPECT_NE(app::writeUserRecord(name, "x"), "") << name;
        EXPECT_NE(app::readUserRecord(name).warning, "") << name;
    }
    EXPECT_FALSE(fs::exists(folder_.parent_path() / "settings.json"));
}

}  // namespace
