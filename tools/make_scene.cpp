// Writes the game's scene file and scoreboard skin from the board geometry:
//   make_scene ASSETS_DIR
// writes ASSETS_DIR/scene.json and ASSETS_DIR/skins/scoreboard.json. The files are committed; a
// test runs this again and compares, so the generator and the files never drift apart.
//
// The computer's aim table is computed here too: each area's centre projected through the main
// camera onto the 800x600 reference screen.
#include "board/BoardConstants.h"
#include "engine/core/Camera.h"
#include "engine/runtime/Runtime.h"
#include "game/MatchController.h"
#include "tools/BoardGeometry.h"

#include <nlohmann/ordered_map.hpp>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

using nlohmann::ordered_json;
using namespace boardgeo;

namespace {

// ---- The camera, and what the game asks of the scene -------------------------------------------

// The camera stands 7 units in front of the board, a little below its centre, so the board sits
// in the upper part of the screen, clear of the turn panel and the gauges at the bottom.
const engine::Vector3 cameraPosition{0, -0.41, 7};
constexpr double cameraFieldOfView = 28.3;
// The view keeps the 4:3 shape of the 800x600 reference screen on every device, stretched to
// fill it like the scoreboard, so the computer's aim table (laid out on that screen and
// stretched the same way) lands on its areas on any screen.
constexpr double cameraAspect = 4.0 / 3.0;

// Throw settings. The sideways gauge runs its 0..0.5 sweep in about 0.8 s and the up-and-down one
// a little faster, so a well-timed tap is rewarded but a late one drifts by a segment or two.
constexpr double horizontalGaugeSpeed = 0.6;
constexpr double verticalGaugeSpeed = 0.7;
constexpr double computerDelay = 1.0;       // the computer "thinks" for a second before each dart
constexpr double flightSpeed = 2.5;         // a flight of 0.4 s: quick, but the eye can follow it
constexpr double fallSpeed = 2.0;           // a missed dart drops in half a second
const engine::Vector3 fallSpin{240, 0, 90};  // tumbling as it falls, degrees per second
constexpr double turnPauseDuration = 1.5;   // time to read the turn before the other player is up

// ---- JSON helpers -------------------------------------------------------------------------------

double tidy(double v) {
    // Six decimals keep the file readable and the same on every machine.
    const double r = std::round(v * 1e6) / 1e6;
    return r == 0 ? 0.0 : r;
}
ordered_json vec(double x, double y, double z) { return ordered_json::array({tidy(x), tidy(y), tidy(z)}); }
ordered_json vec(const engine::Vector3& v) { return vec(v.x, v.y, v.z); }
ordered_json rgb(double r, double g, double b) { return ordered_json::array({tidy(r), tidy(g), tidy(b)}); }

ordered_json sector(double inner, double outer, double screenCentre, double halfWidth, int segments) {
    // Mesh angles run from +y towards +x, the opposite way to the screen's clockwise.
    return {{"primitive", "annularSector"},
            {"innerRadius", tidy(inner)},
            {"outerRadius", tidy(outer)},
            {"startAngle", tidy(-screenCentre - halfWidth)},
            {"endAngle", tidy(-screenCentre + halfWidth)},
            {"segments", segments}};
}

// ---- Board colours ------------------------------------------------------------------------------

const ordered_json black = rgb(0.08, 0.08, 0.08);
const ordered_json cream = rgb(0.93, 0.86, 0.70);
const ordered_json red = rgb(0.80, 0.10, 0.10);
const ordered_json green = rgb(0.05, 0.55, 0.20);

ordered_json areaColour(const ScoringArea& area) {
    if (area.ring == Ring::Bull) return red;
    if (area.ring == Ring::OuterBull) return green;
    // The 20 and every second segment from it are dark with red rings; the others cream with green.
    const bool dark = static_cast<int>(std::lround(area.screenAngle / 18)) % 2 == 0;
    const bool singleRing = area.ring == Ring::InnerSingle || area.ring == Ring::OuterSingle;
    if (singleRing) return dark ? black : cream;
    return dark ? red : green;
}

// ---- Objects ------------------------------------------------------------------------------------

ordered_json dartObjects(const std::string& name, const engine::Vector3& rest, const ordered_json& flightColour,
                         ordered_json& objects) {
    // The dart's tip is at its origin and its body runs back along -z, so facing a point means
    // pointing the tip at it.
    objects.push_back({{"name", name}, {"position", vec(rest)}, {"rotation", vec(90, 0, 0)}});
    const auto part = [&](const char* suffix, const engine::Vector3& at, ordered_json mesh, ordered_json colour) {
        objects.push_back({{"name", name + suffix},
                           {"parent", name},
                           {"position", vec(at)},
                           {"mesh", std::move(mesh)},
                           {"material", {{"color", std::move(colour)}}}});
    };
    part("_tip", {0, 0, -0.05}, {{"primitive", "cone"}, {"radius", 0.008}, {"length", 0.05}, {"sides", 10}},
         rgb(0.75, 0.75, 0.78));
    part("_barrel", {0, 0, -0.23}, {{"primitive", "cylinder"}, {"radius", 0.018}, {"length", 0.18}, {"sides", 14}},
         rgb(0.55, 0.56, 0.60));
    part("_shaft", {0, 0, -0.35}, {{"primitive", "cylinder"}, {"radius", 0.008}, {"length", 0.12}, {"sides", 10}},
         rgb(0.15, 0.15, 0.18));
    part("_flightA", {0, 0, -0.42}, {{"primitive", "box"}, {"size", vec(0.004, 0.11, 0.14)}}, flightColour);
    part("_flightB", {0, 0, -0.42}, {{"primitive", "box"}, {"size", vec(0.11, 0.004, 0.14)}}, flightColour);
    return name;
}

std::string textures(const std::string& file) { return "textures/" + file; }
std::string sounds(const std::string& file) { return "sounds/" + file; }

ordered_json digitSet(const std::string& prefix) {
    ordered_json out = ordered_json::array();
    for (int d = 0; d <= 9; ++d) out.push_back(textures(prefix + std::to_string(d) + ".png"));
    return out;
}

// Six three-digit numbers: single x y, double x y, treble x y on the 800x600 screen.
std::string aimEntry(const engine::Camera& camera, int number) {
    const bool bull = number == 0;
    const engine::Vector3 points[3] = {
        bull ? areaCentre(25, Ring::OuterBull) : areaCentre(number, Ring::OuterSingle),
        bull ? areaCentre(25, Ring::Bull) : areaCentre(number, Ring::Double),
        bull ? areaCentre(25, Ring::Bull) : areaCentre(number, Ring::Treble),
    };
    std::string entry;
    for (const engine::Vector3& p : points) {
        const engine::Vector3 s = camera.WorldToScreenPoint(p);
        char buffer[8];
        std::snprintf(buffer, sizeof buffer, "%03ld%03ld", std::lround(s.x), std::lround(s.y));
        entry += buffer;
    }
    return entry;
}

ordered_json computeAimTable() {
    engine::Runtime runtime;
    runtime.setScreenSize(800, 600);
    engine::GameObject& cameraObject = runtime.scene().createObject("MainCamera");
    cameraObject.setTagUnchecked("MainCamera");
    cameraObject.transform()->setLocalPosition(cameraPosition);
    cameraObject.transform()->setLocalRotation(engine::Quaternion::Euler(0, 180, 0));
    engine::Camera& camera = cameraObject.AddComponent<engine::Camera>();
    camera.fieldOfView = static_cast<float>(cameraFieldOfView);
    camera.aspect = static_cast<float>(cameraAspect);
    ordered_json table = ordered_json::array();
    for (int number = 0; number <= 20; ++number) table.push_back(aimEntry(camera, number));
    return table;
}

ordered_json buildScene() {
    ordered_json objects = ordered_json::array();

    objects.push_back({{"name", "MainCamera"},
                       {"tag", "MainCamera"},
                       {"position", vec(cameraPosition)},
                       {"rotation", vec(0, 180, 0)},
                       {"components", {{{"type", "Camera"}, {"fieldOfView", cameraFieldOfView},
                                        {"nearClipPlane", 0.1}, {"farClipPlane", 100}, {"aspect", tidy(cameraAspect)}}}}});

    // The board: a wall behind it, the surround and the number ring, then every scoring area.
    objects.push_back({{"name", "Wall"},
                       {"position", vec(0, 0, -0.15)},
                       {"mesh", {{"primitive", "quad"}, {"width", 14}, {"height", 10}}},
                       {"material", {{"color", rgb(0.23, 0.30, 0.36)}}},
                       {"collider", "mesh"}});
    objects.push_back({{"name", "Dartboard"}});
    objects.push_back({{"name", "Surround"},
                       {"parent", "Dartboard"},
                       {"mesh", sector(toUnits(numberRingOuterMm), toUnits(boardEdgeMm), 0, 180, 80)},
                       {"material", {{"color", rgb(0.05, 0.05, 0.05)}}},
                       {"collider", "mesh"}});
    objects.push_back({{"name", "NumberRing"},
                       {"parent", "Dartboard"},
                       {"mesh", sector(toUnits(doubleOuterMm), toUnits(numberRingOuterMm), 0, 180, 80)},
                       {"material", {{"color", rgb(0.12, 0.12, 0.12)}}},
                       {"collider", "mesh"}});
    // The numbers, upright, on the ring around the doubles. A quad faces +z with its image's
    // left edge at -x; the camera looks along -z, so each label is turned half round to read.
    for (int number : numbersClockwise) {
        const engine::Vector3 at = boardPoint(toUnits(doubleOuterMm + numberRingOuterMm) / 2, screenAngleOf(number));
        objects.push_back({{"name", "Number" + std::to_string(number)},
                           {"parent", "Dartboard"},
                           {"position", vec(at.x, at.y, 0.003)},
                           {"rotation", vec(0, 180, 0)},
                           {"mesh", {{"primitive", "quad"}, {"width", 0.16}, {"height", 0.12}}},
                           {"material", {{"color", rgb(1, 1, 1)},
                                         {"texture", textures("board_number_" + std::to_string(number) + ".png")}}}});
    }
    for (const ScoringArea& area : scoringAreas()) {
        const bool bull = area.ring == Ring::Bull || area.ring == Ring::OuterBull;
        objects.push_back({{"name", area.name},
                           {"parent", "Dartboard"},
                           {"mesh", sector(area.innerRadius, area.outerRadius, area.screenAngle, area.halfWidth,
                                           bull ? 32 : 6)},
                           {"material", {{"color", areaColour(area)}}},
                           {"collider", "mesh"},
                           {"components", {{{"type", "BoardSegment"}}}}});
    }

    // Markers of the throw: where the player aims, where the dart lands, where it is held.
    objects.push_back({{"name", std::string(game::aimMarkerName)}, {"position", vec(0, 0, 0)}});
    objects.push_back({{"name", std::string(game::aimMarkerName) + "_ring"},
                       {"parent", std::string(game::aimMarkerName)},
                       {"position", vec(0, 0, 0.004)},
                       {"mesh", sector(0.028, 0.04, 0, 180, 24)},
                       {"material", {{"color", rgb(1.0, 0.85, 0.1)}}}});
    objects.push_back({{"name", std::string(game::dartTargetName)}, {"position", vec(0, 0, -0.025)}});
    objects.push_back({{"name", std::string(game::throwPointName)},
                       {"position", vec(-0.3, -0.75, 4)},
                       {"rotation", vec(0, 180, 0)}});

    // Six darts standing tip down in racks either side of the board: the touch player's on the
    // left of the screen (world +x), the computer's on the right.
    ordered_json playerOne = ordered_json::array(), playerTwo = ordered_json::array();
    for (int k = 0; k < 3; ++k) {
        const double x = 1.62 + 0.12 * k;
        playerOne.push_back(dartObjects("PlayerOneDart" + std::to_string(k + 1), {x, -1.35, 0.2},
                                        rgb(0.15, 0.45, 0.95), objects));
        playerTwo.push_back(dartObjects("PlayerTwoDart" + std::to_string(k + 1), {-x, -1.35, 0.2},
                                        rgb(0.90, 0.25, 0.15), objects));
    }
    // The home markers only hold poses; start-up moves each onto its dart.
    for (const char* home : {"PlayerOneHome1", "PlayerOneHome2", "PlayerOneHome3", "PlayerTwoHome1",
                             "PlayerTwoHome2", "PlayerTwoHome3"})
        objects.push_back({{"name", home}});

    ordered_json controller = {
        {"type", "MatchController"},
        {"playerOneDarts", playerOne},
        {"playerTwoDarts", playerTwo},
        {"playerOneHome1", "PlayerOneHome1"},
        {"playerOneHome2", "PlayerOneHome2"},
        {"playerOneHome3", "PlayerOneHome3"},
        {"playerTwoHome1", "PlayerTwoHome1"},
        {"playerTwoHome2", "PlayerTwoHome2"},
        {"playerTwoHome3", "PlayerTwoHome3"},
        {"scoreboardSkin", "skins/scoreboard.json"},
        {"playerOnePanel", textures("panel_player1.png")},
        {"playerTwoPanel", textures("panel_player2.png")},
        {"turnPanel", textures("panel_turn.png")},
        {"playerOneDigits", digitSet("digit_p1_")},
        {"turnDigits", digitSet("digit_turn_")},
        {"playerTwoDigits", digitSet("digit_p2_")},
        {"horizontalGaugeBar", textures("gauge_bar_horizontal.png")},
        {"verticalGaugeBar", textures("gauge_bar_vertical.png")},
        {"horizontalGaugeMarker", textures("gauge_marker_horizontal.png")},
        {"verticalGaugeMarker", textures("gauge_marker_vertical.png")},
        {"computerAimTable", computeAimTable()},
        {"startScreen", textures("start_screen.png")},
        {"playerOneWinsBanner", textures("banner_player1_wins.png")},
        {"playerTwoWinsBanner", textures("banner_player2_wins.png")},
        {"dartHitSound", sounds("dart_hit.wav")},
        {"startSound", sounds("leg_start.wav")},
        {"turnOverSound", sounds("turn_over.wav")},
        {"bustSound", sounds("bust.wav")},
        {"playerOneWinSound", sounds("player1_wins.wav")},
        {"playerTwoWinSound", sounds("player2_wins.wav")},
        {"flightSpeed", flightSpeed},
        {"turnPauseDuration", turnPauseDuration},
        {"playerOneRemaining", 501},
        {"playerTwoRemaining", 501},
        {"verticalGaugeSpeed", verticalGaugeSpeed},
        {"horizontalGaugeSpeed", horizontalGaugeSpeed},
        {"fallSpeed", fallSpeed},
        {"fallSpin", vec(fallSpin)},
        {"computerDelay", computerDelay},
    };
    objects.push_back({{"name", "GameController"},
                       {"components", ordered_json::array({controller, {{"type", "AudioSource"}}})}});

    return {{"tags", {std::string(board::segmentTag)}}, {"objects", objects}};
}

ordered_json buildSkin() {
    const auto style = [](const std::string& image) {
        return ordered_json{{"normal", textures(image + ".png")}, {"active", textures(image + "_pressed.png")}};
    };
    return {{"styles",
             {{game::play301Style, style("button_301")},
              {game::play501Style, style("button_501")},
              {game::playAgainStyle, style("button_play_again")}}}};
}

void write(const std::filesystem::path& file, const ordered_json& document) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << document.dump(1) << '\n';
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_scene ASSETS_DIR\n";
        return 2;
    }
    const std::filesystem::path assets = argv[1];
    try {
        write(assets / "scene.json", buildScene());
        write(assets / "skins" / "scoreboard.json", buildSkin());
    } catch (const std::exception& e) {
        std::cerr << "make_scene: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
