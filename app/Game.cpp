/*
 * Turns a GameOptions into a loaded and started game. Each way of building one runs the same three
 * stages: prepare sets up the runtime and the component registry, the scene is then loaded whole,
 * beside other work or in timed steps, and finish finds the controller and boards, attaches the
 * record store and starts the runtime. The order matters, because finish looks up components that
 * only a loaded scene has. The command-line helpers at the end fill the options before any of
 * this.
 */
#include "app/Game.h"

#include "app/UserRecordStore.h"

#include "engine/core/Text.h"
#include "engine/io/SceneLoader.h"

#include <charconv>
#include <exception>
#include <functional>
#include <random>
#include <thread>

namespace app {

using namespace engine;

// A given seed wins even in a live game. The system's generator yields an unsigned int per draw,
// so two draws are joined, the first shifted into the upper half of the 64 bits.
uint64_t chooseSeed(const GameOptions& options, bool seedGiven, bool live) {
    if (seedGiven || !live) return options.seed;
    std::random_device device;
    return (uint64_t(device()) << 32) ^ uint64_t(device());
}

std::filesystem::path defaultScenePath() { return std::filesystem::path(DARTS_ASSETS_DIR) / "scene.json"; }

// The null function selects the plain load on the calling thread.
Game::Game(const GameOptions& options) : Game(options, nullptr) {}

// Defined here because the header only forward-declares SceneLoad, and the unique_ptr holding one
// needs the full type to destroy it.
Game::~Game() = default;

// Has to run before any loading: a shared asset store is of use only if it is in place when the
// scene asks for its textures and sounds.
void Game::prepare(const GameOptions& options) {
    runtime_.setScreenSize(options.screenWidth, options.screenHeight);
    runtime_.random().reseed(options.seed);
    if (!options.printErrors) runtime_.setErrorStream(nullptr);
    if (options.assets) runtime_.shareAssets(options.assets);
    registry_ = std::make_unique<ComponentRegistry>(ComponentRegistry::withEngineTypes());
    game::registerGameComponents(*registry_);
}

// A scene that is already parsed loads on this thread and `alongside` follows it; only a scene
// still to be read is worth a second thread.
Game::Game(const GameOptions& options, const std::function<void(engine::Runtime&)>& alongside) {
    prepare(options);
    const ComponentRegistry& registry = *registry_;
    const std::filesystem::path scene = options.parsedScene     ? options.parsedScene->file()
                                        : options.scene.empty() ? defaultScenePath()
                                                                : options.scene;
    if (options.parsedScene) {
        loadScene(runtime_, registry, *options.parsedScene, options.assetsRoot);
        if (alongside) alongside(runtime_);
    } else if (alongside) {
#ifdef __EMSCRIPTEN__
        // Here the two run one after the other, so a load error is raised before `alongside` has
        // run at all.
        loadScene(runtime_, registry, scene, options.assetsRoot);
        alongside(runtime_);
#else
        // The scene loads on a second thread while this one does the other work; nothing runs
        // on the runtime's frame state until both are done.
        std::exception_ptr loadFailure;
        // The thread uses this constructor's locals by reference, so it must be joined before they
        // go. An exception leaving a thread's function would end the program, hence the pointer
        // that carries it across.
        std::thread loader([&] {
            try {
                loadScene(runtime_, registry, scene, options.assetsRoot);
            } catch (...) {
                loadFailure = std::current_exception();
            }
        });
        // Destroying a thread that was not joined also ends the program, so the join comes before
        // the rethrow. A load failure is dropped in that case.
        try {
            alongside(runtime_);
        } catch (...) {
            loader.join();
            throw;
        }
        loader.join();
        if (loadFailure) std::rethrow_exception(loadFailure);
#endif
    } else {
        loadScene(runtime_, registry, scene, options.assetsRoot);
    }
    finish(options, scene);
}

// Parsing is not split up: without a parsed scene the file is read and parsed here, and its errors
// come from this constructor. controller_ stays null until loadStep has finished.
Game::Game(const GameOptions& options, InSteps) : steppingKeepsUserData_(options.keepUserData) {
    prepare(options);
    steppingScene_ = options.parsedScene;
    if (!steppingScene_) steppingScene_ = parseSceneFile(options.scene.empty() ? defaultScenePath() : options.scene);
    stepping_ = std::make_unique<SceneLoad>(runtime_, *registry_, steppingScene_, options.assetsRoot);
}

bool Game::loadStep(std::chrono::steady_clock::duration budget) {
    if (!stepping_) return true;
    if (!stepping_->step(budget)) return false;
    stepping_.reset();
    // finish reads only keepUserData from its options, so that is all that was saved. Another
    // option used there has to be carried over in the same way.
    GameOptions options;
    options.keepUserData = steppingKeepsUserData_;
    finish(options, steppingScene_->file());
    steppingScene_.reset();
    return true;
}

// Exactly one controller is required, while each board is optional. The stores are handed over
// before start, so that start-up already finds them.
void Game::finish(const GameOptions& options, const std::filesystem::path& scene) {
    const auto controllers = runtime_.scene().componentsOfType<game::MatchController>();
    if (controllers.size() != 1)
        throw LoadError(scene.string() + ": expected one MatchController in the scene, found " +
                        std::to_string(controllers.size()));
    controller_ = controllers.front();
    const auto boards = runtime_.scene().componentsOfType<game::StatsBoard>();
    if (!boards.empty()) {
        statsBoard_ = boards.front();
        if (options.keepUserData) {
            records_ = std::make_unique<UserRecordStore>();
            statsBoard_->useStore(records_.get());
        }
    }
    const auto practiceBoards = runtime_.scene().componentsOfType<game::PracticeBoard>();
    if (!practiceBoards.empty()) {
        practiceBoard_ = practiceBoards.front();
        if (options.keepUserData) {
            // The boards share one store, made by the first that needs it, so noticeRecord has a
            // single place to write to.
            if (!records_) records_ = std::make_unique<UserRecordStore>();
            practiceBoard_->useStore(records_.get());
        }
    }
    const auto cricketBoards = runtime_.scene().componentsOfType<game::CricketBoard>();
    if (!cricketBoards.empty()) {
        cricketBoard_ = cricketBoards.front();
        if (options.keepUserData) {
            if (!records_) records_ = std::make_unique<UserRecordStore>();
            cricketBoard_->useStore(records_.get());
        }
    }
    runtime_.start();
}

void Game::noticeRecord(const std::string& line) {
    if (!records_) return;
    const std::string prefix = "darts: ";
    std::string notice = line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
    // A record that could not be read says what it is first: the screen leads with what it means.
    if (notice.rfind("settings.json", 0) == 0) notice = "the settings start from the defaults: " + notice;
    records_->notice = notice;
}

namespace {

int parseScreenSide(const std::string& text, const std::string& whole) {
    int v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < 1 || v > 16384)
        throw ScriptError("--screen sizes must be from 1 to 16384 pixels, not '" + engine::printable(whole, 40) + "'");
    return v;
}

}  // namespace

