// The desktop window's renderer, for real: the game runs in an SDL window under the X display
// (a virtual one when there is none), draws the board and the scoreboard with OpenGL ES, and
// the screenshot shows each scoring area in its colour where the camera says it is.
#include "engine/core/Camera.h"
#include "engine/io/Assets.h"
#include "engine/platform/Platform.h"
#include "game/Layout.h"
#include "tests/support/TestGame.h"
#include "tools/ScoringAreas.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

using testing_support::TestGame;

struct Rgb {
    int r, g, b;
};

class Screenshot {
public:
    Screenshot(const std::filesystem::path& file) : image_(engine::loadTexture(file, "screenshot")) {}
    int width() const { return image_->width(); }
    int height() const { return image_->height(); }
    // A pixel by screen point (origin bottom left, as the camera maps points).
    Rgb at(double x, double bottomUpY) const {
        if (x < 0 || bottomUpY < 0 || x >= width() || bottomUpY >= height()) return {0, 0, 0};
        const int px = static_cast<int>(x), py = height() - 1 - static_cast<int>(bottomUpY);
        const uint8_t* p = &image_->rgba()[(size_t(py) * width() + px) * 4];
        return {p[0], p[1], p[2]};
    }

private:
    std::unique_ptr<engine::Texture> image_;
};

// Runs the real executable in a window on the display (or a virtual one) and returns its
// screenshot, or nothing when this machine can show no window at all.
std::optional<std::filesystem::path> renderScript(const std::string& name, const std::string& script) {
    const std::filesystem::path dir = testing_support::scratchDir("DesktopRender." + name);
    std::ofstream(dir / "script.txt") << script;
    const std::filesystem::path shot = dir / "shot.png";
    std::string display;
    if (!std::getenv("DISPLAY")) {
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) return std::nullopt;
        display = "xvfb-run -a -s '-screen 0 1024x768x24' ";
    }
    const std::string command = "SDL_AUDIODRIVER=dummy " + display + "'" + std::string(DARTS_EXECUTABLE) +
                                "' --screen 800x600 --script '" + (dir / "script.txt").string() + "' --screenshot '" +
                                shot.string() + "' > '" + (dir / "out.txt").string() + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << "the window run failed; its output is in " << (dir / "out.txt");
    return shot;
}

enum class Colour { Red, Green, Black, Cream };

bool looksLike(const Rgb& c, Colour colour) {
    switch (colour) {
        case Colour::Red:
            return c.r > 140 && c.g < 70 && c.b < 70;
        case Colour::Green:
            return c.g > 80 && c.r < 60 && c.b < 90;
        case Colour::Black:
            return c.r < 50 && c.g < 50 && c.b < 50;
        case Colour::Cream:
            return c.r > 170 && c.g > 150 && c.b > 110;
    }
    return false;
}

TEST(DesktopRender, TheBoardShowsEveryAreaInItsColourWhereTheCameraPutsIt) {
    const auto shot = renderScript("Board", "frames 1\ntap-button Play501\nframes 2\n");
    if (!shot) GTEST_SKIP() << "no X display and no xvfb-run: no window can be opened here";
    const Screenshot image(*shot);
    ASSERT_EQ(image.width(), 800);
    ASSERT_EQ(image.height(), 600);

    TestGame t;  // the same scene and screen, for the camera's own projection
    t.runtime().makeCurrent();
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    struct Case {
        int number;
        boardgeo::Ring ring;
        Colour colour;
    };
    // The 20 and its neighbours alternate dark and light; doubles and trebles red on dark
    // segments, green on light ones; the bulls red inside green.
    const Case cases[] = {
        {20, boardgeo::Ring::Treble, Colour::Red},        {20, boardgeo::Ring::Double, Colour::Red},
        {20, boardgeo::Ring::OuterSingle, Colour::Black}, {20, boardgeo::Ring::InnerSingle, Colour::Black},
        {1, boardgeo::Ring::Treble, Colour::Green},       {1, boardgeo::Ring::OuterSingle, Colour::Cream},
        {6, boardgeo::Ring::Double, Colour::Green},       {11, boardgeo::Ring::OuterSingle, Colour::Cream},
        {3, boardgeo::Ring::Treble, Colour::Red},         {25, boardgeo::Ring::OuterBull, Colour::Green},
        {25, boardgeo::Ring::Bull, Colour::Red},
    };
    for (const Case& c : cases) {
        const engine::Vector3 s = camera->WorldToScreenPoint(boardgeo::areaCentre(c.number, c.ring));
        const Rgb pixel = image.at(s.x, s.y);
        EXPECT_TRUE(looksLike(pixel, c.colour))
            << "number " << c.number << " ring " << int(c.ring) << " at (" << s.x << ", " << s.y << ") is rgb("
            << pixel.r << ", " << pixel.g << ", " << pixel.b << ")";
    }
    // The 6 is on the player's right and the 11 on the left, as on a real board.
    EXPECT_GT(camera->WorldToScreenPoint(boardgeo::areaCentre(6, boardgeo::Ring::Double)).x, 400);
    EXPECT_LT(camera->WorldToScreenPoint(boardgeo::areaCentre(11, boardgeo::Ring::Double)).x, 400);

    // The darts at rest: the touch player's blue flights on the left of the screen, the
    // computer's red ones on the right (a mirrored picture would swap them).
    for (const auto& [flight, blue] :
         {std::pair{"PlayerOneDart2_flightB", true}, std::pair{"PlayerTwoDart2_flightB", false}}) {
        const engine::Vector3 at = t.runtime().scene().find(flight)->transform()->position();
        const engine::Vector3 s = camera->WorldToScreenPoint(at);
        const Rgb pixel = image.at(s.x, s.y);
        EXPECT_EQ(s.x < 400, blue) << flight;
        if (blue)
            EXPECT_GT(pixel.b, pixel.r + 60)
                << flight << " rgb(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ")";
        else
            EXPECT_GT(pixel.r, pixel.b + 60)
                << flight << " rgb(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ")";
    }

    // The scoreboard is drawn over the scene: player 1's blue panel top left.
    const Rgb panel = image.at(92, 600 - 45);
    EXPECT_GT(panel.b, panel.r + 40) << "rgb(" << panel.r << ", " << panel.g << ", " << panel.b << ")";
}

