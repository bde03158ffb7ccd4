// Scores throws for every match the server holds, with the game's own board and landing test:
// the scene is loaded once at start-up and shared by all matches (the server runs its matches on
// one thread, so no two throws use the scene at once).
#pragma once

#include "app/Game.h"
#include "server/ThrowJudge.h"

#include <filesystem>
#include <optional>
#include <string>

namespace server {

struct Throw {
    double aimX = 0, aimY = 0;            // the aim point on the board, world units
    double horizontal = 0, vertical = 0;  // the gauge stops
};

struct Scored {
    double landingX = 0, landingY = 0;
    int score = 0;
    int multiplier = 0;
};

class Referee {
public:
    // Loads the scene (the game's own when `scene` is empty); raises engine::LoadError.
    explicit Referee(const std::filesystem::path& scene);

    // The throw's landing and score, or nothing with `why` set when the throw could not have
    // been made in the game: an aim point off the scoring areas or a gauge stop outside its
    // sweep.
    std::optional<Scored> score(const Throw& t, std::string& why);

    // How the scene's gauges sweep.
    GaugeSweep sweep();

private:
    app::Game game_;
};

}  // namespace server
