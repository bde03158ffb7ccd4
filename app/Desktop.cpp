#include "app/Desktop.h"

#include "app/Game.h"
#include "app/HeadlessDriver.h"
#include "app/Settings.h"
#include "app/UserRecordStore.h"
#include "engine/io/Assets.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"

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
        engine::Runtime& runtime = game->runtime();
        engine::sdl::SdlBackend backend("Darts 301 / 501", options.screenWidth, options.screenHeight, runtime.audio());
        engine::Renderer renderer;
        const auto draw = [&](int width, int height) { renderer.draw(runtime, width, height); };
        runtime.setScreenSize(backend.drawableWidth(), backend.drawableHeight());

        if (!script.empty()) {
            std::ifstream in(script);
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
        SettingsKeeper settings(game->controller(), err);
        while (engine::platform::runFrame(backend, runtime, draw)) settings.afterFrame();
        return 0;
    } catch (const std::exception& e) {
        err << "darts: " << e.what() << '\n';
        return 1;
    }
}

}  // namespace app
