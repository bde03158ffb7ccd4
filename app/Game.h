// Starting a game: the options every way of running it takes, the default scene, and a loaded
// and started game. The desktop window, the browser, the headless driver, the tools and the
// benchmarks all start the game through here.
#pragma once

#include "engine/runtime/Runtime.h"
#include "game/CricketBoard.h"
#include "game/MatchController.h"
#include "game/StatsBoard.h"
#include "game/practice/PracticeBoard.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
class ParsedScene;
class SceneLoad;
}  // namespace engine

namespace app {

struct GameOptions {
    std::filesystem::path scene;       // empty: the game's own scene
    std::filesystem::path assetsRoot;  // empty: the scene file's folder
    int screenWidth = 800;
    int screenHeight = 600;
    uint64_t seed = 1;
    bool printErrors = true;    // runtime errors go to stderr as well as to the driver's state
    bool keepUserData = false;  // the lifetime statistics are read from and kept in the user's records
    // Null: the game reads its scene's textures, sounds and skins itself. Games given the same
    // store (sharedAssets()) read and decode each file once between them: the simulator's legs,
    // the soak, the benchmarks, a server's matches.
    std::shared_ptr<engine::AssetStore> assets;
    // The scene file already read and parsed (engine::parseSceneFile): loaded without reading it
    // again. The browser parses in one step of its start-up and loads in the next.
    std::shared_ptr<const engine::ParsedScene> parsedScene;
};

// A new store for games that share their scene's assets.
inline std::shared_ptr<engine::AssetStore> sharedAssets() { return std::make_shared<engine::AssetStore>(); }

// A command line or a script line that cannot be run: an unknown option or command, or a
// malformed value.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads args[at] when it is one of the options every way of running the game takes (--scene FILE,
// --screen WxH, --seed N), moving `at` onto its value. Returns false for any other argument;
// raises ScriptError for a missing or malformed value.
bool takeGameOption(const std::vector<std::string>& args, size_t& at, GameOptions& options);

// The seed of a game's random numbers: the one given, for a run that gave one (`--seed`) or that
// plays a script (a script always plays the same game); else, for a game people play live, one
// from the system's random numbers, so that the computer throws other darts every time.
uint64_t chooseSeed(const GameOptions& options, bool seedGiven, bool live);

// The game's scene file in the assets folder the program was built with.
std::filesystem::path defaultScenePath();

// A loaded and started game: the runtime with its scene, and the scene's match controller.
class Game {
public:
    // Loads the scene and runs start-up. Raises engine::LoadError when the scene cannot be loaded.
    explicit Game(const GameOptions& options);
    // The same with the scene loading on a second thread while `alongside` runs on this one
    // (the desktop opens its window meanwhile); the runtime exists, its scene is being filled.
    // A load error is raised once both are done; one raised by `alongside` comes first.
    Game(const GameOptions& options, const std::function<void(engine::Runtime&)>& alongside);
    // A game whose scene loads in steps, for a start-up that returns to its caller between them
    // (the browser's, where each step is a task of the page): the runtime is made, the scene is
    // not yet loaded. Call loadStep until it answers true before anything else.
    struct InSteps {};
    Game(const GameOptions& options, InSteps);
    // Loads more of the scene for about `budget`; once all of it is in, starts the game and
    // answers true. Raises engine::LoadError as the constructor would.
    bool loadStep(std::chrono::steady_clock::duration budget);
    ~Game();

    engine::Runtime& runtime() { return runtime_; }
    game::MatchController& controller() { return *controller_; }
    // The scene's statistics board (hints, statistics); null in a scene without one.
    game::StatsBoard* statsBoard() { return statsBoard_; }
    // The scene's practice board (practice games, the tour); null in a scene without one.
    game::PracticeBoard* practiceBoard() { return practiceBoard_; }
    // The scene's Cricket board; null in a scene without one.
    game::CricketBoard* cricketBoard() { return cricketBoard_; }
    // The store of the records kept between runs; null when the game keeps none.
    game::RecordStore* records() { return records_.get(); }
    // Tells the player about a record on the screen (RecordStore::notice) as well: `line` is a
    // warning as SettingsKeeper gives it.
    void noticeRecord(const std::string& line);

private:
    void prepare(const GameOptions& options);
    void finish(const GameOptions& options, const std::filesystem::path& scene);

    engine::Runtime runtime_;
    std::unique_ptr<engine::ComponentRegistry> registry_;
    // A load in steps: what it needs until the scene is in.
    std::unique_ptr<engine::SceneLoad> stepping_;
    std::shared_ptr<const engine::ParsedScene> steppingScene_;
    bool steppingKeepsUserData_ = false;
    game::MatchController* controller_ = nullptr;
    game::StatsBoard* statsBoard_ = nullptr;
    game::PracticeBoard* practiceBoard_ = nullptr;
    game::CricketBoard* cricketBoard_ = nullptr;
    std::unique_ptr<game::RecordStore> records_;
};

}  // namespace app
