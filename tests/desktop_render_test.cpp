// The desktop window's renderer, for real: the game runs in an SDL window under the X display
// (a virtual one when there is none), draws the board and the scoreboard with OpenGL ES, and
// the screenshot shows each scoring area in its colour where the camera says it is.
#include "engine/core/Camera.h"
#include "engine/io/Assets.h"
#include "tests/support/TestGame.h"
#include "tools/BoardGeometry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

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
        case Colour::Red: return c.r > 140 && c.g < 70 && c.b < 70;
        case Colour::Green: return c.g > 80 && c.r < 60 && c.b < 90;
        case Colour::Black: return c.r < 50 && c.g < 50 && c.b < 50;
        case Colour::Cream: return c.r > 170 && c.g > 150 && c.b > 110;
    }
    return false;
}

TEST(DesktopRender, TheBoardShowsEveryAreaInItsColourWhereTheCameraPutsIt) {
    const auto shot = renderScript("Board", "frames 1\ngui-tap 400 526\nframes 2\n");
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
        {20, boardgeo::Ring::Treble, Colour::Red},       {20, boardgeo::Ring::Double, Colour::Red},
        {20, boardgeo::Ring::OuterSingle, Colour::Black}, {20, boardgeo::Ring::InnerSingle, Colour::Black},
        {1, boardgeo::Ring::Treble, Colour::Green},       {1, boardgeo::Ring::OuterSingle, Colour::Cream},
        {6, boardgeo::Ring::Double, Colour::Green},        {11, boardgeo::Ring::OuterSingle, Colour::Cream},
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
    for (const auto& [flight, blue] : {std::pair{"PlayerOneDart2_flightB", true}, std::pair{"PlayerTwoDart2_flightB", false}}) {
        const engine::Vector3 at = t.runtime().scene().find(flight)->transform()->position();
        const engine::Vector3 s = camera->WorldToScreenPoint(at);
        const Rgb pixel = image.at(s.x, s.y);
        EXPECT_EQ(s.x < 400, blue) << flight;
        if (blue) EXPECT_GT(pixel.b, pixel.r + 60) << flight << " rgb(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ")";
        else EXPECT_GT(pixel.r, pixel.b + 60) << flight << " rgb(" << pixel.r << ", " << pixel.g << ", " << pixel.b << ")";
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
    // The 501 button (reference 270..545 x 500..552, top left origin) is red.
    const Rgb button = image.at(407, 600 - 526);
    EXPECT_GT(button.r, button.g + 60) << "rgb(" << button.r << ", " << button.g << ", " << button.b << ")";
}

}  // namespace
