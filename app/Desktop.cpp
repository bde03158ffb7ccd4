#include "app/Desktop.h"

#include "app/Game.h"
#include "app/HeadlessDriver.h"
#include "app/Settings.h"
#include "app/UserRecordStore.h"
#include "engine/io/Assets.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"

#include "engine/core/Text.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>

namespace app {

namespace {

constexpr const char* usage =
    "usage: darts [--scene FILE] [--screen WxH] [--seed N] [--script FILE [--screenshot PNG]]\n"
    "       darts [--scene FILE] [--screen WxH] [--seed N] --frames N [--stats]\n"
    "       darts --headless [--scene FILE] [--screen WxH] [--seed N] [--dt SECONDS] [SCRIPT]\n";

// What `--stats` prints: how long the window took to show its first frame and how long the
// frames after it took, as a player would feel them (the time from one presented frame to the
// next), with the renderer's draw calls.
class FrameStats {
public:
    FrameStats() : start_(std::chrono::steady_clock::now()), last_(start_) {}

    void presented(int drawCalls) {
        const auto now = std::chrono::steady_clock::now();
        const double ms = std::chrono::duration<double, std::milli>(now - last_).count();
        if (firstFrameMs_ < 0)
            firstFrameMs_ = ms;
        else
            frameMs_.push_back(ms);
        drawCalls_.push_back(drawCalls);
        last_ = now;
    }

    void print(std::ostream& out) {
        out << "darts: first frame presented " << fixed(firstFrameMs_) << " ms after start\n";
        if (frameMs_.empty()) return;
        std::sort(frameMs_.begin(), frameMs_.end());
        std::sort(drawCalls_.begin(), drawCalls_.end());
        out << "darts: " << frameMs_.size() << " frames after it: frame time median " << fixed(at(frameMs_, 0.5))
            << " ms, p95 " << fixed(at(frameMs_, 0.95)) << " ms, p99 " << fixed(at(frameMs_, 0.99)) << " ms\n";
        out << "darts: draw calls per frame: median " << at(drawCalls_, 0.5) << ", most " << drawCalls_.back() << "\n";
    }

private:
    template <class T>
    static T at(const std::vector<T>& sorted, double q) {
        return sorted[static_cast<size_t>(q * double(sorted.size() - 1) + 0.5)];
    }
    static std::string fixed(double ms) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", ms);
        return text;
    }
    std::chrono::steady_clock::time_point start_, last_;
    double firstFrameMs_ = -1;
    std::vector<double> frameMs_;
    std::vector<int> drawCalls_;
};

}  // namespace

