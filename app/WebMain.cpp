// The darts game in a phone's browser: the canvas of web/index.html, touch input, WebGL, sound.
// The page can read the game's state as the headless driver prints it, through darts_state();
// it hears from the game once its first frame is drawn (Module.onFirstFrame) or when it cannot
// start (Module.onGameError). After every dart a screen reader hears what it scored and both
// counts.
#include <emscripten/emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "app/DrawnArt.h"
#include "app/Game.h"
#include "app/Settings.h"
#include "app/SoundSynth.h"
#include "app/StateJson.h"
#include "app/WebOnline.h"
#include "engine/core/Fields.h"
#include "engine/core/Mesh.h"
#include "engine/io/SceneLoader.h"
#include "engine/platform/web/WebPlatform.h"
#include "engine/render/Renderer.h"
#include "game/Announcer.h"

namespace {

struct WebGame {
    std::unique_ptr<app::Game> loaded;
    app::Game& game = *loaded;
    engine::web::WebBackend backend{"#canvas", game.runtime().audio()};
    std::unique_ptr<engine::Renderer> renderer;  // made in a step of its own after the context
    // Kept in the page's local storage; warnings go to the console without iostreams, and on the
    // screen.
    app::SettingsKeeper settings{game.controller(), [this](const std::string& warning) {
                                     std::fprintf(stderr, "%s\n", warning.c_str());
                                     game.noticeRecord(warning);
                                 }};
    // After every dart a screen reader hears what it did and both counts; and whose turn it is,
    // and the checkout advice, as they change.
    game::DartAnnouncer announcer{
        game.controller(), [](const std::string& text) { engine::web::WebBackend::announce(text); },
        [this] { return game.statsBoard() ? game.statsBoard()->hintLinesShown() : std::vector<std::string>(); }};
    app::WebOnline online{game.controller(), game.cricketBoard()};
    bool drawn = false;
    // The images not yet on the GPU, put there one at a time in idle time after the first frame.
    std::vector<const engine::Texture*> toPrepare;
    double msPerPixel = 1e-4;                                // what decoding and uploading an image has cost, about
    std::unordered_set<const engine::Texture*> drawnImages;  // drawn by the game, not decoded
    double msPerDrawnPixel = 5e-4;                           // what drawing one has cost, about

