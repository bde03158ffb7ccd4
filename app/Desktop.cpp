#include "app/Desktop.h"

#include "app/HeadlessDriver.h"
#include "engine/io/Assets.h"
#include "engine/io/SceneLoader.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>

namespace app {

namespace {

constexpr const char* usage =
    "usage: darts [--scene FILE] [--screen WxH] [--seed N] [--script FILE [--screenshot PNG]]\n"
    "       darts --headless [--scene FILE] [--screen WxH] [--seed N] [--dt SECONDS] [SCRIPT]\n";

bool parseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos) return false;
    const auto w = std::from_chars(text.data(), text.data() + x, width);
    const auto h = std::from_chars(text.data() + x + 1, text.data() + text.size(), height);
    return w.ec == std::errc() && w.ptr == text.data() + x && h.ec == std::errc() &&
           h.ptr == text.data() + text.size() && width >= 1 && height >= 1 && width <= 16384 && height <= 16384;
}

}  // namespace

int runDesktop(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    GameOptions options;
    std::string script, screenshot;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (i + 1 >= args.size()) {
            err << "darts: unknown or incomplete option '" << a << "'\n" << usage;
            return 2;
        }
        const std::string& v = args[++i];
        bool ok = true;
        if (a == "--scene") options.scene = v;
        else if (a == "--screen") ok = parseSize(v, options.screenWidth, options.screenHeight);
        else if (a == "--seed") ok = std::from_chars(v.data(), v.data() + v.size(), options.seed).ec == std::errc();
        else if (a == "--script") script = v;
        else if (a == "--screenshot") screenshot = v;
        else ok = false;
        if (!ok) {
            err << "darts: bad option " << a << " " << v << '\n' << usage;
            return 2;
        }
    }
    if (!screenshot.empty() && script.empty()) {
        err << "darts: --screenshot needs --script\n" << usage;
        return 2;
    }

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
