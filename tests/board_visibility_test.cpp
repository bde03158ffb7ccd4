// Nothing a player may need to see lies under the scoreboard while a dart is aimed: every scoring
// area and every number of the board stays clear of the two count panels and the turn panel as
// they are drawn in the aiming state, on the reference screen and on a wide one.
#include "board/BoardSegment.h"
#include "engine/core/Camera.h"
#include "engine/core/Mesh.h"
#include "tests/support/TestGame.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using testing_support::TestGame;

struct ScreenSize {
    const char* name;
    int width, height;
};

void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.name; }

class BoardInView : public testing::TestWithParam<ScreenSize> {};

struct Panel {
    std::string name;
    engine::Rect rect;  // screen pixels, origin top left
};

// The panels of the last repaint, where they really landed on the screen.
std::vector<Panel> panelsDrawn(TestGame& t) {
    game::MatchController& mc = t.mc();
    const std::string names[] = {mc.art().playerOnePanel->name(), mc.art().playerTwoPanel->name(),
                                 mc.art().turnPanel->name()};
    std::vector<Panel> panels;
    for (const engine::DrawItem& item : t.runtime().gui().drawList())
        for (const std::string& name : names)
            if (item.name == name) panels.push_back({name, item.screenRect});
    return panels;
}

TEST_P(BoardInView, NoAreaCentreAndNoNumberLiesUnderAPanelWhileADartIsAimed) {
    const ScreenSize screen = GetParam();
    app::GameOptions options;
    options.screenWidth = screen.width;
    options.screenHeight = screen.height;
    TestGame t(options);
    t.startLeg(501);
    t.driver().frames(1);
    ASSERT_EQ(t.mc().state(), game::GameState::Aiming);
    const std::vector<Panel> panels = panelsDrawn(t);
    ASSERT_EQ(panels.size(), 3u) << "the two count panels and the turn panel";

    t.runtime().makeCurrent();
    const engine::Ref<engine::Camera> camera = engine::Camera::main();
    const auto expectClear = [&](const engine::Vector3& world, const std::string& what) {
        const engine::Vector3 s = camera->WorldToScreenPoint(world);
        const double x = s.x, y = screen.height - double(s.y);
        EXPECT_TRUE(x >= 0 && x <= screen.width && y >= 0 && y <= screen.height)
            << what << " is off the screen at (" << x << ", " << y << ")";
        for (const Panel& panel : panels)
            EXPECT_FALSE(panel.rect.Contains(x, y)) << what << " at (" << x << ", " << y << ") is under " << panel.name;
    };

    int areas = 0, numbers = 0;
    for (const auto& object : t.runtime().scene().objects()) {
        const engine::Ref<engine::MeshRenderer> drawn = object->GetComponent<engine::MeshRenderer>();
        if (!drawn) continue;
        const engine::Matrix4x4 toWorld = object->transform()->localToWorldMatrix();
        const std::vector<engine::Vector3>& corners = drawn->mesh().vertices;
        if (object->GetComponent<board::BoardSegment>()) {
            // The centre of the area's outline, which is where a player looks for it.
            engine::Vector3 sum;
            for (const engine::Vector3& v : corners) sum = sum + toWorld.MultiplyPoint3x4(v);
            expectClear(sum * (1.0 / double(corners.size())), object->name() + "'s centre");
            ++areas;
        } else if (object->name().rfind("Number", 0) == 0 && object->name() != "NumberRing" &&
                   object->name() != "NumberBand") {
            // The whole label: its four corners and its middle.
            engine::Vector3 sum;
            for (const engine::Vector3& v : corners) {
                expectClear(toWorld.MultiplyPoint3x4(v), object->name() + "'s corner");
                sum = sum + toWorld.MultiplyPoint3x4(v);
            }
            expectClear(sum * (1.0 / double(corners.size())), object->name());
            ++numbers;
        }
    }
    EXPECT_EQ(areas, 82);
    EXPECT_EQ(numbers, 20);
}

INSTANTIATE_TEST_SUITE_P(Screens, BoardInView,
                         testing::Values(ScreenSize{"Reference800x600", 800, 600},
                                         ScreenSize{"Wide1280x720", 1280, 720},
                                         ScreenSize{"Phone2400x1080", 2400, 1080}),
                         [](const testing::TestParamInfo<ScreenSize>& testCase) {
                             return std::string(testCase.param.name);
                         });

}  // namespace