    explicit WebGame(std::unique_ptr<app::Game> game) : loaded(std::move(game)) {}
};

WebGame* theGame = nullptr;

// The start-up runs as a chain of steps, each a task of its own: the sounds, the scene's JSON,
// the game, the list of the images it draws, the scene's objects, the WebGL context, the
// shaders, the audio, the first frame's update, its images decoded a few at a time, whether the
// shaders compiled, and the first frame's drawing. A phone counts every long task of the start
// against the page, and between two steps the browser draws the loading screen, takes a touch
// and compiles the game's code further (the first steps run on code compiled in haste, at a
// fraction of its speed). The images nothing has drawn yet go to the GPU in idle time after the
// first frame.
struct Startup {
    app::GameOptions options;
    size_t soundsMade = 0;
    std::unique_ptr<app::SoundInParts> sound;  // the one being made
    double soundsMs = 0;
    std::unique_ptr<engine::SceneParse> sceneParse;
    std::unique_ptr<app::Game> game;
    std::vector<const engine::Texture*> firstImages;  // what the first frame draws
    std::vector<const engine::Texture*> drawnImages;  // drawn by the game, not decoded
    size_t decoded = 0;
    void (*step)() = nullptr;  // the next
};
Startup* startup = nullptr;

// How long a step of the start-up may take, about: a phone's browser counts a task of over 50 ms
// as long, and a phone runs the game some four times slower than this budget is measured here.
// A step ends once it is over the budget, after its last part (a sound's part, an image, an
// object), and the browser adds its own time to the task: at 12 ms the tasks came to 50-58 ms
// on a phone's time, so there is room left for both.
constexpr double stepMs = 8;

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

void runStep(void*);

// Runs `step` as the next task, or after `ms` milliseconds.
void next(void (*step)(), int ms = 0) {
    startup->step = step;
    emscripten_async_call(runStep, nullptr, ms);
}

void frame(void*);
void makeSounds();
void parseScene();
void makeGame();
void listDrawnImages();
void createObjects();
void openWindow();
void makeRenderer();
void openAudio();
void checkShaders();
void updateFirstFrame();
void decodeFirstImages();

// Marks the time since `start` as `name` in the browser's performance timeline ("darts: NAME"),
// where a profile of the start-up shows which of the game's steps a long task was.
void measureSince(const char* name, double start) {
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    EM_ASM(
        {
            try { performance.measure('darts: ' + UTF8ToString($0), { start: $1 }); } catch (e) {}
        },
        name, start);
    // clang-format on
}

// A step's name, for the timeline.
const char* stepName(void (*step)()) {
    struct Named {
        void (*step)();
        const char* name;
    };
    static const Named names[] = {{makeSounds, "makeSounds"},
                                  {parseScene, "parseScene"},
                                  {makeGame, "makeGame"},
                                  {listDrawnImages, "listDrawnImages"},
                                  {createObjects, "createObjects"},
                                  {openWindow, "openWindow"},
                                  {makeRenderer, "makeRenderer"},
                                  {openAudio, "openAudio"},
                                  {checkShaders, "checkShaders"},
                                  {updateFirstFrame, "updateFirstFrame"},
                                  {decodeFirstImages, "decodeFirstImages"}};
    for (const Named& named : names)
        if (named.step == step) return named.name;
    return "step";
}

// A step that fails stops the start-up and tells the page.
void runStep(void*) {
    const char* name = stepName(startup->step);
    const double start = emscripten_get_now();
    try {
        startup->step();
    } catch (const std::exception& e) {
        delete startup;
        startup = nullptr;
        reportStartFailure(e);
    }
    measureSince(name, start);
}

// The sounds are made here rather than downloaded: the same synthesis that wrote the desktop's
// files, into the files the scene names, in a few tens of milliseconds. A step's worth of a
// sound's parts at a time, at least one.
void makeSounds() {
    const double start = emscripten_get_now();
    if (!startup->sound) {
        if (startup->soundsMade == 0) mkdir("/assets/sounds", 0755);
        startup->sound = std::make_unique<app::SoundInParts>(startup->soundsMade);
    }
    bool made = false;
    do made = startup->sound->step();
    while (!made && emscripten_get_now() - start < stepMs);
    if (made) {
        const app::SynthSound sound = startup->sound->take();
        startup->sound.reset();
        ++startup->soundsMade;
        const std::string path = "/assets/sounds/" + sound.file;
        const std::vector<uint8_t> bytes = app::wavFile(sound.samples);
        std::FILE* file = std::fopen(path.c_str(), "wb");
        const bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        if (!file || std::fclose(file) != 0 || !written) throw std::runtime_error(path + " cannot be written");
    }
    startup->soundsMs += emscripten_get_now() - start;
    if (startup->soundsMade < app::soundCount()) return next(makeSounds);
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    EM_ASM({ Module.dartsSoundsMs = $0; }, startup->soundsMs);
    // clang-format on
    next(parseScene);
}

// The scene's JSON, a step's worth of its objects at a time: read whole, it took a phone's
// browser some 150 ms, on code not yet compiled in full.
void parseScene() {
    if (!startup->sceneParse) {
        startup->sceneParse = std::make_unique<engine::SceneParse>(startup->options.scene);  // read and checked
        return next(parseScene);
    }
    if (!startup->sceneParse->step(std::chrono::microseconds(static_cast<int>(stepMs * 1000)))) return next(parseScene);
    startup->options.parsedScene = startup->sceneParse->take();
    startup->sceneParse.reset();
    next(makeGame);
}

// The game around the parsed scene, ready to load it.
void makeGame() {
    startup->game = std::make_unique<app::Game>(startup->options, app::Game::InSteps{});
    startup->options.parsedScene.reset();
    next(listDrawnImages);
}

// The images the game draws itself go into the asset store before the scene names them.
void listDrawnImages() {
    startup->drawnImages =
        app::addDrawnImages(startup->game->runtime().assetStore(), startup->options.scene.parent_path() / "textures");
    next(createObjects);
}

// The scene's objects, their components and assets, a step's worth at a time.
void createObjects() {
    const bool done = startup->game->loadStep(std::chrono::microseconds(static_cast<int>(stepMs * 1000)));
    if (done)
        next(openWindow);
    else
        next(createObjects);
}

// The WebGL context and what the page hears from the game. The page makes the context in a
// task of its own while the steps before this one run; until it has, this waits. Without one the
// page says so, and the start-up ends here.
void openWindow() {
    // The JavaScript inside is not C++ for clang-format to lay out.
    // clang-format off
    const int webgl = EM_ASM_INT({ return Module.webglState ? Module.webglState() : 1; });
    // clang-format on
    if (webgl == 0) return next(openWindow, 5);
    if (webgl < 0) {
        delete startup;
        startup = nullptr;
        return;
    }
    theGame = new WebGame(std::move(startup->game));
    theGame->drawnImages.insert(startup->drawnImages.begin(), startup->drawnImages.end());
    next(makeRenderer);
}

// The renderer's shaders, compiled by the browser while the next step runs.
void makeRenderer() {
    theGame->renderer = std::make_unique<engine::Renderer>(
        engine::Renderer::CheckShadersLater{theGame->backend.tellsWhenShadersCompiled()});
    next(openAudio);
}

// The page's audio context.
void openAudio() {
    theGame->backend.openAudio();
    next(updateFirstFrame);
}

// Whether the shaders compiled, asked just before the first frame is drawn: by then the
// browser's GPU process has had the first frame's update and decoding to compile them in, and
// where it can say whether it is done, it is asked first. Asking sooner held the page until the
// GPU process was done (a software renderer's compile took it 50-150 ms).
void checkShaders() {
    if (!theGame->renderer->shadersCompiled()) return next(checkShaders, 2);
    theGame->renderer->checkShaders();
    delete startup;
    startup = nullptr;
    emscripten_set_main_loop_arg(frame, nullptr, 0, 0);
}

// The behaviours' part of a frame: everything but the drawing.
void update(WebGame& g) {
    if (g.backend.takeContextRestored()) g.renderer->contextRestored();
    g.online.beforeFrame();
    engine::platform::runFrame(g.backend, g.game.runtime(), {});
    g.online.afterFrame();
    g.settings.afterFrame();
    g.announcer.update();
    // Play a friend is the game's own button, on the start screen while no match is under way.
    if (game::StatsBoard* board = g.game.statsBoard()) {
        if (board->takeFriendTap()) g.online.openPanel();
        board->friendOffered = g.online.offersMatch();
    }
    g.backend.setKeyboardTargets(engine::platform::buttonRects(g.game.runtime()));
}

void draw(WebGame& g) {
    g.renderer->draw(g.game.runtime(), g.backend.drawableWidth(), g.backend.drawableHeight());
    g.backend.present();
}

// The first frame's update runs on its own; the images it is about to draw are then decoded
// in steps before it is drawn.
void updateFirstFrame() {
    update(*theGame);
    engine::Runtime& runtime = theGame->game.runtime();
    std::vector<const engine::Texture*>& images = startup->firstImages;
    const auto add = [&](const engine::Texture* image) {
        if (image && !image->pixelsInMemory() && std::find(images.begin(), images.end(), image) == images.end())
            images.push_back(image);
    };
    // What the start screen's picture hides is not drawn, the scene behind it included: it
    // waits for idle time.
    const std::vector<engine::DrawItem>& items = runtime.gui().drawList();
    if (!engine::coversScreen(items, theGame->backend.drawableWidth(), theGame->backend.drawableHeight()))
        for (const engine::MeshRenderer* renderer : runtime.scene().componentsOfType<engine::MeshRenderer>())
            add(renderer->texture().get());
    const std::vector<bool> hidden = engine::hiddenItems(items);
    for (size_t i = 0; i < items.size(); ++i)
        if (!hidden[i]) add(items[i].texture.get());
    next(decodeFirstImages);
}

// A step's worth of decoding at a time, at least one image.
void decodeFirstImages() {
    const double start = emscripten_get_now();
    std::vector<const engine::Texture*>& images = startup->firstImages;
    do {
        if (startup->decoded < images.size()) images[startup->decoded++]->rgba();
    } while (startup->decoded < images.size() && emscripten_get_now() - start < stepMs);
    if (startup->decoded < images.size()) return next(decodeFirstImages);
    next(checkShaders);
}

// The images onto the GPU while the page is idle, as many as fit the idle time by what decoding
// has cost a pixel so far; one that does not fit waits for a longer idle time (the browser gives
// up to 50 ms when nothing is going on), so a frame of play is never held up much.
void prepareImages(int idleMs) {
    WebGame& g = *theGame;
    const double start = emscripten_get_now();
    double left = idleMs;
    while (!g.toPrepare.empty()) {
        const engine::Texture& image = *g.toPrepare.back();
        const double pixels = double(image.width()) * image.height();
        if (!g.renderer->prepared(image) && g.drawnImages.count(&image)) {
            // Drawing costs many times a pixel what decoding does, so it has an estimate of its
            // own, and a drawn image has an idle time to itself. One that would hold a phone up
            // past a long task's 50 ms and more (a banner) is drawn when its screen opens.
            constexpr double longestDrawMs = 25;
            if (g.msPerDrawnPixel * pixels > longestDrawMs) {
                g.toPrepare.pop_back();
                continue;
            }
            if (left < idleMs) break;
            const double start = emscripten_get_now();
            g.renderer->prepare(image);
            if (pixels > 0)
                g.msPerDrawnPixel = std::max((emscripten_get_now() - start) / pixels, g.msPerDrawnPixel / 2);
            g.toPrepare.pop_back();
            break;
        }
        if (!g.renderer->prepared(image)) {
            // A phone, some four times slower, should not spend over 50 ms on one: such an
            // image is decoded when it is first drawn, as it always was.
            constexpr double longestMs = 8;
            const double estimate = g.msPerPixel * pixels;
            if (estimate > longestMs) {
                g.toPrepare.pop_back();
                continue;
            }
            if (estimate > left) break;
            const double start = emscripten_get_now();
            g.renderer->prepare(image);
            const double took = emscripten_get_now() - start;
            if (pixels > 0) g.msPerPixel = std::max(took / pixels, g.msPerPixel / 2);
            left -= took;
        }
        g.toPrepare.pop_back();
    }
    if (!g.toPrepare.empty()) engine::web::WebBackend::whenIdle(prepareImages);
    measureSince("prepareImages", start);
}

void frame(void*) {
    WebGame& g = *theGame;
    if (!g.drawn) {
        // The first frame was updated before its images were decoded: it is drawn now.
        const double start = emscripten_get_now();
        draw(g);
        measureSince("firstFrame", start);
        g.drawn = true;
        // The JavaScript inside is not C++ for clang-format to lay out.
        // clang-format off
        EM_ASM({
            if (Module.onFirstFrame) Module.onFirstFrame();
        });
        // clang-format on
        g.game.runtime().assetStore().forEach([&g](const engine::Object& asset) {
            if (const auto* image = dynamic_cast<const engine::Texture*>(&asset)) g.toPrepare.push_back(image);
        });
        std::reverse(g.toPrepare.begin(), g.toPrepare.end());
        engine::web::WebBackend::whenIdle(prepareImages);
        return;
    }
    update(g);
    draw(g);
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

// A number or a switch of the controller by its name, as the driver's `set` changes it: for the
// page's tests, to bring the game to a screen (a count of 41, a gauge that stands still) without
// a whole leg. Returns false for a name the controller lacks or a field that is no number.
extern "C" EMSCRIPTEN_KEEPALIVE int darts_set(const char* name, double value) {
    if (!theGame) return 0;
    game::MatchController& mc = theGame->game.controller();
    for (const engine::FieldInfo& f : game::MatchController::serializedFields()) {
        if (f.name != name) continue;
        const engine::FieldSlot slot = f.slot(mc);
        if (auto* i = std::get_if<int32_t*>(&slot)) {
            if (f.limited && !f.allows(value)) return 0;
            **i = static_cast<int32_t>(value);
        } else if (auto* fl = std::get_if<float*>(&slot)) {
            **fl = static_cast<float>(value);
        } else if (auto* b = std::get_if<bool*>(&slot)) {
            **b = value != 0;
        } else {
            return 0;
        }
        return 1;
    }
    return 0;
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
    startup = new Startup;
    app::GameOptions& options = startup->options;
    options.seed = pageSeed();
    options.scene = "/assets/scene.json";
    options.keepUserData = true;  // the page's local storage
    next(makeSounds);
    return 0;
}