TEST(DesktopRender, TheStartScreenCoversTheBoardUntilALegStarts) {
    const auto shot = renderScript("StartScreen", "frames 2\n");
    if (!shot) GTEST_SKIP() << "no X display and no xvfb-run: no window can be opened here";
    const Screenshot image(*shot);
    TestGame t;
    t.runtime().makeCurrent();
    const engine::Vector3 bull = engine::Camera::main()->WorldToScreenPoint({0, 0, 0});
    const Rgb dimmed = image.at(bull.x, bull.y);
    EXPECT_FALSE(looksLike(dimmed, Colour::Red)) << "the bull shows through the start screen";
    // The 501 button is red in the middle (reference units, top left origin, on an 800x600 window).
    const engine::Vector3 middle = game::layout::centreOf(game::layout::play501Button);
    const Rgb button = image.at(middle.x, 600 - middle.y);
    EXPECT_GT(button.r, button.g + 60) << "rgb(" << button.r << ", " << button.g << ", " << button.b << ")";
}

// ---- The darts and what the scoreboard says about them ------------------------------------------

// The screen point (pixels, origin bottom left) of an area's centre on the 800x600 screen.
engine::Vector3 screenPointOf(TestGame& t, int number, boardgeo::Ring ring) {
    t.runtime().makeCurrent();
    return engine::Camera::main()->WorldToScreenPoint(boardgeo::areaCentre(number, ring));
}

// A 501 leg started, the gauges held still and one dart thrown straight at a screen point.
std::string throwAt(const engine::Vector3& p) {
    std::ostringstream script;
    script << "frames 1\ntap-button Play501\nset horizontalGaugeSpeed 0\nset verticalGaugeSpeed 0\n";
    for (int tap = 0; tap < 3; ++tap) script << "tap " << p.x << " " << p.y << "\n";
    return script.str();
}

// Frames of the scene's flight and a few more, so a thrown dart has landed.
int framesToLand(TestGame& t) { return static_cast<int>(std::ceil(1.0 / t.mc().flight().flightSpeed * 60)) + 4; }

// Runs a script headless too, so the test knows where everything is at the end of it.
void runHeadless(TestGame& t, const std::string& script) {
    std::istringstream in(script);
    t.driver().runScript(in, "script");
}

bool isBlue(const Rgb& c) { return c.b > c.r + 60 && c.b > c.g + 20; }

// Whether some pixel within `radius` of a point passes the check.
template <class Check>
bool near(const Screenshot& image, const engine::Vector3& s, int radius, Check check) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (check(image.at(double(s.x) + dx, double(s.y) + dy))) return true;
    return false;
}

