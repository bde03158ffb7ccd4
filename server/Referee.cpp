#include "server/Referee.h"

#include "engine/core/Camera.h"
#include "game/Landing.h"
#include "game/Layout.h"

#include <cmath>

namespace server {

namespace {
app::GameOptions refereeOptions(const std::filesystem::path& scene) {
    app::GameOptions o;
    o.scene = scene;
    o.printErrors = false;
    return o;  // the reference 800x600 screen, which the board's view keeps the shape of
}

// How far the aim point sent may lie from the board point under it: the two are the same point
// when the phone took it from a tap on the board.
constexpr double aimTolerance = 1e-3;
// The board's playing area is a disc of radius 1; its surround reaches a little further.
constexpr double aimLimit = 2;
}  // namespace

Referee::Referee(const std::filesystem::path& scene) : game_(refereeOptions(scene)) {}

GaugeSweep Referee::sweep() {
    const auto [horizontal, vertical] = game_.controller().gaugeSpeeds();
    return {horizontal, vertical};
}

std::optional<Scored> Referee::score(const Throw& t, std::string& why) {
    for (const double v : {t.aimX, t.aimY, t.horizontal, t.vertical}) {
        if (!std::isfinite(v)) {
            why = "numbers must be finite";
            return std::nullopt;
        }
    }
    for (const double g : {t.horizontal, t.vertical}) {
        if (g < game::layout::gaugeMinimum || g > game::layout::gaugeMaximum) {
            why = "a gauge stops between 0 and 0.5";
            return std::nullopt;
        }
    }
    if (std::fabs(t.aimX) > aimLimit || std::fabs(t.aimY) > aimLimit) {
        why = "the aim point is not on the board";
        return std::nullopt;
    }
    game_.runtime().makeCurrent();
    // The game aims only at a point on a scoring area, found by the ray through a tap.
    const engine::Vector3 screen = engine::Camera::main()->WorldToScreenPoint({t.aimX, t.aimY, 0});
    engine::Vector3 aim;
    if (!game::boardPointUnder({screen.x, screen.y, 0}, aim) || std::fabs(double(aim.x) - t.aimX) > aimTolerance ||
        std::fabs(double(aim.y) - t.aimY) > aimTolerance) {
        why = "the aim point is not on the board";
        return std::nullopt;
    }
    const engine::Vector3 landing =
        game::landingPointOf(aim, static_cast<float>(t.horizontal), static_cast<float>(t.vertical));
    const game::DartLanding scored = game::scoreLanding(landing);
    return Scored{landing.x, landing.y, scored.score, scored.multiplier};
}

}  // namespace server
