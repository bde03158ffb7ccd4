// Writes the game's scene file and its skins from the board geometry:
//   make_scene ASSETS_DIR
// writes ASSETS_DIR/scene.json and the skins ASSETS_DIR/skins/scoreboard.json, stats.json and
// practice.json.
// The files are committed; a test runs this again and compares, so the generator and the files
// never drift apart.
//
// The computer's aim table is computed here too: each area's centre projected through the main
// camera onto the 800x600 reference screen.
#include "board/BoardConstants.h"
#include "engine/core/Camera.h"
#include "engine/runtime/Runtime.h"
#include "game/CricketBoard.h"
#include "game/Layout.h"
#include "game/MatchController.h"
#include "game/MatchScreens.h"
#include "game/StatsBoard.h"
#include "game/practice/PracticeBoard.h"
#include "tools/ScoringAreas.h"

#include <nlohmann/json.hpp>
#include <nlohmann/ordered_map.hpp>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

using nlohmann::ordered_json;
using namespace board;
using namespace boardgeo;

namespace {

// ---- The camera, and what the game asks of the scene -------------------------------------------

// The camera stands about 8 units in front of the board and below its centre, so that the board
// and its numbers fill the space between the two count panels at the top corners and the turn
// panel at the bottom: 150 pixels a unit on the 800x600 screen, the bull 190 pixels from the top.
const engine::Vector3 cameraPosition{0, -0.7333, 7.933};
constexpr double cameraFieldOfView = 28.3;
// The view keeps the 4:3 shape of the 800x600 reference screen on every device, stretched to
// fill it like the scoreboard, so the computer's aim table (laid out on that screen and
// stretched the same way) lands on its areas on any screen.
constexpr double cameraAspect = game::layout::referenceWidth / game::layout::referenceHeight;

// Throw settings. The sideways gauge runs its 0..0.5 sweep in about 0.8 s and the up-and-down one
// a little faster, so a well-timed tap is rewarded but a late one drifts by a segment or two.
constexpr double horizontalGaugeSpeed = 0.6;
constexpr double verticalGaugeSpeed = 0.7;
constexpr double computerDelay = 1.0;        // the computer "thinks" for a second before each dart
constexpr double flightSpeed = 2.5;          // a flight of 0.4 s: quick, but the eye can follow it
constexpr double fallSpeed = 2.0;            // a missed dart drops in half a second
const engine::Vector3 fallSpin{240, 0, 90};  // tumbling as it falls, degrees per second
constexpr double turnPauseDuration = 1.5;    // time to read the turn before the other player is up

// Looks only: a landed dart settles in half a second; a score pop-up shows for most of a second.
constexpr double wobbleDuration = 0.45, wobbleAngle = 4, wobbleFrequency = 7;
constexpr double popupDuration = 0.9;
// The light comes from the upper left of the screen (world +x), in front of the board; the
// renderer's shader lights from the same direction.
const engine::Vector3 lightDirection{0.35, 0.55, 0.75};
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
const ordered_json cream = rgb(0.95, 0.87, 0.70);
const ordered_json red = rgb(0.82, 0.10, 0.10);
const ordered_json green = rgb(0.05, 0.56, 0.20);
const ordered_json wire = rgb(0.78, 0.79, 0.82);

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

ordered_json material(ordered_json colour, const char* finish) {
    return {{"color", std::move(colour)}, {"finish", finish}};
}

ordered_json dartObjects(const std::string& name, const engine::Vector3& rest, const ordered_json& flightColour,
                         ordered_json& objects) {
    // The dart's tip is at its origin and its body runs back along -z, so facing a point means
    // pointing the tip at it. What is drawn hangs under "_body", which may sway about the tip
    // without moving the dart itself.
    objects.push_back({{"name", name}, {"position", vec(rest)}, {"rotation", vec(90, 0, 0)}});
    const std::string body = name + "_body";
    // A little larger than life, so a dart in the board still reads as one at phone size.
    objects.push_back({{"name", body}, {"parent", name}, {"scale", vec(1.3, 1.3, 1.3)}});
    const auto part = [&](const char* suffix, const engine::Vector3& at, ordered_json mesh, ordered_json look) {
        objects.push_back({{"name", name + suffix},
                           {"parent", body},
                           {"position", vec(at)},
                           {"mesh", std::move(mesh)},
                           {"material", std::move(look)}});
    };
    part("_tip", {0, 0, -0.06}, {{"primitive", "cone"}, {"radius", 0.006}, {"length", 0.06}, {"sides", 8}},
         material(rgb(0.80, 0.80, 0.84), "metal"));
    // The barrel: a tungsten grip whose rings of grooves catch the light one by one.
    ordered_json profile = ordered_json::array({ordered_json::array({0, 0.006}), ordered_json::array({-0.02, 0.016})});
    for (int k = 0; k < 5; ++k) {
        const double z = -0.035 - 0.022 * k;
        profile.push_back(ordered_json::array({tidy(z), 0.0175}));
        profile.push_back(ordered_json::array({tidy(z - 0.011), 0.0145}));
    }
    profile.push_back(ordered_json::array({-0.16, 0.016}));
    profile.push_back(ordered_json::array({-0.18, 0.008}));
    profile.push_back(ordered_json::array({-0.18, 0}));
    part("_barrel", {0, 0, -0.06}, {{"primitive", "lathe"}, {"profile", profile}, {"sides", 10}},
         material(rgb(0.55, 0.57, 0.62), "metal"));
    part("_shaft", {0, 0, -0.36}, {{"primitive", "cylinder"}, {"radius", 0.0065}, {"length", 0.12}, {"sides", 8}},
         material(rgb(0.12, 0.12, 0.14), "matte"));
    // Four flights round the back, in the player's colour.
    const double span = 0.055, thin = 0.003, length = 0.13, z = -0.425;
    part("_flightA", {0, span / 2 + 0.003, z}, {{"primitive", "box"}, {"size", vec(thin, span, length)}},
         material(flightColour, "matte"));
    part("_flightB", {span / 2 + 0.003, 0, z}, {{"primitive", "box"}, {"size", vec(span, thin, length)}},
         material(flightColour, "matte"));
    part("_flightC", {0, -span / 2 - 0.003, z}, {{"primitive", "box"}, {"size", vec(thin, span, length)}},
         material(flightColour, "matte"));
    part("_flightD", {-span / 2 - 0.003, 0, z}, {{"primitive", "box"}, {"size", vec(span, thin, length)}},
         material(flightColour, "matte"));
    // Its soft shadow on the board; the looks component shows it while the dart is in the board.
    objects.push_back({{"name", name + "_shadow"},
                       {"scale", vec(0, 0, 0)},
                       {"mesh", {{"primitive", "quad"}, {"width", 1}, {"height", 1}}},
                       {"material", {{"color", ordered_json::array({0, 0, 0, 0.6})}, {"finish", "shadow"}}}});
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
    runtime.setScreenSize(static_cast<int>(game::layout::referenceWidth),
                          static_cast<int>(game::layout::referenceHeight));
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

// The leg-over banners of matches, in the order the scoreboard indexes them.
ordered_json legOverBanners() {
    ordered_json out = ordered_json::array({textures("banner_game_player1.png"), textures("banner_game_player2.png")});
    for (const char* what : {"leg", "match"})
        for (const char* who : {"you", "computer", "player1", "player2"})
            out.push_back(textures(std::string("banner_") + what + "_" + who + ".png"));
    return out;
}

// The practice games and the tour, drawn after the statistics.
ordered_json practiceBoard() {
    ordered_json faces = ordered_json::array();
    for (int n = 1; n <= game::tour::opponentCount; ++n)
        faces.push_back(textures("tour_face_" + std::to_string(n) + ".png"));
    return {
        {"type", "PracticeBoard"},
        {"match", "GameController"},
        {"font", textures("font_atlas.png")},
        {"menuPlate", textures("practice_plate.png")},
        {"panelPlate", textures("practice_panel.png")},
        {"summaryPlate", textures("practice_summary.png")},
        {"faces", faces},
        {"faceShade", textures("tour_face_shade.png")},
        {"practiceSkin", "skins/practice.json"},
    };
}

ordered_json buildScene() {
    ordered_json objects = ordered_json::array();

    objects.push_back({{"name", "MainCamera"},
                       {"tag", "MainCamera"},
                       {"position", vec(cameraPosition)},
                       {"rotation", vec(0, 180, 0)},
                       {"components",
                        {{{"type", "Camera"},
                          {"fieldOfView", cameraFieldOfView},
                          {"nearClipPlane", 0.1},
                          {"farClipPlane", 100},
                          {"aspect", tidy(cameraAspect)}}}}});

    // The board: a wall and a cabinet behind it, the surround and the number ring, every scoring
    // area, then the wire over them. None of it moves, so it is drawn as one batch.
    objects.push_back({{"name", "Wall"},
                       {"static", true},
                       {"position", vec(0, 0, -0.15)},
                       {"mesh", {{"primitive", "quad"}, {"width", 14}, {"height", 10}}},
                       {"material", material(rgb(0.20, 0.25, 0.30), "matte")},
                       {"collider", "mesh"}});
    objects.push_back({{"name", "Cabinet"},
                       {"static", true},
                       {"position", vec(0, 0, -0.11)},
                       {"mesh", {{"primitive", "box"}, {"size", vec(2.9, 2.9, 0.06)}}},
                       {"material", material(rgb(0.24, 0.14, 0.08), "wood")}});
    objects.push_back({{"name", "Dartboard"}});
    const auto boardPart = [&](const std::string& name, ordered_json mesh, ordered_json look, bool collider) {
        ordered_json o = {{"name", name},
                          {"parent", "Dartboard"},
                          {"static", true},
                          {"mesh", std::move(mesh)},
                          {"material", std::move(look)}};
        if (collider) o["collider"] = "mesh";
        objects.push_back(std::move(o));
        return &objects.back();
    };
    boardPart("Surround", sector(toUnits(numberRingOuterMm), toUnits(boardEdgeMm), 0, 180, 80),
              material(rgb(0.05, 0.05, 0.05), "matte"), true);
    // The number ring starts where the doubles end, on their corners (tools/ScoringAreas.h).
    boardPart("NumberRing", sector(toUnits(doubleOuterEdgeMm()), toUnits(numberRingOuterMm), 0, 180, bullEdgeSteps),
              material(rgb(0.07, 0.07, 0.08), "matte"), true);
    // The number ring's metal band round its outer edge.
    (*boardPart("NumberBand", sector(toUnits(numberRingOuterMm - 3), toUnits(numberRingOuterMm), 0, 180, 80),
                material(wire, "metal"), false))["position"] = vec(0, 0, 0.002);
    // The numbers, upright, on the ring around the doubles, all from one image. A quad faces +z
    // with its image's left edge at -x; the camera looks along -z, so each is turned half round.
    for (int number : numbersClockwise) {
        const engine::Vector3 at = boardPoint(toUnits(doubleOuterMm + numberRingOuterMm) / 2, screenAngleOf(number));
        const double u = ((number - 1) % 5) / 5.0, v = ((number - 1) / 5) / 4.0;
        ordered_json* o = boardPart(
            "Number" + std::to_string(number),
            {{"primitive", "quad"},
             {"width", 0.16},
             {"height", 0.12},
             {"uv", ordered_json::array({tidy(u), tidy(v), tidy(u + 0.2), tidy(v + 0.25)})}},
            {{"color", rgb(1, 1, 1)}, {"texture", textures("board_numbers.png")}, {"finish", "metal"}}, false);
        (*o)["position"] = vec(at.x, at.y, 0.003);
        (*o)["rotation"] = vec(0, 180, 0);
    }
    for (const ScoringArea& area : scoringAreas()) {
        const bool bull = area.ring == Ring::Bull || area.ring == Ring::OuterBull;
        ordered_json* o = boardPart(area.name,
                                    sector(area.innerRadius, area.outerRadius, area.screenAngle, area.halfWidth,
                                           bull ? bullEdgeSteps : edgeStepsPerNumber),
                                    material(areaColour(area), "sisal"), true);
        (*o)["components"] = {{{"type", "BoardSegment"}}};
    }
    // The wire: a ring on every ring edge and a spoke between each two numbers, standing a
    // little off the sisal.
    constexpr double wireMm = 1.1;
    const double ringEdges[] = {bullRadiusMm,  outerBullRadiusMm, trebleInnerMm,
                                trebleOuterMm, doubleInnerMm,     doubleOuterMm};
    for (int k = 0; k < 6; ++k) {
        const double r = ringEdges[k];
        (*boardPart("WireRing" + std::to_string(k + 1),
                    sector(toUnits(r - wireMm / 2), toUnits(r + wireMm / 2), 0, 180, r < 20 ? 32 : 80),
                    material(wire, "metal"), false))["position"] = vec(0, 0, 0.003);
    }
    for (int k = 0; k < 20; ++k) {
        const double angle = 9 + 18.0 * k;  // screen angle of the edge between two numbers
        const double inner = toUnits(outerBullRadiusMm), outer = toUnits(doubleOuterMm);
        const engine::Vector3 mid = boardPoint((inner + outer) / 2, angle);
        (*boardPart("WireSpoke" + std::to_string(k + 1),
                    {{"primitive", "box"}, {"size", vec(toUnits(wireMm), outer - inner, 0.004)}},
                    material(wire, "metal"), false))
            .update({{"position", vec(mid.x, mid.y, 0.002)}, {"rotation", vec(0, 0, angle)}});
    }

    // Markers of the throw: where the player aims, where the dart lands, where it is held.
    objects.push_back({{"name", std::string(game::aimMarkerName)}, {"position", vec(0, 0, 0)}});
    objects.push_back({{"name", std::string(game::aimMarkerName) + "_ring"},
                       {"parent", std::string(game::aimMarkerName)},
                       {"position", vec(0, 0, 0.004)},
                       {"mesh", sector(0.028, 0.04, 0, 180, 24)},
                       {"material", {{"color", rgb(1.0, 0.85, 0.1)}}}});
    objects.push_back({{"name", std::string(game::dartTargetName)}, {"position", vec(0, 0, -0.025)}});
    // The dart in hand, low on the right and pointing a little up at the board, so the camera
    // sees it from behind and above: the flights' cross, the barrel and the point.
    objects.push_back({{"name", std::string(game::throwPointName)},
                       {"position", vec(-0.55, -1.3, 4.0)},
                       {"rotation", vec(-10, 180, 0)}});

    // Six darts standing tip down in racks either side of the board: the touch player's on the
    // left of the screen (world +x), the computer's on the right.
    constexpr double rackX = 2.0, tipY = -1.58, rackZ = 0.2;
    for (const auto& [rack, side] : {std::pair{"PlayerOneRack", 1.0}, std::pair{"PlayerTwoRack", -1.0}}) {
        objects.push_back({{"name", rack},
                           {"static", true},
                           {"position", vec(side * rackX, tipY - 0.005, rackZ)},
                           {"mesh", {{"primitive", "box"}, {"size", vec(0.5, 0.07, 0.22)}}},
                           {"material", material(rgb(0.30, 0.18, 0.10), "wood")}});
    }
    ordered_json playerOne = ordered_json::array(), playerTwo = ordered_json::array();
    for (int k = 0; k < 3; ++k) {
        const double x = rackX + 0.13 * (k - 1);
        playerOne.push_back(
            dartObjects("PlayerOneDart" + std::to_string(k + 1), {x, tipY, rackZ}, rgb(0.15, 0.45, 0.95), objects));
        playerTwo.push_back(
            dartObjects("PlayerTwoDart" + std::to_string(k + 1), {-x, tipY, rackZ}, rgb(0.90, 0.25, 0.15), objects));
    }
    // The home markers only hold poses; start-up moves each onto its dart.
    for (const char* home :
         {"PlayerOneHome1", "PlayerOneHome2", "PlayerOneHome3", "PlayerTwoHome1", "PlayerTwoHome2", "PlayerTwoHome3"})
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
        {"twoPlayerPanels", {textures("panel_two_player1.png"), textures("panel_two_player2.png")}},
        {"legOverBanners", legOverBanners()},
        {"legWonMark", textures("leg_mark_won.png")},
        {"legToWinMark", textures("leg_mark_open.png")},
        {"choiceFont", textures("font_atlas.png")},
    };
    // What each dart says: pop-ups where it lands and call-outs of busts, maximums and checkouts.
    ordered_json labels = ordered_json::array({textures("popup_miss.png")});
    for (const char* ring : {"s", "d", "t"})
        for (int n = 1; n <= 20; ++n)
            labels.push_back(textures(std::string("popup_") + ring + std::to_string(n) + ".png"));
    labels.push_back(textures("popup_25.png"));
    labels.push_back(textures("popup_bull.png"));
    const ordered_json callouts = {{"type", "Callouts"},
                                   {"areaLabels", labels},
                                   {"bustCallout", textures("callout_bust.png")},
                                   {"oneEightyCallout", textures("callout_180.png")},
                                   {"gameShotCallout", textures("callout_game_shot.png")},
                                   {"popupDuration", popupDuration}};
    const ordered_json looks = {{"type", "DartLooks"},
                                {"wobbleDuration", wobbleDuration},
                                {"wobbleAngle", wobbleAngle},
                                {"wobbleFrequency", wobbleFrequency},
                                {"lightDirection", vec(lightDirection)}};
    objects.push_back({{"name", "GameController"},
                       {"components", ordered_json::array({controller, {{"type", "AudioSource"}}, callouts, looks})}});
    // After the controller, so its hints and statistics are drawn over the scoreboard.
    const ordered_json statsBoard = {
        {"type", "StatsBoard"},
        {"match", "GameController"},
        {"font", textures("font_atlas.png")},
        {"hintPlate", textures("hint_plate.png")},
        {"statsPanel", textures("stats_panel.png")},
        {"statsSkin", "skins/stats.json"},
        {"chartBar", textures("stats_chart_bar.png")},
    };
    objects.push_back({{"name", "Statistics"}, {"components", ordered_json::array({statsBoard})}});
    objects.push_back({{"name", "Practice"}, {"components", ordered_json::array({practiceBoard()})}});
    const ordered_json cricketBoard = {
        {"type", "CricketBoard"},
        {"match", "GameController"},
        {"font", textures("font_atlas.png")},
        {"panelPlate", textures("practice_panel.png")},
        {"summaryPlate", textures("practice_summary.png")},
        {"skin", "skins/scoreboard.json"},
    };
    objects.push_back({{"name", "Cricket"}, {"components", ordered_json::array({cricketBoard})}});

    return {{"tags", {std::string(board::segmentTag)}}, {"objects", objects}};
}

ordered_json buildSkin() {
    const auto style = [](const std::string& image) {
        return ordered_json{{"normal", textures(image + ".png")}, {"active", textures(image + "_pressed.png")}};
    };
    ordered_json styles = {{game::play301Style, style("button_301")},
                           {game::play501Style, style("button_501")},
                           {game::playAgainStyle, style("button_play_again")},
                           {game::nextLegStyle, style("button_next_leg")},
                           {game::matchAgainStyle, style("button_match_again")}};
    // The start screen's choices, one style for each value.
    // One face for them all: the game writes each one's words on it.
    styles[game::opponentStyle(false)] = style("option_face");
    styles[game::opponentStyle(true)] = style("option_face");
    for (int32_t level = game::weakestLevel; level <= game::strongestLevel; ++level)
        styles[game::levelStyle(level)] = style("option_face");
    for (const int32_t legs : game::legChoices) styles[game::legsStyle(legs)] = style("option_face");
    styles[game::soundStyle(true)] = style("option_face");
    styles[game::soundStyle(false)] = style("option_face");
    styles[game::gameStyle(false)] = style("option_face");
    styles[game::gameStyle(true)] = style("option_face");
    // Cricket's two games where 301 and 501 stand, their names drawn on a plain face.
    styles[game::playCricketStyle] = style("button_practice_item");
    styles[game::playCutThroatStyle] = style("button_practice_item");
    return {{"styles", styles}};
}

ordered_json buildPracticeSkin() {
    const auto style = [](const std::string& image) {
        return ordered_json{{"normal", textures(image + ".png")}, {"active", textures(image + "_pressed.png")}};
    };
    return {{"styles",
             {{game::practiceStyle, style("button_practice")},
              {game::tourStyle, style("button_tour")},
              {game::practiceItemStyle, style("button_practice_item")},
              {game::practiceSmallStyle, style("button_practice_small")},
              {game::practiceBackStyle, style("button_practice_back")},
              {game::practiceAgainStyle, style("button_practice_again")},
              {game::practiceMenuStyle, style("button_practice_menu")},
              {game::tourPlayStyle, style("button_tour_play")}}}};
}

ordered_json buildStatsSkin() {
    const auto style = [](const std::string& image) {
        return ordered_json{{"normal", textures(image + ".png")}, {"active", textures(image + "_pressed.png")}};
    };
    return {{"styles",
             {{game::statsStyle, style("button_stats")},
              {game::statsResetStyle, style("button_stats_reset")},
              {game::statsCloseStyle, style("button_stats_close")},
              {game::hintsOnStyle, style("button_hints_on")},
              {game::hintsOffStyle, style("button_hints_off")},
              {game::statsChoiceStyle, style("button_practice_small")},
              {game::recordAfreshStyle, style("button_practice_small")}}}};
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
        write(assets / "skins" / "stats.json", buildStatsSkin());
        write(assets / "skins" / "practice.json", buildPracticeSkin());
    } catch (const std::exception& e) {
        std::cerr << "make_scene: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
