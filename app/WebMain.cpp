// The darts game in a phone's browser: the canvas of web/index.html, touch input, WebGL, sound.
// The page can read the game's state as the headless driver prints it, through darts_state().
#include "app/HeadlessDriver.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/render/Renderer.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sstream>

namespace {

struct WebGame {
    engine::web::Canvas canvas{"#canvas"};
    app::Game game;
    engine::Renderer renderer;
    engine::web::AudioOutput sound{game.runtime().audio()};
    std::ostringstream unused;
    app::HeadlessDriver driver{game, unused};
    double last = engine::web::seconds();

    explicit WebGame(const app::GameOptions& options) : game(options) {}
};

WebGame* theGame = nullptr;

void frame(void*) {
    WebGame& g = *theGame;
    g.canvas.fitToPage();
    engine::Runtime& runtime = g.game.runtime();
    runtime.setScreenSize(g.canvas.width(), g.canvas.height());
    const double now = engine::web::seconds();
    // A tab in the background gets no frames; coming back must not fling the dart.
    const float dt = static_cast<float>(std::clamp(now - g.last, 0.0, 0.1));
    g.last = now;
    runtime.frame(dt, g.canvas.takeEvents());
    g.sound.pump();
    g.renderer.draw(runtime, g.canvas.width(), g.canvas.height());
}

}  // namespace

// The driver's state line: for the page's tests and for curious players in the console.
extern "C" EMSCRIPTEN_KEEPALIVE const char* darts_state() {
    static std::string line;
    line = theGame ? theGame->driver.state() : "{}";
    return line.c_str();
}

int main() {
    try {
        app::GameOptions options;
        options.scene = "/assets/scene.json";
        options.keepUserData = true;  // the page's local storage
        theGame = new WebGame(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darts: %s\n", e.what());
        EM_ASM({ if (Module.onGameError) Module.onGameError(UTF8ToString($0)); }, e.what());
        return 1;
    }
    emscripten_set_main_loop_arg(frame, nullptr, 0, 1);
    return 0;
}