bool takeGameOption(const std::vector<std::string>& args, size_t& at, GameOptions& options) {
    const std::string& option = args[at];
    if (option != "--scene" && option != "--screen" && option != "--seed") return false;
    if (at + 1 >= args.size()) throw ScriptError("option " + option + " needs a value");  // one of the three names
    const std::string& value = args[++at];
    if (option == "--scene") {
        options.scene = value;
    } else if (option == "--screen") {
        const size_t x = value.find('x');
        if (x == std::string::npos)
            throw ScriptError("--screen takes WIDTHxHEIGHT, not '" + engine::printable(value, 40) + "'");
        // "800x600" splits at index 3. "800x" leaves an empty height and "800x600x2" the height
        // "600x2"; both are refused.
        options.screenWidth = parseScreenSide(value.substr(0, x), value);
        options.screenHeight = parseScreenSide(value.substr(x + 1), value);
    } else if (option == "--seed") {
        uint64_t seed = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), seed);
        // A minus sign, trailing text or a value past 64 bits fails here, before the options are
        // touched.
        if (r.ec != std::errc() || r.ptr != value.data() + value.size())
            throw ScriptError("--seed takes a whole number, not '" + engine::printable(value, 40) + "'");
        options.seed = seed;
    }
    return true;
}

}  // namespace app
