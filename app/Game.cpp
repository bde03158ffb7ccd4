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

uint64_t chooseSeed(const GameOptions& options, bool seedGiven, bool live) {
    if (seedGiven || !live) return options.seed;
    std::random_device device;
    return (uint64_t(device()) << 32) ^ uint64_t(device());
}

std::filesystem::path defaultScenePath() { return std::filesystem::path(DARTS_ASSETS_DIR) / "scene.json"; }

Game::Game(const GameOptions& options) : Game(options, nullptr) {}

Game::Game(const GameOptions& options, const std::function<void(engine::Runtime&)>& alongside) {
    runtime_.setScreenSize(options.screenWidth, options.screenHeight);
    runtime_.random().reseed(options.seed);
    if (!options.printErrors) runtime_.setErrorStream(nullptr);
    if (options.assets) runtime_.shareAssets(options.assets);
    ComponentRegistry registry = ComponentRegistry::withEngineTypes();
    game::registerGameComponents(registry);
    const std::filesystem::path scene = options.scene.empty() ? defaultScenePath() : options.scene;
    if (alongside) {
#ifdef __EMSCRIPTEN__
        loadScene(runtime_, registry, scene, options.assetsRoot);
        alongside(runtime_);
#else
        // The scene loads on a second thread while this one does the other work; nothing runs
        // on the runtime's frame state until both are done.
        std::exception_ptr loadFailure;
        std::thread loader([&] {
            try {
                loadScene(runtime_, registry, scene, options.assetsRoot);
            } catch (...) {
                loadFailure = std::current_exception();
            }
        });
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
            if (!records_) records_ = std::make_unique<UserRecordStore>();
            practiceBoard_->useStore(records_.get());
        }
    }
    runtime_.start();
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
        options.screenWidth = parseScreenSide(value.substr(0, x), value);
        options.screenHeight = parseScreenSide(value.substr(x + 1), value);
    } else if (option == "--seed") {
        uint64_t seed = 0;
        const auto r = std::from_chars(value.data(), value.data() + value.size(), seed);
        if (r.ec != std::errc() || r.ptr != value.data() + value.size())
            throw ScriptError("--seed takes a whole number, not '" + engine::printable(value, 40) + "'");
        options.seed = seed;
    }
    return true;
}

}  // namespace app
