// The keyboard's pointer on the real scene, as the desktop window and the browser feed it: the
// arrow keys move the aim reticule over the board without throwing, Space aims where it is and
// stops both gauges, Tab puts the pointer on the start buttons and Enter presses one; once the
// buttons have gone the pointer is back over the board, not where the button was.
#include "tests/support/TestGame.h"

#include "engine/core/Camera.h"
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace testing_support;
using engine::Vector3;
using Key = engine::platform::KeyPointer::Key;

namespace {

constexpr double frameSeconds = 1.0 / 60;

// One frame of the game with what the keyboard's pointer made since the last.
struct KeyRig {
    TestGame t;
    engine::platform::KeyPointer keys;
    double now = 1;

    void frame() {
        std::vector<engine::InputEvent> events;
        now += frameSeconds;
        keys.step(now, 800, 600, events);
        t.runtime().frame(static_cast<float>(frameSeconds), events);
        keys.setTargets(engine::platform::buttonRects(t.runtime()));
    }
    void press(Key key) {
        keys.key(key, true, now);
        frame();
        keys.key(key, false, now);
        frame();
    }
    void hold(Key key, int frames) {
        keys.key(key, true, now);
        for (int i = 0; i < frames; ++i) frame();
        keys.key(key, false, now);
        frame();
    }
    // Where the aim reticule is, on the screen (pixels, origin bottom left).
    Vector3 reticule() {
        t.runtime().makeCurrent();
        return engine::Camera::main()->WorldToScreenPoint(t.mc().rig().aimMarker->transform()->position());
    }
};

}  // namespace

TEST(KeyboardPointer, TabAndEnterStartALegThenTheArrowsAimAndSpaceThrows) {
    KeyRig rig;
    rig.frame();
    ASSERT_EQ(rig.t.mc().state(), game::GameState::Selecting);
    rig.press(Key::Next);
    rig.press(Key::Next);  // the second start button is 501
    ASSERT_EQ(rig.keys.focused(), 1);
    rig.press(Key::Tap);
    ASSERT_EQ(rig.t.mc().state(), game::GameState::Aiming);
    EXPECT_EQ(rig.t.mc().standing().playerOneRemaining, 501);
    EXPECT_EQ(rig.keys.focused(), -1) << "the buttons have gone";

    // Up from the middle of the screen: the reticule follows, nothing is thrown.
    rig.press(Key::Up);
    const Vector3 start = rig.reticule();
    EXPECT_NEAR(start.x, 400, 1) << "the pointer starts in the middle";
    EXPECT_GT(rig.t.mc().rig().aimMarker->transform()->localScale().x, 1.5f) << "drawn larger for the keyboard";
    rig.hold(Key::Up, 30);
    const Vector3 up = rig.reticule();
    EXPECT_GT(up.y, start.y + 30);
    EXPECT_NEAR(up.x, start.x, 0.5);
    rig.hold(Key::Left, 20);
    EXPECT_LT(rig.reticule().x, up.x - 20);
    EXPECT_NEAR(rig.reticule().y, up.y, 0.5);
    EXPECT_EQ(rig.t.mc().state(), game::GameState::Aiming);

    // A single short press still moves it, a little.
    const Vector3 before = rig.reticule();
    rig.press(Key::Right);
    const double nudge = double(rig.reticule().x) - before.x;
    EXPECT_GE(nudge, 1);
    EXPECT_LT(nudge, 5);

    // Space: aim there, stop the sideways gauge, stop the up-and-down one and throw.
    const Vector3 aimed = rig.reticule();
    rig.press(Key::Tap);
    ASSERT_EQ(rig.t.mc().state(), game::GameState::HorizontalGauge);
    EXPECT_NEAR(rig.reticule().x, aimed.x, 0.01) << "the aim is where the reticule was";
    EXPECT_NEAR(rig.reticule().y, aimed.y, 0.01);
    rig.press(Key::Tap);
    ASSERT_EQ(rig.t.mc().state(), game::GameState::VerticalGauge);
    rig.press(Key::Tap);
    EXPECT_NE(rig.t.mc().state(), game::GameState::VerticalGauge) << "the dart is thrown";
}

TEST(KeyboardPointer, TheMouseTakesThePointerBackAndTheReticuleStaysPut) {
    KeyRig rig;
    rig.frame();
    rig.t.startLeg(301);
    rig.frame();
    rig.hold(Key::Down, 10);
    const Vector3 keyed = rig.reticule();
    // The mouse moves elsewhere: Space taps there now, and only a tap moves the reticule.
    rig.t.runtime().makeCurrent();
    const Vector3 bull = engine::Camera::main()->WorldToScreenPoint({0, 0, 0});
    rig.keys.mouseAt(bull.x, bull.y);
    rig.frame();
    EXPECT_NEAR(rig.reticule().y, keyed.y, 0.01);
    rig.press(Key::Tap);
    ASSERT_EQ(rig.t.mc().state(), game::GameState::HorizontalGauge);
    EXPECT_NEAR(rig.reticule().x, bull.x, 1);
    EXPECT_NEAR(rig.reticule().y, bull.y, 1);
    // A tap of the mouse itself: the reticule is its usual size again.
    rig.t.runtime().frame(static_cast<float>(frameSeconds), {{engine::InputEvent::Type::Press, bull.x, bull.y},
                                                             {engine::InputEvent::Type::Release, bull.x, bull.y}});
    EXPECT_EQ(rig.t.mc().state(), game::GameState::VerticalGauge);
    EXPECT_EQ(rig.t.mc().rig().aimMarker->transform()->localScale().x, 1.0f);
}

// The desktop window itself, on a display of its own, with key presses from the X server
// (xdotool): Tab six times to the sound choice and Return turns the sound off, Shift+Tab back to
// the match choice and Space moves it on from one leg, Esc closes the window. The choices kept in
// the player's data folder show what the keys did. The window shows while the scene loads and
// takes keys from its first frame on: the keys wait a few seconds, for a loaded machine and the
// sanitizer build.
TEST(KeyboardPointer, TheDesktopWindowTakesTabReturnShiftTabSpaceAndEsc) {
    if (std::system("command -v xdotool > /dev/null 2>&1 && command -v xvfb-run > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no xdotool or xvfb-run: no key presses can be sent to a window here";
    const std::filesystem::path dir = scratchDir("KeyboardPointer.DesktopWindow");
    const std::string data = (dir / "data").string();
    std::filesystem::create_directories(data);
    const std::string keys =
        "xdotool search --sync --onlyvisible --name 'Darts 301' windowactivate --sync >/dev/null 2>&1; "
        "sleep 3; xdotool key --delay 150 Tab Tab Tab Tab Tab Tab Return; sleep 0.5; "
        "xdotool key --delay 150 shift+Tab space; sleep 0.5; xdotool key Escape";
    const std::string command = "SDL_AUDIODRIVER=dummy DARTS_DATA_DIR='" + data +
                                "' xvfb-run -a -s '-screen 0 1024x768x24' sh -c \"'" + std::string(DARTS_EXECUTABLE) +
                                "' --screen 800x600 --frames 6000 & game=\\$!; " + keys + "; wait \\$game\" > '" +
                                (dir / "out.txt").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "the window run failed; its output is in " << (dir / "out.txt");
    std::ifstream in(dir / "data" / "settings.json");
    ASSERT_TRUE(in) << "no choices were kept";
    const nlohmann::json kept = nlohmann::json::parse(in);
    EXPECT_EQ(kept.value("sound", ""), "off") << kept.dump();
    EXPECT_GT(kept.value("legs", 1), 1) << kept.dump();
}