TEST(DesktopRender, TheDartInHandAndADartInTheBoardShowThePlayersFlights) {
    TestGame t;
    const engine::Vector3 treble20 = screenPointOf(t, 20, boardgeo::Ring::Treble);
    const std::string script = throwAt(treble20) + "frames " + std::to_string(framesToLand(t)) + "\n";
    const auto shot = renderScript("DartsInBoardAndHand", script);
    if (!shot) GTEST_SKIP() << "no X display and no xvfb-run: no window can be opened here";
    const Screenshot image(*shot);
    runHeadless(t, script);
    ASSERT_EQ(t.mc().standing().dartScore, 60) << "the dart did not land in the treble 20";
    ASSERT_EQ(t.mc().rig().currentDart->name(), "PlayerOneDart2");
    t.runtime().makeCurrent();
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    for (const char* flight :
         {"PlayerOneDart1_flightB", "PlayerOneDart1_flightD", "PlayerOneDart2_flightA", "PlayerOneDart2_flightC"}) {
        const engine::Vector3 s = camera->WorldToScreenPoint(t.runtime().scene().find(flight)->transform()->position());
        const Rgb c = image.at(s.x, s.y);
        EXPECT_TRUE(near(image, s, 1, isBlue))
            << flight << " at (" << s.x << ", " << s.y << ") is rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
    // The dart in the board is where it landed, in the treble 20.
    const engine::Vector3 tip =
        camera->WorldToScreenPoint(t.runtime().scene().find("PlayerOneDart1")->transform()->position());
    EXPECT_NEAR(tip.x, treble20.x, 12);
    EXPECT_NEAR(tip.y, treble20.y, 12);
}

// Pixels of the call-outs' dark red outline inside a rectangle of the 800x600 screen (origin top
// left): nothing else on the screen has that colour.
int outlinePixels(const Screenshot& image, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Rgb c = image.at(x, image.height() - 1 - y);
            if (c.r >= 30 && c.r <= 110 && c.g <= 25 && c.b <= 25 && c.r > 2 * c.g + 20) ++count;
        }
    return count;
}

TEST(DesktopRender, ABustIsCalledOutUntilTheOtherPlayerIsUp) {
    TestGame t;
    const engine::Vector3 treble20 = screenPointOf(t, 20, boardgeo::Ring::Treble);
    // 41 left: a treble 20 busts. The computer then waits, so its turn is the picture.
    const std::string start = "set playerOneRemaining 41\nset playerOneTurnStart 41\nset computerDelay 1000\n";
    std::string script =
        "frames 1\ntap-button Play501\n" + start + "set horizontalGaugeSpeed 0\nset verticalGaugeSpeed 0\n";
    for (int tap = 0; tap < 3; ++tap)
        script += "tap " + std::to_string(treble20.x) + " " + std::to_string(treble20.y) + "\n";
    script += "frames " + std::to_string(framesToLand(t)) + "\n";
    const int pauseFrames = static_cast<int>(std::ceil(t.mc().flight().turnPauseDuration * 60)) + 4;
    const std::string later = script + "frames " + std::to_string(pauseFrames) + "\n";

    const auto during = renderScript("BustCalledOut", script);
    if (!during) GTEST_SKIP() << "no X display and no xvfb-run: no window can be opened here";
    const auto after = renderScript("BustGone", later);
    ASSERT_TRUE(after);
    runHeadless(t, script);
    ASSERT_EQ(t.mc().state(), game::GameState::TurnPause);
    ASSERT_EQ(t.mc().standing().playerOneRemaining, 41) << "the treble 20 did not bust";
    TestGame next;
    runHeadless(next, later);
    ASSERT_EQ(next.mc().standing().currentPlayer, 2);
    ASSERT_EQ(next.mc().state(), game::GameState::Aiming);

    const Screenshot bustShot(*during), laterShot(*after);
    const int calledOut = outlinePixels(bustShot, 200, 130, 600, 250);
    const int gone = outlinePixels(laterShot, 200, 130, 600, 250);
    EXPECT_GT(calledOut, 400) << "no BUST call-out over the board";
    EXPECT_LT(gone, 20) << "the BUST call-out is still there when the computer is up";
}

TEST(DesktopRender, NothingOfTheLastLegShowsThroughTheStartScreen) {
    TestGame t;
    const engine::Vector3 double20 = screenPointOf(t, 20, boardgeo::Ring::Double);
    // A leg won with a double 20 from 40, then Play again.
    std::string script =
        "frames 1\ntap-button Play501\nset playerOneRemaining 40\nset playerOneTurnStart 40\n"
        "set horizontalGaugeSpeed 0\nset verticalGaugeSpeed 0\n";
    for (int tap = 0; tap < 3; ++tap)
        script += "tap " + std::to_string(double20.x) + " " + std::to_string(double20.y) + "\n";
    script += "frames " + std::to_string(framesToLand(t)) + "\n";
    runHeadless(t, script);
    ASSERT_EQ(t.mc().state(), game::GameState::LegOver) << "the double 20 did not check out";
    script += "tap-button PlayAgain\nframes 2\n";

    const auto afterLeg = renderScript("StartScreenAfterALeg", script);
    if (!afterLeg) GTEST_SKIP() << "no X display and no xvfb-run: no window can be opened here";
    const auto fresh = renderScript("StartScreenFresh", "frames 2\n");
    ASSERT_TRUE(fresh);
    const Screenshot a(*afterLeg), b(*fresh);
    ASSERT_EQ(a.width(), b.width());
    ASSERT_EQ(a.height(), b.height());
    int differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const Rgb p = a.at(x, y), q = b.at(x, y);
            if (std::abs(p.r - q.r) > 3 || std::abs(p.g - q.g) > 3 || std::abs(p.b - q.b) > 3) ++differing;
        }
    EXPECT_EQ(differing, 0) << "the start screen after a leg differs from a fresh one in " << differing << " pixels";
}

