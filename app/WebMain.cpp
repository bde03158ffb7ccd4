// The darts game in a phone's browser: the canvas of web/index.html, touch input, WebGL, sound.
// The page can read the game's state as the headless driver prints it, through darts_state();
// it hears from the game once its first frame is drawn (Module.onFirstFrame) or when it cannot
// start (Module.onGameError). After every dart a screen reader hears what it scored and both
// counts.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Settings.h"
#include "app/StateJson.h"
#include "app/WebOnline.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/render/Renderer.h"
#include "game/Announcer.h"

namespace {

struct WebGame {
    std::unique_ptr<app::Game> loaded;
    app::Game& game = *loaded;
    engine::web::WebBackend backend{"#canvas", game.runtime().audio()};
    engine::Renderer renderer;
    // Kept in the page's local storage; warnings go to the console without iostreams.
    app::SettingsKeeper settings{game.controller(),
                                 [](const std::string& warning) { std::fprintf(stderr, "%s\n", warning.c_str()); }};
    // After every dart a screen reader hears what it did and both counts.
    game::DartAnnouncer announcer{game.controller(),
                                  [](const std::string& text) { engine::web::WebBackend::announce(text); }};
    app::WebOnline online{game.controller()};
    bool drawn = false;

    explicit WebGame(std::unique_ptr<app::Game> game) : loaded(std::move(game)) {}
};

WebGame* theGame = nullptr;
std::unique_ptr<app::Game> loadedGame;  // between the start-up's two steps

void reportStartFailure(const std::exception& e) {
    std::fprintf(stderr, "darts: %s\n", e.what());
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    EM_ASM(
        {
            if (Module.onGameError) Module.onGameError(UTF8ToString($0));
        },
        e.what());
    // clang-format on
}

void frame(void*);

// The start-up's second step, a task of its own after the scene's load: the WebGL context, the
// renderer and the frames. A phone counts each long task of the start against the page, and
// the browser may draw the loading screen and take a touch in between.
void openWindow(void*) {
    try {
        theGame = new WebGame(std::move(loadedGame));
    } catch (const std::exception& e) {
        reportStartFailure(e);
        return;
    }
    emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
}

void frame(void*) {
    WebGame& g = *theGame;
    if (g.backend.takeContextRestored()) g.renderer.contextRestored();
    g.online.beforeFrame();
    engine::platform::runFrame(g.backend, g.game.runtime(),
                               [&g](int width, int height) { g.renderer.draw(g.game.runtime(), width, height); });
    g.online.afterFrame();
    g.settings.afterFrame();

    g.backend.setKeyboardTargets(engine::platform::buttonRects(g.game.runtime()));

    if (!g.drawn) {
        g.drawn = true;
        // The JavaScript inside is not C++ for clang-format to lay out.
        // clang-format off
        EM_ASM({
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
        // clang-format on
    }
}

}  // namespace

// The driver's state line: for the page's tests and for curious players in the console.
extern "C" EMSCRIPTEN_KEEPALIVE const char* darts_state() {
    static std::string line;
    line = theGame ? app::stateJson(theGame->game) : "{}";
    // An online match adds its status, as the headless driver's state does.
    const std::string online = theGame ? theGame->online.statusJson() : std::string();
    if (!online.empty() && line.size() > 1 && line.back() == '}') {
        line.pop_back();
        line += ",\"online\":" + online + "}";
    }
    return line.c_str();
}

// The page's seed for the game's random numbers: `?seed=N` in its address when a test wants the
// same darts every time, else one from the browser's secure random numbers, so that no two
// visits see the same computer.
uint64_t pageSeed() {
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    const int seed = EM_ASM_INT({
        var given = new URLSearchParams(location.search).get('seed');
        if (given !== null && /^[0-9]{1,9}$/.test(given)) return Number(given);
        var word = new Uint32Array(1);
        crypto.getRandomValues(word);
        return word[0] | 0;
    });
    // clang-format on
    return static_cast<uint32_t>(seed);
}

int main() {
    try {
        app::GameOptions options;
        options.seed = pageSeed();
        options.scene = "/assets/scene.json";
        options.keepUserData = true;  // the page's local storage
        loadedGame = std::make_unique<app::Game>(options);
    } catch (const std::exception& e) {
        reportStartFailure(e);
        return 1;
    }
    emscripten_async_call(openWindow, nullptr, 0);
    return 0;
}