int runDesktop(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    FrameStats stats;  // from the very start, the scene's loading included
    GameOptions options;
    std::string script, screenshot;
    int frameLimit = 0;  // 0: until the window is closed
    bool printStats = false;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            if (takeGameOption(args, i, options)) continue;
            const std::string& a = args[i];
            if (a == "--stats") {
                printStats = true;
                continue;
            }
            if (a == "--frames" && i + 1 < args.size()) {
                const std::string& value = args[++i];
                const auto r = std::from_chars(value.data(), value.data() + value.size(), frameLimit);
                if (r.ec != std::errc() || r.ptr != value.data() + value.size() || frameLimit < 1 ||
                    frameLimit > maxFramesPerCommand)
                    throw ScriptError("--frames takes a whole number from 1 to " + std::to_string(maxFramesPerCommand) +
                                      ", not '" + engine::printable(value, 40) + "'");
                continue;
            }
            if ((a != "--script" && a != "--screenshot") || i + 1 >= args.size())
                throw ScriptError("unknown or incomplete option '" + engine::printable(a, 40) + "'");
            (a == "--script" ? script : screenshot) = args[++i];
        }
    } catch (const ScriptError& e) {
        err << "darts: " << e.what() << '\n' << usage;
        return 2;
    }
    if ((frameLimit > 0 || printStats) && !script.empty()) {
        err << "darts: --frames and --stats time the live window, not a script\n" << usage;
        return 2;
    }
    if (!screenshot.empty() && script.empty()) {
        err << "darts: --screenshot needs --script\n" << usage;
        return 2;
    }

    // Said before anything else starts (the sound device among them), in one line.
    if (const std::string why = engine::sdl::noDisplayReason(); !why.empty()) {
        err << "darts: " << why << '\n';
        return 1;
    }
    // The live window starts from a seed of the system's random numbers, so that the computer
    // throws other darts every time the game starts; --seed, and every scripted run, keep theirs.
    const bool seedGiven = std::find(args.begin(), args.end(), "--seed") != args.end();
    options.seed = chooseSeed(options, seedGiven, script.empty());
    options.keepUserData = script.empty() || scriptedRunKeepsRecords();
    std::unique_ptr<Game> game;
    // The window opens while the scene loads: each takes a good part of the wait for the first
    // frame. A scene that cannot be loaded is said first, as it would be without a window.
    std::unique_ptr<engine::sdl::SdlBackend> window;
    std::string windowFailure;
    try {
        game = std::make_unique<Game>(options, [&](engine::Runtime& runtime) {
            try {
                // A saved picture is the same on every machine; a player gets the frame rate the
                // machine can afford.
                window = std::make_unique<engine::sdl::SdlBackend>(
                    "Darts 301 / 501", options.screenWidth, options.screenHeight, runtime.audio(),
                    script.empty() ? engine::sdl::Smoothing::Affordable : engine::sdl::Smoothing::Always);
            } catch (const std::exception& e) {
                windowFailure = e.what();
            }
        });
    } catch (const std::exception& e) {
        window.reset();
        err << "darts: the scene cannot be loaded: " << engine::printable(e.what(), 400) << '\n';
        return 1;
    }
    try {
        if (!window) throw std::runtime_error(windowFailure);
        engine::Runtime& runtime = game->runtime();
        engine::sdl::SdlBackend& backend = *window;
        engine::Renderer renderer;
        const auto draw = [&](int width, int height) { renderer.draw(runtime, width, height); };
        runtime.setScreenSize(backend.drawableWidth(), backend.drawableHeight());

        if (!script.empty()) {
            std::error_code ec;
            if (std::filesystem::is_directory(script, ec)) {
                err << "darts: the script '" << engine::printable(script, 40) << "' is a folder, not a file\n";
                return 2;
            }
            std::ifstream in(script, std::ios::binary);
            if (!in) {
                err << "darts: cannot open the script '" << script << "'\n";
                return 2;
            }
            HeadlessDriver driver(*game, out);
            try {
                const auto hold = backend.audio().lock();
                driver.runScript(in, script);
            } catch (const ScriptError& e) {
                err << "darts: " << e.what() << '\n';
                return 2;
            }
            const int width = backend.drawableWidth(), height = backend.drawableHeight();
            draw(width, height);
            if (!screenshot.empty()) engine::savePng(screenshot, width, height, renderer.readPixels(width, height));
            backend.present();
            return 0;
        }

        // A script starts from the default choices and sets its own; a player gets the last ones.
        SettingsKeeper settings(game->controller(), [&](const std::string& line) {
            err << line << '\n';
            game->noticeRecord(line);
        });
        for (int frame = 0; frameLimit == 0 || frame < frameLimit; ++frame) {
            if (!engine::platform::runFrame(backend, runtime, draw)) break;
            backend.setKeyboardTargets(engine::platform::buttonRects(runtime));
            stats.presented(renderer.drawCalls());
            settings.afterFrame();
        }
        if (printStats) {
            stats.print(out);
            out << "darts: renderer " << engine::printable(backend.rendererName(), 80) << ", "
                << (backend.samples() > 0 ? std::to_string(backend.samples()) + " samples a pixel"
                                          : std::string("no multisampling"))
                << '\n';
        }
        return 0;
    } catch (const std::exception& e) {
        err << "darts: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace app
