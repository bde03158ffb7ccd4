// The renderer's draw-call counter in a real window: every line of text is one draw of its own,
// counted with the panels and buttons, and the start screen's picture hides the board, which is
// then not drawn. A frame in play is drawn once more with the camera's tag taken away, so that
// only the GUI is drawn: the count must then be the GUI's drawn items, one each, text lines
// included.
#include "app/Game.h"
#include "app/HeadlessDriver.h"
#include "engine/core/Camera.h"
#include "engine/gui/Gui.h"
#include "engine/platform/sdl/SdlPlatform.h"
#include "engine/render/Renderer.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

TEST(DesktopDrawCalls, TextLinesCountAsDraws) {
    if (!std::getenv("DISPLAY")) {
        // No display here: this very test again, in a virtual one.
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "no X display and no xvfb-run: no window can be opened here";
        const std::filesystem::path out = testing_support::scratchDir("DesktopDrawCalls") / "out.txt";
        const std::string command = "SDL_AUDIODRIVER=dummy xvfb-run -a -s '-screen 0 1024x768x24' '" +
                                    std::filesystem::read_symlink("/proc/self/exe").string() +
                                    "' --gtest_filter=DesktopDrawCalls.TextLinesCountAsDraws > '" + out.string() +
                                    "' 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << "the test failed in a virtual display: see " << out;
        return;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    app::GameOptions options;
    options.printErrors = false;
    app::Game game(options);
    engine::Runtime& runtime = game.runtime();
    engine::sdl::SdlBackend window("Darts draw calls", options.screenWidth, options.screenHeight, runtime.audio());
    engine::Renderer renderer;
    const int width = window.drawableWidth(), height = window.drawableHeight();
    runtime.setScreenSize(width, height);
    std::ostringstream sink;
    app::HeadlessDriver driver(game, sink);
    driver.setOption("hints", "on");
    driver.frames(1);
    // The start screen's picture covers the board: only the GUI's drawn items are drawn.
    const std::vector<engine::DrawItem>& startScreen = runtime.gui().drawList();
    const std::vector<bool> hidden = engine::hiddenItems(startScreen);
    int startScreenDrawn = 0;
    for (size_t i = 0; i < startScreen.size(); ++i)
        if (startScreen[i].texture && !hidden[i] &&
            (startScreen[i].kind != engine::DrawItem::Kind::Text || !startScreen[i].glyphs.empty()))
            ++startScreenDrawn;
    renderer.draw(runtime, width, height);
    EXPECT_EQ(renderer.drawCalls(), startScreenDrawn) << "the start screen drew more than its GUI";
    driver.tapButton(game::play501Style);  // a leg in play
    driver.frames(2);
    driver.setField("playerOneRemaining", "40");  // on a finish: the hint plate says D20 in text
    driver.frames(3);

    int drawn = 0, textLines = 0;
    for (const engine::DrawItem& item : runtime.gui().drawList()) {
        if (!item.texture) continue;
        if (item.kind == engine::DrawItem::Kind::Text) {
            if (item.glyphs.empty()) continue;
            ++textLines;
        }
        ++drawn;
    }
    ASSERT_GT(textLines, 0) << "no text on the screen in play";

    renderer.draw(runtime, width, height);
    const int withBoard = renderer.drawCalls();
    runtime.makeCurrent();
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    ASSERT_TRUE(camera);
    camera->gameObject()->setTagUnchecked("Untagged");
    renderer.draw(runtime, width, height);
    EXPECT_EQ(renderer.drawCalls(), drawn) << textLines << " of the " << drawn << " GUI items are text";
    EXPECT_GT(withBoard, drawn);
}

}  // namespace
