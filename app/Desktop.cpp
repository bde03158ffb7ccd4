#include "app/Desktop.h"

#include "app/HeadlessDriver.h"
#include "app/UserRecordStore.h"
#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <memory>

namespace app {

namespace {

constexpr const char* usage =
    "usage: darts [--scene FILE] [--screen WxH] [--seed N] [--script FILE [--screenshot PNG]]\n"
    "       darts --headless [--scene FILE] [--screen WxH] [--seed N] [--dt SECONDS] [SCRIPT]\n";

}  // namespace

int runDesktop(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    GameOptions options;
    std::string script, screenshot;
    try {
        for (size_t i = 0; i < args.size(); ++i) {
            if (takeGameOption(args, i, options)) continue;
            const std::string& a = args[i];
            if ((a != "--script" && a != "--screenshot") || i + 1 >= args.size())
                throw ScriptError("unknown or incomplete option '" + a + "'");
            (a == "--script" ? script : screenshot) = args[++i];
        }
    } catch (const ScriptError& e) {
        err << "darts: " << e.what() << '\n' << usage;
        return 2;
    }
    if (!screenshot.empty() && script.empty()) {
        err << "darts: --screenshot needs --script\n" << usage;
        return 2;
    }

    options.keepUserData = script.empty() || scriptedRunKeepsRecords();
    std::unique_ptr<Game> game;
    try {
        game = std::make_unique<Game>(options);
    } catch (const std::exception& e) {
        err << "darts: the scene cannot be loaded: " << e.what() << '\n';
        return 1;
    }
    try {
        engine::sdl::Window window("Darts 301 / 501", options.screenWidth, options.screenHeight);
        engine::Renderer renderer;
        engine::sdl::AudioOutput sound(game->runtime().audio());
        engine::Runtime& runtime = game->runtime();
        runtime.setScreenSize(window.width(), window.height());

        if (!script.empty()) {
            std::ifstream in(script);
            if (!in) {
                err << "darts: cannot open the script '" << script << "'\n";
                return 2;
            }
            HeadlessDriver driver(*game, out);
            sound.lock();
            try {
                driver.runScript(in, script);
            } catch (const ScriptError& e) {
                sound.unlock();
                err << "darts: " << e.what() << '\n';
                return 2;
            }
            sound.unlock();
            renderer.draw(runtime, window.width(), window.height());
            if (!screenshot.empty())
                engine::savePng(screenshot, window.width(), window.height(),
                                renderer.readPixels(window.width(), window.height()));
            window.present();
            return 0;
        }

        std::vector<engine::InputEvent> events;
        double last = engine::sdl::seconds();
        while (true) {
            events.clear();
            if (!window.poll(events)) break;
            const double now = engine::sdl::seconds();
            // A long stall (a dragged window, a breakpoint) must not fling a dart across the room.
            const float dt = static_cast<float>(std::clamp(now - last, 0.0, 0.1));
            last = now;
            runtime.setScreenSize(window.width(), window.height());
            sound.lock();
            runtime.frame(dt, events);
            sound.unlock();
            renderer.draw(runtime, window.width(), window.height());
            window.present();
        }
        return 0;
    } catch (const std::exception& e) {
        err << "darts: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace app
