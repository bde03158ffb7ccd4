// The darts game in a phone's browser: the canvas of web/index.html, touch input, WebGL, sound.
// The page can read the game's state as the headless driver prints it, through darts_state();
// it hears from the game once its first frame is drawn (Module.onFirstFrame) or when it cannot
// start (Module.onGameError). After every dart a screen reader hears what it scored and both
// counts.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/Game.h"
#include "app/Settings.h"
#include "app/StateJson.h"
#include "app/WebOnline.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/render/Renderer.h"

namespace {

// What a dart did, in words: "treble 20, 60", "outer bull, 25", "no score".
std::string dartInWords(int32_t score, int32_t multiplier) {
    if (score <= 0 || multiplier <= 0) return "no score";
    const int32_t number = score / multiplier;
    if (number == 25) return multiplier == 2 ? "bull, 50" : "outer bull, 25";
    const char* ring = multiplier == 3 ? "treble " : multiplier == 2 ? "double " : "single ";
    return ring + std::to_string(number) + ", " + std::to_string(score);
}

// Watches the match from frame to frame and tells each landed dart.
class DartAnnouncer {
public:
    void before(const game::MatchController& mc) {
        state_ = mc.state();
        thrower_ = mc.currentPlayer;
        remaining_ = mc.currentPlayer == 1 ? mc.playerOneRemaining : mc.playerTwoRemaining;
    }

    void after(const game::MatchController& mc) {
        if (state_ != game::GameState::Flight || mc.state() == game::GameState::Flight) return;
        const bool you = thrower_ == 1;
        const int32_t left = you ? mc.playerOneRemaining : mc.playerTwoRemaining;
        std::string text = (you ? "You: " : "Computer: ") + dartInWords(mc.dartScore, mc.dartMultiplier);
        if (mc.state() == game::GameState::LegOver)
            text += you ? ". You win the leg." : ". The computer wins the leg.";
        else if (mc.dartScore > 0 && left != remaining_ - mc.dartScore)
            text += ", bust";
        text += ". You " + std::to_string(mc.playerOneRemaining) + ", computer " +
                std::to_string(mc.playerTwoRemaining) + ".";
        engine::web::WebBackend::announce(text);
    }

private:
    game::GameState state_ = game::GameState::Selecting;
    int32_t thrower_ = 0;
    int32_t remaining_ = 0;
};

struct WebGame {
    app::Game game;
    engine::web::WebBackend backend{"#canvas", game.runtime().audio()};
    engine::Renderer renderer;
    // Kept in the page's local storage; warnings go to the console without iostreams.
    app::SettingsKeeper settings{game.controller(),
                                 [](const std::string& warning) { std::fprintf(stderr, "%s\n", warning.c_str()); }};
    DartAnnouncer announcer;
    app::WebOnline online{game.controller()};
    bool drawn = false;

    explicit WebGame(const app::GameOptions& options) : game(options) {}
};

WebGame* theGame = nullptr;

void frame(void*) {
    WebGame& g = *theGame;
    g.announcer.before(g.game.controller());
    g.online.beforeFrame();
    engine::platform::runFrame(g.backend, g.game.runtime(),
                               [&g](int width, int height) { g.renderer.draw(g.game.runtime(), width, height); });
    g.online.afterFrame();
    g.announcer.after(g.game.controller());
    g.settings.afterFrame();

    std::vector<engine::Rect> buttons;
    for (const engine::DrawItem& item : g.game.runtime().gui().drawList())
        if (item.kind == engine::DrawItem::Kind::Button) buttons.push_back(item.screenRect);
    g.backend.setKeyboardTargets(buttons);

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

int main() {
    try {
        app::GameOptions options;
        options.scene = "/assets/scene.json";
        options.keepUserData = true;  // the page's local storage
        theGame = new WebGame(options);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "darts: %s\n", e.what());
        // The JavaScript inside is not C++ for clang-format to lay out.
        // clang-format off
        EM_ASM(
            {
                if (Module.onGameError) Module.onGameError(UTF8ToString($0));
            },
            e.what());
        // clang-format on
        return 1;
    }
    emscripten_set_main_loop_arg(frame, nullptr, 0, 1);
    return 0;
}
