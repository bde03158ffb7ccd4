// The headless driver: runs the game without a window from a script of commands, one a line,
// and prints what a test or a player needs to see as JSON lines. Used by `darts --headless`,
// by the tests and by the scripted player.
#pragma once

#include "engine/core/Runtime.h"
#include "game/MatchController.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace app {

struct GameOptions {
    std::filesystem::path scene;       // empty: the game's own scene
    std::filesystem::path assetsRoot;  // empty: the scene file's folder
    int screenWidth = 800;
    int screenHeight = 600;
    uint64_t seed = 1;
    bool printErrors = true;  // runtime errors go to stderr as well as to the driver's state
};

// Reads args[at] when it is one of the options every way of running the game takes (--scene FILE,
// --screen WxH, --seed N), moving `at` onto its value. Returns false for any other argument;
// raises ScriptError for a missing or malformed value.
bool takeGameOption(const std::vector<std::string>& args, size_t& at, GameOptions& options);

// The game's scene file in the assets folder the program was built with.
std::filesystem::path defaultScenePath();

// A loaded and started game: the runtime with its scene, and the scene's match controller.
class Game {
public:
    // Loads the scene and runs start-up. Raises engine::LoadError when the scene cannot be loaded.
    explicit Game(const GameOptions& options);

    engine::Runtime& runtime() { return runtime_; }
    game::MatchController& controller() { return *controller_; }

private:
    engine::Runtime runtime_;
    game::MatchController* controller_ = nullptr;
};

// A script line that cannot be run: an unknown command or a malformed argument.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HeadlessDriver {
public:
    HeadlessDriver(Game& game, std::ostream& out, float frameTime = 1.0f / 60);

    // Runs one line of a script; raises ScriptError naming what is wrong.
    void runLine(const std::string& line);
    // Runs a whole script; a bad line raises ScriptError naming the script and the line.
    void runScript(std::istream& in, const std::string& scriptName);

    // The commands, callable directly.
    void frames(int count);
    void press(double x, double y);
    void release(double x, double y);
    void tap(double x, double y);
    void guiTap(double referenceX, double referenceY);
    void setField(const std::string& name, const std::string& value);
    // A match option as the start screen sets it: level 1-5, legs 1|2|3|5, opponent
    // computer|human, sound on|off.
    void setOption(const std::string& name, const std::string& value);
    std::string state();
    std::string ray(double x, double y);

    void setFrameTime(float seconds) { frameTime_ = seconds; }

    // Writes every command run through this driver to `script` as a script that replays them
    // (runs of `frames` merged), or stops recording when null.
    void record(std::ostream* script);
    // A comment line in the recorded script.
    void note(const std::string& text);

private:
    void recordLine(const std::string& line);
    void flushRecordedFrames();

    Game& game_;
    std::ostream& out_;
    float frameTime_;
    std::vector<engine::InputEvent> pending_;
    std::ostream* recording_ = nullptr;
    int recordedFrames_ = 0;
    bool insideTap_ = false;  // a tap records itself, not its press, frames and release
};

// `darts --headless ...`: returns the exit status (0 done, 1 scene not loaded, 2 bad usage or script).
int runHeadless(const std::vector<std::string>& args, std::istream& stdinStream, std::ostream& out, std::ostream& err);

}  // namespace app
