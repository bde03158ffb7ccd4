// The headless driver: runs the game without a window from a script of commands, one a line,
// and prints what a test or a player needs to see as JSON lines. Used by `darts --headless`, by
// the window's `--script`, by the tests and by the tools (the scripted player, the soak, the
// simulator, the benchmarks).
#pragma once

#include "app/Game.h"
#include "engine/platform/headless/HeadlessPlatform.h"

#include <chrono>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace app {

class HeadlessDriver;
class OnlineSession;
class OnlineTransport;

// How the driver's online commands reach a match server: set by a program that has a WebSocket
// (the desktop's); unset, `online-host` and `online-join` are errors.
std::function<std::unique_ptr<OnlineTransport>()>& driverOnlineTransport();

// The ranges of the script's numbers. A frame count past a million (four and a half hours of
// play) or a frame time past a second is a mistake in the script, and so is a value that the
// game's floats would turn into infinity.
inline constexpr int maxFramesPerCommand = 1000000;
inline constexpr double maxFrameTime = 1.0;          // seconds
inline constexpr double maxPointPixels = 1000000.0;  // screen points, either sign
inline constexpr double maxFieldValue = 1000000.0;   // float fields set by `set`, either sign

// One command of the script language. The driver's error texts and the README's command table
// are made from the list of these.
struct DriverCommand {
    const char* name;
    std::vector<const char*> arguments;  // one word a value, e.g. {"X", "Y"}
    const char* help;
    void (*run)(HeadlessDriver& driver, const std::vector<std::string>& values);
};

const std::vector<DriverCommand>& driverCommands();
// The commands as a Markdown table: `darts --headless --commands` prints it for the README.
std::string driverCommandTable();

class HeadlessDriver {
public:
    HeadlessDriver(Game& game, std::ostream& out, float frameTime = 1.0f / 60);
    ~HeadlessDriver();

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
    // Taps the middle of the button named `name` on the screen as the last frame drew it: the
    // name of its skin style, as `state` lists it under `gui` ("Play501", "NextLeg", "Stats").
    // Where several buttons share a name (the practice menu's games), `NAME:N` is the N-th of
    // them in the order drawn. A button not on the screen is a ScriptError naming it and those
    // that are.
    void tapButton(const std::string& name);
    // The names of the buttons on the screen as the last frame drew it, in the order drawn.
    std::vector<std::string> buttonsShown() const;
    void setField(const std::string& name, const std::string& value);
    // A match option as the start screen sets it: level 1-9, legs 1|2|3|5, opponent
    // computer|human, sound on|off, hints on|off; the practice board's options go on to
    // setPracticeOption.
    void setOption(const std::string& name, const std::string& value);
    // The practice board's: `game` NAME starts that practice game from the start screen, with
    // `players` 1|2 and the hundred darts' `target` AREA set before it; `profile` NAME is whose
    // tour progress is shown and kept.
    void setPracticeOption(const std::string& name, const std::string& value);
    std::string state();
    std::string ray(double x, double y);
    // A match against a friend through a match server (docs/online-protocol.md): make one, join
    // one by its code, and run frames until it reaches a point (`seated`, `playing`, `turn`,
    // `over`, `failed`, or a number of darts landed), at most `seconds` of real time.
    void onlineHost(const std::string& url, int startCount, int legs);
    void onlineHostCricket(const std::string& url, bool cutThroat, int legs);
    void onlineJoin(const std::string& url, const std::string& code);
    void onlineWait(const std::string& what, double seconds);
    OnlineSession* online() { return online_.get(); }

    void setFrameTime(float seconds) { backend_.setFrameTime(seconds); }
    std::ostream& out() { return out_; }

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
    engine::platform::HeadlessBackend backend_;
    std::ostream* recording_ = nullptr;
    int recordedFrames_ = 0;
    bool insideTap_ = false;  // a tap records itself, not its press, frames and release
    std::unique_ptr<OnlineSession> online_;
    // While an online dart's gauges sweep, frames keep pace with real time: the match server
    // judges the gauges' times by its own clock, which a driver running ahead of it would fail.
    std::chrono::steady_clock::time_point pacedUntil_{};
};

// `darts --headless ...`: returns the exit status (0 done, 1 scene not loaded, 2 bad usage or script).
int runHeadless(const std::vector<std::string>& args, std::istream& stdinStream, std::ostream& out, std::ostream& err);

}  // namespace app
