// The headless driver as players and tools run it: the real executable with a script file.
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

struct DartsRun {
    int status = -1;
    std::string out, err;
    std::vector<json> stateLines() const {
        std::vector<json> lines;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(json::parse(line));
        return lines;
    }
};

std::string slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs `darts --headless [options] script.txt` in a fresh folder.
DartsRun runDarts(const std::string& script, const std::string& options = "") {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string("Driver.") + info->name();
    for (char& c : folder)
        if (c == '/') c = '_';
    const std::filesystem::path dir = testing_support::scratchDir(folder);
    std::ofstream(dir / "script.txt") << script;
    const std::string command = "cd \"" + dir.string() + "\" && \"" + DARTS_EXECUTABLE + "\" --headless " + options +
                                " script.txt > out.txt 2> err.txt";
    const int raw = std::system(command.c_str());
    DartsRun run;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.out = slurp(dir / "out.txt");
    run.err = slurp(dir / "err.txt");
    return run;
}

TEST(Driver, UnknownCommandStopsWithItsLineAndName) {
    const DartsRun run = runDarts("frames 1\nstate\njump 3 4\nstate\n");
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("script.txt:3:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'jump'"), std::string::npos) << run.err;
    // The lines before it ran; the one after it did not.
    EXPECT_EQ(run.stateLines().size(), 1u) << run.out;
}

TEST(Driver, MalformedLinesStopTheScript) {
    for (const char* bad : {"frames x", "tap 1", "tap 1 y", "set gameState 1.5", "set computerAimTable 1",
                            "set noSuchField 1"}) {
        SCOPED_TRACE(bad);
        const DartsRun run = runDarts(std::string("frames 1\n") + bad + "\nstate\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find("script.txt:2:"), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
}

TEST(Driver, SetFieldThenStateShowsItWithEveryPart) {
    const DartsRun run = runDarts("frames 1\nset gameState 0\nstate\n");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<json> lines = run.stateLines();
    ASSERT_EQ(lines.size(), 1u);
    const json& s = lines[0];

    std::vector<std::string> keys;
    for (const auto& [key, value] : s.items()) keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"checkout", "errors", "fields", "frame", "gui", "lifetime", "objects",
                                               "sounds", "stats"}));

    EXPECT_EQ(s["frame"], 1);
    EXPECT_EQ(s["fields"]["gameState"], 0);  // the load step left -1; the set replaced it
    EXPECT_EQ(s["fields"].size(), game::MatchController::serializedFields().size());
    // Six darts, the aim marker, the dart target and the throw point.
    EXPECT_EQ(s["objects"].size(), 9u);
    EXPECT_FALSE(s["gui"].empty());  // the start screen of the frame that ran
    EXPECT_TRUE(s["errors"].empty());
}

TEST(Driver, ScreenOptionSizesTheGameAndGuiTaps) {
    // The 501 button centre: (407, 526) on the 800x600 reference screen, top-left origin.
    const DartsRun scaled = runDarts("frames 1\ngui-tap 407 526\nstate\n", "--screen 480x320");
    ASSERT_EQ(scaled.status, 0) << scaled.err;
    const json s = scaled.stateLines().at(0);
    EXPECT_EQ(s["fields"]["gameState"], 0);
    EXPECT_EQ(s["fields"]["playerOneRemaining"], 501);

    // The button's pixel place on an 800x600 screen is off the button on a 480x320 one.
    const DartsRun unscaled = runDarts("frames 1\ntap 407 74\nstate\n", "--screen 480x320");
    ASSERT_EQ(unscaled.status, 0) << unscaled.err;
    EXPECT_EQ(unscaled.stateLines().at(0)["fields"]["gameState"], -1);
}

}  // namespace

TEST(Driver, TheReadmeTableListsEveryCommandAsTheDriverRunsIt) {
    std::ifstream in(testing_support::sourceDir() / "README.md");
    const std::string readme((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(readme.find(app::driverCommandTable()), std::string::npos)
        << "README.md's command table differs from `darts --headless --commands`:\n"
        << app::driverCommandTable();
}
