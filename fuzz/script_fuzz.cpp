// Driver scripts of any kind, run against the real board: every line runs or is refused with a
// ScriptError; the state line is always valid JSON.
//
// The game is the real scene with every image and sound swapped for the tiny ones in
// fuzz/assets. Loading even that takes about 20 ms in this instrumented build, so the game is
// loaded once and put back as it was after start-up before each input: every field of the
// match controller, every object's pose, the random generator, the pending errors and sounds.
// Each input then runs against the same game, as it would alone.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/HeadlessDriver.h"
#include "engine/io/SceneLoader.h"
#include "fuzz/FuzzSupport.h"

namespace {

void useTinyAssets(nlohmann::json& value) {
    if (value.is_string()) {
        const std::string text = value.get<std::string>();
        if (text.ends_with(".png"))
            value = "textures/tiny.png";
        else if (text.ends_with(".wav"))
            value = "sounds/tiny.wav";
    } else if (value.is_structured()) {
        for (auto& item : value) useTinyAssets(item);
    }
}

// Every skin file the scene names.
std::vector<std::string> skinsOf(const nlohmann::json& value) {
    std::vector<std::string> found;
    if (value.is_string() && value.get<std::string>().ends_with(".json")) found.push_back(value.get<std::string>());
    if (value.is_structured())
        for (const auto& item : value) {
            const std::vector<std::string> inner = skinsOf(item);
            found.insert(found.end(), inner.begin(), inner.end());
        }
    return found;
}

const std::filesystem::path& tinyScene() {
    static const std::filesystem::path file = [] {
        std::ifstream in(fuzzing::realScenePath());
        nlohmann::json scene = nlohmann::json::parse(in);
        useTinyAssets(scene);
        const auto dir = std::filesystem::temp_directory_path() / ("darts-script-fuzz-" + std::to_string(getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::copy(fuzzing::assetsDir(), dir, std::filesystem::copy_options::recursive);
        // The real skins' styles, on the tiny image.
        for (const std::string& skinPath : skinsOf(scene)) {
            std::ifstream skinIn(fuzzing::realScenePath().parent_path() / skinPath);
            nlohmann::json skin = nlohmann::json::parse(skinIn);
            useTinyAssets(skin);
            std::filesystem::create_directories((dir / skinPath).parent_path());
            std::ofstream(dir / skinPath) << skin.dump();
        }
        std::ofstream(dir / "scene.json") << scene.dump();
        return dir / "scene.json";
    }();
    return file;
}

// Long runs of frames reach what short ones do not (the computer's turn after its delay, the
// pause between turns, the next leg), but a script of `frames 1000000` lines would slow the
// fuzzer to a crawl: the frames of one input share a budget of 1200 (twenty seconds of game),
// and a `frames` line asks for what is left of it. (The driver's own limit on frame counts is
// tested in the suite.)
constexpr long framesPerInput = 1200;

std::string capFrames(const std::string& script) {
    std::istringstream in(script);
    std::string out;
    long left = framesPerInput;
    for (std::string line; std::getline(in, line);) {
        // The words the driver will see: no comment, no line end, no byte-order mark.
        std::string code = line.substr(0, line.find('#'));
        if (!code.empty() && code.back() == '\r') code.pop_back();
        if (code.starts_with("\xEF\xBB\xBF")) code.erase(0, 3);
        std::istringstream words(code);
        std::string command, count, rest;
        const bool digits = words >> command >> count && !(words >> rest) && command == "frames" &&
                            count.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            const long asked = count.size() > 9 ? framesPerInput : std::stol(count);
            const long granted = std::min(asked, left);
            left -= granted;
            line = "frames " + std::to_string(granted);
        } else if (code.starts_with("tap") || code.starts_with("gui-tap")) {
            // A tap (tap-button and gui-tap too) runs two frames of its own.
            left = std::max(0L, left - 2);
        }
        out += line + '\n';
    }
    return out;
}

// The game just after start-up, to go back to.
class Snapshot {
public:
    explicit Snapshot(app::Game& game) : game_(game) {
        for (const engine::FieldInfo& f : game::MatchController::serializedFields())
            fields_.push_back(std::visit([](auto* p) -> Value { return *p; }, f.slot(game.controller())));
        for (const auto& object : game.runtime().scene().objects()) {
            const engine::Transform& t = *object->transform();
            poses_.push_back({t.localPosition(), t.localRotation(), t.localScale()});
        }
    }
    void restore() {
        size_t i = 0;
        for (const engine::FieldInfo& f : game::MatchController::serializedFields())
            std::visit([&](auto* p) { *p = std::get<std::remove_reference_t<decltype(*p)>>(fields_[i++]); },
                       f.slot(game_.controller()));
        i = 0;
        for (const auto& object : game_.runtime().scene().objects()) {
            engine::Transform& t = *object->transform();
            t.setLocalPosition(poses_[i].position);
            t.setLocalRotation(poses_[i].rotation);
            t.setLocalScale(poses_[i].scale);
            ++i;
        }
        game_.runtime().random().reseed(1);
        (void)game_.runtime().takeErrors();
        (void)game_.runtime().audio().takePlayed();
    }

private:
    using Value =
        std::variant<int32_t, float, bool, engine::Vector3, engine::Ref<engine::GameObject>,
                     engine::Ref<engine::Transform>, engine::Array<engine::Ref<engine::GameObject>>,
                     engine::Ref<engine::Texture>, engine::Array<engine::Ref<engine::Texture>>,
                     engine::Array<engine::String>, engine::Ref<engine::GUISkin>, engine::Ref<engine::AudioClip>>;
    struct Pose {
        engine::Vector3 position;
        engine::Quaternion rotation;
        engine::Vector3 scale;
    };
    app::Game& game_;
    std::vector<Value> fields_;
    std::vector<Pose> poses_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static app::Game game = [] {
        app::GameOptions options;
        options.scene = tinyScene();
        options.printErrors = false;
        return app::Game(options);
    }();
    static Snapshot startUp(game);
    startUp.restore();
    std::ostringstream out;
    app::HeadlessDriver driver(game, out);
    std::istringstream script(capFrames(std::string(reinterpret_cast<const char*>(data), size)));
    try {
        driver.runScript(script, "fuzz.txt");
    } catch (const app::ScriptError&) {
    }
    // Whatever the script did, the state must still be one line of valid JSON.
    const std::string state = driver.state();
    if (state.find('\n') != std::string::npos || !nlohmann::json::accept(state)) std::abort();
    return 0;
}
