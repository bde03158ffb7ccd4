// The README and docs/ stay true: every link and picture they name is there, every program and
// script they name is built or committed, the figures the game can give again are the ones they
// print, and every picture made from a script in docs/shots/ is what the window draws today.
#include "engine/core/Texture.h"
#include "engine/io/Assets.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path source = DARTS_SOURCE_DIR;
const fs::path binary = DARTS_BINARY_DIR;

std::string textOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::smatch> matchesOf(const std::string& text, const std::regex& pattern) {
    return {std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()};
}

// The output of a shell command (stdout and stderr), kept in `dir`, a test's own folder.
std::string run(const fs::path& dir, const std::string& command, int* status = nullptr) {
    const fs::path out = dir / "out.txt";
    const int code = std::system((command + " > '" + out.string() + "' 2>&1").c_str());
    if (status) *status = code;
    return textOf(out);
}

// The window's command line under a virtual display, or "" when this machine has neither a
// display nor xvfb-run.
std::string windowPrefix() {
    if (std::getenv("DISPLAY")) return "SDL_AUDIODRIVER=dummy ";
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) return "";
    return "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' ";
}

TEST(Docs, EveryLinkAndPictureTheyNameIsThere) {
    std::vector<fs::path> pages = {source / "README.md"};
    for (const auto& entry : fs::directory_iterator(source / "docs"))
        if (entry.path().extension() == ".md") pages.push_back(entry.path());
    const std::regex link(R"(\]\(([^)#\s]+)(#[^)]*)?\))");
    int links = 0;
    for (const fs::path& page : pages) {
        const std::string text = textOf(page);  // the matches point into it
        for (const std::smatch& m : matchesOf(text, link)) {
            const std::string target = m[1];
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
            ++links;
            EXPECT_TRUE(fs::exists(page.parent_path() / target)) << page.filename() << " links to " << target;
        }
    }
    EXPECT_GT(links, 10) << "the pages' links were not found at all";
}

// Every `build/...` program or folder and `scripts/...` script the README names: those of this
// build are there (the benchmarks and the match server only when this build makes them).
TEST(Docs, EveryProgramAndScriptTheReadmeNamesIsThere) {
#ifdef DARTS_SANITIZER_BUILD
    GTEST_SKIP() << "the sanitizer build makes only the suites and the programs they run";
#endif
    const std::string readme = textOf(source / "README.md");
    std::set<std::string> programs, scripts;
    for (const std::smatch& m : matchesOf(readme, std::regex(R"(\bbuild/((?:[a-z_-]+/)*[a-z_-]*[a-z_])\b)")))
        programs.insert(m[1]);
    for (const std::smatch& m : matchesOf(readme, std::regex(R"(\b(scripts|bench)/([a-z_-]+\.(?:sh|mjs))\b)")))
        scripts.insert(std::string(m[1]) + "/" + std::string(m[2]));
    ASSERT_FALSE(programs.empty());
    ASSERT_FALSE(scripts.empty());
    for (const std::string& s : scripts) EXPECT_TRUE(fs::exists(source / s)) << "the README names " << s;
    for (const std::string& p : programs) {
        const std::string top = p.substr(0, p.find('/'));
        if (top == "bench" && !fs::exists(binary / "bench")) continue;
        if (top == "server" && !fs::exists(binary / "server" / "darts_server")) continue;
        EXPECT_TRUE(fs::exists(binary / p)) << "the README names build/" << p;
    }
}

// A figure of the README, by the words around it.
std::string figureAfter(const std::string& text, const std::string& pattern) {
    std::smatch m;
    if (!std::regex_search(text, m, std::regex(pattern))) return "(no match for " + pattern + ")";
    return m[1];
}

TEST(Docs, TheFuzzFiguresAreTheScripts) {
    const std::string readme = textOf(source / "README.md");
    // The number of targets, in words as the README writes it.
    const std::string targets = textOf(source / "fuzz" / "CMakeLists.txt");
    std::smatch list;
    ASSERT_TRUE(std::regex_search(targets, list, std::regex(R"(set\(fuzz_targets ([a-z_ ]+)\))")));
    const std::string names = list[1];
    const auto count = std::count(names.begin(), names.end(), ' ') + 1;
    const char* words[] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};
    ASSERT_LT(count, 10);
    EXPECT_EQ(figureAfter(readme, R"(([A-Z][a-z]+) libFuzzer targets)"), words[count]);
    // The seconds a target in the test command.
    EXPECT_EQ(figureAfter(readme, R"(each fuzz target for ([0-9]+) seconds)"),
              figureAfter(textOf(source / "scripts" / "test.sh"), R"(DARTS_FUZZ_SECONDS:-([0-9]+))"));
}

