// Shared helpers for the test suites: the real game loaded from its real scene file, or from a
// copy of it with one piece changed, driven through the headless driver.
#pragma once

#include "app/HeadlessDriver.h"
#include "engine/runtime/Runtime.h"
#include "game/MatchController.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

namespace testing_support {

std::filesystem::path sourceDir();
std::filesystem::path assetsDir();
std::filesystem::path realScenePath();

// A fresh folder under the build tree for one test's files.
std::filesystem::path scratchDir(const std::string& name);

// The real scene as JSON, to be edited by a test.
nlohmann::json realSceneJson();
// The object of that name in a scene document (fails the test when absent).
nlohmann::json& objectNamed(nlohmann::json& scene, const std::string& name);
// The MatchController component of the scene document.
nlohmann::json& controllerJson(nlohmann::json& scene);
// Removes the object of that name from a scene document.
void removeObject(nlohmann::json& scene, const std::string& name);

// Writes a scene document into a scratch folder and returns its path. Its asset paths resolve
// against the real assets folder when loaded with TestGame.
std::filesystem::path writeScene(const nlohmann::json& scene, const std::string& name);

// The game and a driver over it. Errors that the runtime reports are collected, not printed.
class TestGame {
public:
    explicit TestGame(app::GameOptions options = {});
    // The real scene edited by `edit`, with the real assets.
    static std::unique_ptr<TestGame> edited(const std::function<void(nlohmann::json&)>& edit,
                                            app::GameOptions options = {});

    app::Game& game() { return *game_; }
    engine::Runtime& runtime() { return game_->runtime(); }
    game::MatchController& mc() { return game_->controller(); }
    app::HeadlessDriver& driver() { return *driver_; }
    std::ostringstream& output() { return output_; }

    // The driver's state line, parsed.
    nlohmann::json state();
    // Runs frames until `done` holds or `limit` frames have passed; returns whether it held.
    bool runUntil(const std::function<bool()>& done, int limit = 10000);
    // Starts a leg with the 301 or 501 button, as a player would.
    void startLeg(int count);

private:
    std::ostringstream output_;
    std::unique_ptr<app::Game> game_;
    std::unique_ptr<app::HeadlessDriver> driver_;
};

}  // namespace testing_support