// `darts --frames N --stats`: the live window runs N frames and says how long they took.
TEST(DesktopRender, FramesAndStatsTimeTheLiveWindow) {
    std::string display;
    if (!std::getenv("DISPLAY")) {
        if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
            GTEST_SKIP() << "no X display and no xvfb-run: no window can be opened here";
        display = "xvfb-run -a -s '-screen 0 1024x768x24' ";
    }
    const std::filesystem::path dir = testing_support::scratchDir("DesktopRender.stats");
    // The live window keeps the player's choices and figures: here in a data folder of the test's
    // own, with a home of its own too, so that no run of the suite touches the player's.
    const std::filesystem::path data = dir / "data", home = dir / "home";
    std::filesystem::create_directories(home);
    const std::string command = "SDL_AUDIODRIVER=dummy DARTS_DATA_DIR='" + data.string() + "' HOME='" + home.string() +
                                "' XDG_DATA_HOME= " + display + "'" + std::string(DARTS_EXECUTABLE) +
                                "' --frames 5 --stats > '" + (dir / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(std::filesystem::exists(data / "settings.json.lock")) << "the window kept its records elsewhere";
    EXPECT_FALSE(std::filesystem::exists(home / ".local" / "share" / "darts")) << "the window kept records in its home";
    std::ifstream in(dir / "out.txt");
    const std::string out((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find("first frame presented"), std::string::npos) << out;
    EXPECT_NE(out.find("4 frames after it: frame time median"), std::string::npos) << out;
    EXPECT_NE(out.find("p99"), std::string::npos) << out;
    EXPECT_NE(out.find("draw calls per frame: median"), std::string::npos) << out;
    // Under Xvfb Mesa draws on the processor, where four samples a pixel nearly doubled the
    // frame: the live window goes without them there.
    const size_t renderer = out.find("darts: renderer ");
    ASSERT_NE(renderer, std::string::npos) << out;
    const std::string line = out.substr(renderer, out.find('\n', renderer) - renderer);
    if (line.find("llvmpipe") != std::string::npos || line.find("softpipe") != std::string::npos) {
        EXPECT_NE(line.find("no multisampling"), std::string::npos) << line;
    }
}

// Which renderers draw on the processor, by the names their drivers give (GL_RENDERER).
TEST(DesktopWindow, SoftwareRenderersAreKnownByName) {
    struct Case {
        const char* name;
        bool software;
    };
    for (const Case& c : {
             Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
             Case{"softpipe", true},
             Case{"Software Rasterizer", true},
             Case{"Mesa X11 swrast", true},
             Case{"ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", true},
             Case{"Apple Software Renderer", true},
             Case{"GDI Generic", true},
             Case{"Microsoft Basic Render Driver", true},
             // Mesa's GPU drivers name the LLVM that compiles their shaders: still a GPU.
             Case{"AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
             Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
             Case{"NVIDIA GeForce GTX 1080/PCIe/SSE2", false},
             Case{"Mali-G78", false},
             Case{"", false},
         }) {
        EXPECT_EQ(engine::platform::isSoftwareRenderer(c.name), c.software) << c.name;
    }
}

}  // namespace

// Without a display the window does not run unseen on SDL's offscreen driver until someone kills
// it: one line says why, and the program ends with status 1.
TEST(DesktopWindow, NoDisplayIsOneLineAndExitStatusOne) {
    const std::filesystem::path dir = testing_support::scratchDir("DesktopWindow.noDisplay");
    struct Case {
        const char* what;
        const char* environment;
        bool oneLine;  // the sound device, opened before the display, may say things of its own
    };
    for (const Case& c :
         {Case{"no DISPLAY", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER", true},
          Case{"a DISPLAY nobody serves", "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=:97", false}}) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path err = dir / "stderr.txt";
        const std::string command = std::string(c.environment) + " SDL_AUDIODRIVER=dummy timeout 20 '" +
                                    DARTS_EXECUTABLE + "' > /dev/null 2> '" + err.string() + "'";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "124 is the timeout: the game ran unseen";
        std::ifstream in(err);
        const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(said.find("darts: no display to show the window on"), std::string::npos) << said;
        if (c.oneLine) {
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        }
    }
}
