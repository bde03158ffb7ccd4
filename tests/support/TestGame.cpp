/*
 * Builds games that tests can step frame by frame, from the caller's options or from an edited
 * copy of the real scene. The JSON helpers search or change the caller's document in place, and
 * edited() chains them: parse, edit, write to a scratch folder, construct. Everything after
 * construction goes through the headless driver.
 */
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace testing_support {

std::filesystem::path sourceDir() { return DARTS_SOURCE_DIR; }
std::filesystem::path assetsDir() { return sourceDir() / "assets"; }
std::filesystem::path realScenePath() { return assetsDir() / "scene.json"; }

namespace {
// Every test program that uses these helpers runs with a home folder of its own under the build,
// before any test starts: no test, and no game or window a test starts, reaches the player's own
// records. A test that keeps records points DARTS_DATA_DIR at a scratch folder of its own.
const bool homeOfItsOwn = [] {
    const std::filesystem::path home = std::filesystem::path(DARTS_BINARY_DIR) / "test-home";
    std::filesystem::create_directories(home);
    ::setenv("HOME", home.c_str(), 1);
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("DARTS_DATA_DIR");
    return true;
}();
}  // namespace

std::filesystem::path scratchDir(const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(DARTS_BINARY_DIR) / "test-scratch" / name;
    // Emptied on every call, so asking twice for one name discards what the first caller wrote
    // there.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

nlohmann::json realSceneJson() {
    std::ifstream in(realScenePath());
    return nlohmann::json::parse(in);
}

nlohmann::json& objectNamed(nlohmann::json& scene, const std::string& name) {
    for (auto& object : scene["objects"])
        if (object["name"] == name) return object;
    ADD_FAILURE() << "the scene has no object named " << name;
    // ADD_FAILURE only records the failure and carries on; the throw is needed because there is no
    // object to refer to.
    throw std::runtime_error("no object " + name);
}

nlohmann::json& controllerJson(nlohmann::json& scene) {
    // The contains check keeps operator[] from adding a null "components" to objects that have
    // none.
    for (auto& object : scene["objects"])
        if (object.contains("components"))
            for (auto& component : object["components"])
                if (component["type"] == "MatchController") return component;
    ADD_FAILURE() << "the scene has no MatchController";
    throw std::runtime_error("no MatchController");
}

void removeObject(nlohmann::json& scene, const std::string& name) {
    auto& objects = scene["objects"];
    for (auto it = objects.begin(); it != objects.end(); ++it)
        if ((*it)["name"] == name) {
            // Erasing invalidates the iterator, so the loop must end here; only the first match
            // goes.
            objects.erase(it);
            return;
        }
    ADD_FAILURE() << "the scene has no object named " << name;
}

std::filesystem::path writeScene(const nlohmann::json& scene, const std::string& name) {
    const std::filesystem::path file = scratchDir(name) / "scene.json";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(file) << scene.dump(1);
    return file;
}

TestGame::TestGame(app::GameOptions options) {
    options.printErrors = false;
    game_ = std::make_unique<app::Game>(options);
    // The driver is built over the game, so the game comes first; being declared last, the driver
    // is also destroyed first.
    driver_ = std::make_unique<app::HeadlessDriver>(*game_, output_);
}

std::unique_ptr<TestGame> TestGame::edited(const std::function<void(nlohmann::json&)>& edit, app::GameOptions options) {
    nlohmann::json scene = realSceneJson();
    edit(scene);
    // Null outside a running test, so edited() must be called from within one. A parameterised
    // name such as "LeavesTheDartInHandAndNoGauge/Sky" contains a slash and simply becomes nested
    // folders.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    options.scene = writeScene(scene, std::string(info->test_suite_name()) + "." + info->name());
    options.assetsRoot = assetsDir();
    return std::make_unique<TestGame>(options);
}

nlohmann::json TestGame::state() { return nlohmann::json::parse(driver_->state()); }

bool TestGame::runUntil(const std::function<bool()>& done, int limit) {
    // The condition is checked before each frame and once after the last: a limit of 3 allows 3
    // frames and 4 checks, and a condition that already holds runs none.
    for (int i = 0; i < limit; ++i) {
        if (done()) return true;
        driver_->frames(1);
    }
    return done();
}

void TestGame::startLeg(int count) {
    driver_->frames(1);
    // Any count other than 301 taps the 501 button.
    driver_->tapButton(count == 301 ? game::play301Style : game::play501Style);
}

}  // namespace testing_support
