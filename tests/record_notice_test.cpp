// The player is told on the screen, not only on stderr, when a record kept between runs cannot be
// read (and is kept aside) or cannot be written: a plate along the foot of the start and leg-over
// screens, what happened in gold capitals above why, until a leg starts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/StatsBoard.h"
#include "tests/support/TestGame.h"
#include "tools/ScriptedPlayer.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TestGame;

class RecordNotice : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        folder_ = testing_support::scratchDir(std::string("RecordNotice.") + info->name());
        ::setenv("DARTS_DATA_DIR", folder_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("DARTS_DATA_DIR"); }

    std::unique_ptr<TestGame> game() {
        app::GameOptions options;
        options.keepUserData = true;
        auto t = std::make_unique<TestGame>(options);
        t->driver().frames(1);
        return t;
    }
    // The lines of text on the screen at the plate's place (the foot of the screen).
    static std::vector<std::string> noticeLines(TestGame& t) {
        std::vector<std::string> lines;
        const nlohmann::json state = t.state();
        for (const auto& item : state["gui"])
            if (item.contains("text") && item["rect"][1].get<double>() >= 558) lines.push_back(item["text"]);
        return lines;
    }

    fs::path folder_;
};

TEST_F(RecordNotice, ARecordThatCannotBeReadIsShownUntilALegStarts) {
    struct Case {
        const char* what;
        void (*make)(const fs::path& record);
        const char* detail;  // the start of the second line
    };
    const Case cases[] = {
        {"another file's text", [](const fs::path& r) { std::ofstream(r) << "not a record\n"; },
         "lifetime-stats.txt: "},
        {"a link to nothing", [](const fs::path& r) { fs::create_symlink("no-such-file", r); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        c.make(folder_ / game::lifetimeRecordName);
        auto t = game();
        const std::vector<std::string> lines = noticeLines(*t);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "THE LIFETIME STATISTICS START AFRESH");
        EXPECT_EQ(lines[1].rfind(c.detail, 0), 0u) << lines[1];
        if (std::string(c.what) == "another file's text")
            EXPECT_NE(lines[1].find("; the record is kept as lifetime-stats.txt.unreadable-"), std::string::npos)
                << lines[1];
        else
            EXPECT_NE(lines[1].find("is a symbolic link to no-such-file, which is not a file"), std::string::npos)
                << lines[1];
        // Still there a while later on the start screen; gone once a leg starts, and not back.
        t->driver().frames(120);
        EXPECT_EQ(noticeLines(*t).size(), 2u);
        t->startLeg(501);
        t->driver().frames(2);
        EXPECT_TRUE(noticeLines(*t).empty());
    }
}

TEST_F(RecordNotice, ALegThatCannotBeKeptIsShownOnTheLegOverScreen) {
    // The record's lock cannot be taken (its name is a folder): the record reads as none, and
    // the leg cannot be written.
    fs::create_directories(folder_ / (std::string(game::lifetimeRecordName) + ".lock"));
    auto t = game();
    EXPECT_TRUE(noticeLines(*t).empty()) << "nothing to say before a leg is kept";
    bot::ScriptedPlayer player(t->game(), t->driver());
    game::MatchController& mc = t->mc();
    t->startLeg(501);
    t->driver().setField("playerOneRemaining", "40");
    t->driver().setField("playerOneTurnStart", "40");
    ASSERT_TRUE(player.waitForTouchPlayer(5000));
    ASSERT_TRUE(player.throwDart("D20"));
    ASSERT_TRUE(t->runUntil([&] { return mc.state() == game::GameState::LegOver; }, 600));
    t->driver().frames(1);
    const std::vector<std::string> lines = noticeLines(*t);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "THE LIFETIME STATISTICS WERE NOT KEPT");
    EXPECT_EQ(lines[1].rfind("cannot lock ", 0), 0u) << lines[1];
}

TEST_F(RecordNotice, TheSettingsFrontEndsReportAreShownToo) {
    // What SettingsKeeper hands the window and the browser, which put it on the screen too.
    struct Case {
        const char* line;
        const char* head;
        const char* detail;
    };
    for (const Case& c :
         {Case{"darts: the settings are not kept: the browser's storage is full, so 'settings.json' was not stored",
               "THE SETTINGS ARE NOT KEPT", "the browser's storage is full, so 'settings.json' was not stored"},
          Case{"darts: settings.json: 'sound' must be \"on\" or \"off\"; the record is kept as "
               "settings.json.unreadable-20261219-120000; using the default settings",
               "THE SETTINGS START FROM THE DEFAULTS",
               "settings.json: 'sound' must be \"on\" or \"off\"; the record is kept as "
               "settings.json.unreadable-20261219-120000; using the default settings"}}) {
        SCOPED_TRACE(c.head);
        auto t = game();
        t->game().noticeRecord(c.line);
        t->driver().frames(1);
        EXPECT_EQ(noticeLines(*t), (std::vector<std::string>{c.head, c.detail}));
    }
}

// A store that finds the lifetime record unreadable with no room to keep a copy of it aside, as
// a browser's full storage does, until the player clears it.
class NoRoomStore : public game::RecordStore {
public:
    Outcome update(const std::string& name, const Merge& merge) override {
        std::string unreadable;
        if (cleared.empty()) {
            askedAbout = name;
            return {name +
                        " cannot be read (not a record) and the browser's storage has no room to keep it aside; "
                        "it is left as it is",
                    "", "", true};
        }
        if (const auto text = merge(std::nullopt, unreadable)) written = *text;
        return {};
    }
    void warn(const std::string& message) override { notice = message; }
    std::string startAfresh(const std::string& name) override {
        cleared = name;
        return "";
    }
    std::string cleared, written;
};

TEST_F(RecordNotice, ARecordWithNoRoomToKeepAsideIsClearedOnlyWhenThePlayerSaysSo) {
    auto t = game();
    NoRoomStore store;
    t->game().statsBoard()->useStore(&store);
    t->driver().tapButton(game::statsStyle);
    t->driver().tapButton(game::statsResetStyle);
    t->driver().tapButton(game::statsCloseStyle);
    t->driver().frames(120);
    std::vector<std::string> lines = noticeLines(*t);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "THE LIFETIME STATISTICS WERE NOT KEPT");
    EXPECT_EQ(lines[2], "START AFRESH");
    EXPECT_EQ(store.cleared, "") << "nothing is cleared unasked";

    t->driver().tapButton(game::recordAfreshStyle);
    t->driver().frames(1);
    EXPECT_EQ(store.cleared, "lifetime-stats.txt");
    lines = noticeLines(*t);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "LIFETIME-STATS.TXT STARTS AFRESH");
    EXPECT_EQ(lines[1], "the record that could not be read is cleared");
    // The reset the record could not take is written at once over the cleared one.
    EXPECT_EQ(store.written.rfind("darts lifetime statistics 2\n", 0), 0u) << store.written;
}

}  // namespace