// The window's draw calls a frame on the start screen: the last row of the README's table of
// window runs, against the window run the README gives.
TEST(Docs, TheWindowsDrawCallsAreTheReadmes) {
    const std::string prefix = windowPrefix();
    if (prefix.empty()) GTEST_SKIP() << "no display and no xvfb-run: the window cannot run here";
    // A player who has played before: the start screen without the new player's question.
    const fs::path dir = testing_support::scratchDir("Docs.DrawCalls");
    std::ofstream(dir / "settings.json") << "{\"opponentAsked\": true}\n";
    int status = 0;
    const std::string said =
        run(dir, "DARTS_DATA_DIR='" + dir.string() + "' " + prefix + "'" + DARTS_EXECUTABLE + "' --frames 60 --stats",
            &status);
    ASSERT_EQ(status, 0) << said;
    const std::string drawn = figureAfter(said, R"(draw calls per frame: median ([0-9]+))");
    const std::string readme = textOf(source / "README.md");
    EXPECT_EQ(figureAfter(readme, R"(\| darts, no multisampling, now [^\n]*\| ([0-9]+) \|\n)"), drawn);
}

// The pictures in docs/ made from the scripts in docs/shots/, rendered again in the window and
// compared with a tolerance for what a renderer may round otherwise: a pixel counts as changed
// when a channel moved by more than 48 of 255, and at most one in 5000 of them may (a changed
// digit on a panel moves several hundred).
class DocsPicture : public ::testing::TestWithParam<std::string> {};

TEST_P(DocsPicture, IsWhatTheWindowDrawsToday) {
    const std::string prefix = windowPrefix();
    if (prefix.empty()) GTEST_SKIP() << "no display and no xvfb-run: the window cannot run here";
    const std::string shot = GetParam();
    const fs::path dir = testing_support::scratchDir("DocsPicture." + shot);
    // Every run gets a records folder of its own: a copy of the shot's records where it has them.
    const fs::path records = dir / "records";
    fs::create_directories(records);
    if (fs::is_directory(source / "docs" / "shots" / shot))
        fs::copy(source / "docs" / "shots" / shot, records, fs::copy_options::recursive);
    const fs::path fresh = dir / "fresh.png";
    int status = 0;
    const std::string said =
        run(dir,
            "DARTS_DATA_DIR='" + records.string() + "' " + prefix + "'" + DARTS_EXECUTABLE +
                "' --screen 800x600 --script '" + (source / "docs" / "shots" / (shot + ".txt")).string() +
                "' --screenshot '" + fresh.string() + "'",
            &status);
    ASSERT_EQ(status, 0) << said;
    const auto committed = engine::loadTexture(source / "docs" / (shot + ".png"), shot);
    const auto today = engine::loadTexture(fresh, "fresh");
    ASSERT_EQ(today->width(), committed->width());
    ASSERT_EQ(today->height(), committed->height());
    const auto& a = committed->rgba();
    const auto& b = today->rgba();
    size_t changed = 0;
    for (size_t i = 0; i + 3 < a.size(); i += 4) {
        int most = 0;
        for (size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(int(a[i + c]) - int(b[i + c])));
        if (most > 48) ++changed;
    }
    const size_t pixels = a.size() / 4;
    EXPECT_LE(changed * 5000, pixels) << changed << " of " << pixels << " pixels differ: render docs/" << shot
                                      << ".png again (`cmake --build build --target screenshots`); today's is "
                                      << fresh;
}

std::vector<std::string> shotNames() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(source / "docs" / "shots"))
        if (entry.path().extension() == ".txt" && fs::exists(source / "docs" / (entry.path().stem().string() + ".png")))
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

INSTANTIATE_TEST_SUITE_P(Docs, DocsPicture, ::testing::ValuesIn(shotNames()),
                         [](const ::testing::TestParamInfo<std::string>& shot) {
                             std::string name = shot.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
