// The darts game in a phone's browser: the canvas of web/index.html, touch input, WebGL, sound.
// The page can read the game's state as the headless driver prints it, through darts_state().
#include "app/Game.h"
#include "app/StateJson.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/render/Renderer.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

namespace {

struct WebGame {
    app::Game game;
    engine::web::WebBackend backend{"#canvas", game.runtime().audio()};
    engine::Renderer renderer;

    explicit WebGame(const app::GameOptions& options) : game(options) {}
};

WebGame* theGame = nullptr;

void frame(void*) {
    WebGame& g = *theGame;
    engine::platform::runFrame(g.backend, g.game.runtime(),
                               [&g](int width, int height) { g.renderer.draw(g.game.runtime(), width, height); });
}

}  // namespace

// The driver's state line: for the page's tests and for curious players in the console.
extern "C" EMSCRIPTEN_KEEPALIVE const char* darts_state() {
    static std::string line;
    line = theGame ? app::stateJson(theGame->game) : "{}";
    return line.c_str();
}

int main() {
    try {
        app::GameOptions options;
        options.scene = "/assets/scene.json";
        theGame = new WebGame(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darts: %s\n", e.what());
        EM_ASM({ if (Module.onGameError) Module.onGameError(UTF8ToString($0)); }, e.what());
        return 1;
    }
    emscripten_set_main_loop_arg(frame, nullptr, 0, 1);
    return 0;
}
