#include "tools/Soak.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "game/Layout.h"
#include "game/MatchController.h"
#include "game/modes/Cricket.h"

namespace soak {

namespace {

using nlohmann::json;

class Soak {
public:
    explicit Soak(uint64_t seed) : random_(seed), game_(options(seed)), driver_(game_, out_) {}

    Result run(long long frames) {
        while (result_.frames < frames && result_.broken.empty()) {
            act();
            check();
        }
        return result_;
    }

private:
    static app::GameOptions options(uint64_t seed) {
        static const std::shared_ptr<engine::AssetStore> assets = app::sharedAssets();  // one read for every soak
        app::GameOptions o;
        o.seed = seed;
        o.printErrors = false;
        o.assets = assets;
        return o;
    }

    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    std::string number(double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%.3f", v);
        return text;
    }

    // Every line goes through the script language, as a player's script would.
    void line(const std::string& text) {
        driver_.runLine(text);
        if (text.rfind("frames ", 0) == 0)
            result_.frames += std::stoll(text.substr(7));
        else if (text.rfind("tap ", 0) == 0 || text.rfind("gui-tap ", 0) == 0 || text.rfind("tap-button ", 0) == 0)
            result_.frames += 2;
    }

    std::string boardPoint() {
        // Mostly on and around the board, sometimes anywhere on the screen.
        if (between(0, 4) == 0) return number(uniform(0, 800)) + " " + number(uniform(0, 600));
        return number(400 + uniform(-150, 150)) + " " + number(381 + uniform(-150, 150));
    }

    void act() {
        const int pick = between(0, 99);
        if (pick < 30) {
            line("frames " + std::to_string(between(1, 40)));
        } else if (pick < 50) {
            line("tap " + boardPoint());
        } else if (pick < 60) {
            line("press " + boardPoint());
            line("frames " + std::to_string(between(0, 5)));
        } else if (pick < 70) {
            line("release " + boardPoint());
            line("frames " + std::to_string(between(0, 5)));
        } else if (pick < 85) {
            // The start screen's buttons and the restart button, pressed whatever the screen shows:
            // by name when the screen has it, else where it stands when it shows.
            const size_t button = size_t(between(0, 2));
            const char* const names[] = {game::play301Style, game::play501Style, game::playAgainStyle};
            const engine::Rect places[] = {game::layout::play301Button, game::layout::play501Button,
                                           game::layout::playAgainButton};
            const std::vector<std::string> shown = driver_.buttonsShown();
            if (std::find(shown.begin(), shown.end(), names[button]) != shown.end()) {
                line(std::string("tap-button ") + names[button]);
            } else {
                const engine::Vector3 c = game::layout::centreOf(places[button]);
                line("gui-tap " + number(c.x) + " " + number(c.y));
            }
        } else {
            line("dt " + number(uniform(0, 0.1)));
        }
    }

    void fail(const std::string& what, const json& state) {
        result_.broken = what + " in: " + state.dump().substr(0, 2000);
    }

    void check() {
        const json state = json::parse(driver_.state());
        ++result_.states;
        const json& f = state["fields"];
        for (const json& sound : state["sounds"]) {
            const std::string name = sound.get<std::string>();
            if (name.find("bust") != std::string::npos) ++result_.busts;
        }
        if (!state["errors"].empty()) return fail("a runtime error", state);
        for (const json& object : state["objects"])
            for (const json& v : object["position"])
                if (!v.is_number()) return fail("a position that is not finite", state);
        for (const auto& [name, value] : f.items())
            if (value.is_null() && (name.find("Speed") != std::string::npos || name.find("Timer") != std::string::npos))
                return fail("field " + name + " is not finite", state);

        // A random tap may turn the sound off on the start screen; busts are counted by their sound.
        if (f.contains("soundOn") && f["soundOn"] == false) line("set soundOn true");
        const auto gameState = static_cast<game::GameState>(f["gameState"].get<int>());
        // Random taps on the start screen open practice games, Cricket and the tour's matches as
        // well as 301 and 501: the counts and turn starts below are an x01 match's, and another
        // game is checked by its own rules.
        const game::MatchController& mc = game_.controller();
        if (!mc.playingMatch()) {
            if (gameState == game::GameState::LegOver && previousState_ != game::GameState::LegOver) ++result_.legsWon;
            previousState_ = gameState;
            legStart_ = 0;  // an x01 leg is counted again from its first dart
            if (gameState != game::GameState::Selecting) checkOtherGame(mc.rulesOnScreen(), state);
            return;
        }
        if (gameState == game::GameState::LegOver && previousState_ != game::GameState::LegOver) ++result_.legsWon;
        const int one = f["playerOneRemaining"], two = f["playerTwoRemaining"];
        const bool legStarting =
            gameState == game::GameState::Aiming && one == two && (one == 301 || one == 501) &&
            f["playerOneTurnStart"] == one && f["playerTwoTurnStart"] == two && f["dartNumber"] == 1 &&
            f["turnTotal"] == 0 &&
            (previousState_ == game::GameState::Selecting || previousState_ == game::GameState::LegOver);
        previousState_ = gameState;
        if (legStarting) {
            ++result_.legs;
            legStart_ = one;
            // Low counts, so that busts and checkouts come within a few darts.
            if (between(0, 9) < 7) {
                const int a = between(2, 60), b = between(2, 60);
                line("set playerOneRemaining " + std::to_string(a));
                line("set playerOneTurnStart " + std::to_string(a));
                line("set playerTwoRemaining " + std::to_string(b));
                line("set playerTwoTurnStart " + std::to_string(b));
            }
            return;
        }
        if (gameState == game::GameState::Selecting || legStart_ == 0) return;

        const int up = f["currentPlayer"];
        if (up != 1 && up != 2) return fail("currentPlayer outside 1-2", state);
        const int dart = f["dartNumber"];
        if (dart < 1 || dart > 3) return fail("dartNumber outside 1-3", state);
        const int counts[2] = {one, two};
        const int starts[2] = {f["playerOneTurnStart"], f["playerTwoTurnStart"]};
        for (int p = 0; p < 2; ++p) {
            if (counts[p] < 0 || counts[p] > legStart_) return fail("a count outside 0 and the leg's start", state);
            if (starts[p] < 0 || starts[p] > legStart_)
                return fail("a turn-start count outside 0 and the leg's start", state);
        }
        const int other = up == 1 ? 1 : 0;
        if (starts[other] != counts[other]) return fail("the player not up has a turn start unlike the count", state);
    }

    // What holds in any game: the player up is one of its players, the dart in hand one of three,
    // the legs won and Cricket's marks and points within their ranges.
    void checkOtherGame(const game::Rules& rules, const json& state) {
        const int32_t players = rules.players();
        if (players != 1 && players != 2) return fail("a game of neither one nor two players", state);
        if (rules.current() < 1 || rules.current() > players) return fail("the player up is not in the game", state);
        if (rules.dartNumber() < 1 || rules.dartNumber() > 3) return fail("dartNumber outside 1-3", state);
        for (int32_t p = 1; p <= players; ++p)
            if (rules.view(p).legs < 0) return fail("a negative count of legs", state);
        if (rules.mode() != game::GameMode::Cricket) return;
        const game::Cricket& cricket = static_cast<const game::Cricket&>(rules);
        for (int32_t p = 1; p <= 2; ++p) {
            if (cricket.points(p) < 0) return fail("Cricket points below zero", state);
            for (int32_t number = 1; number <= 25; ++number) {
                const int32_t marks = cricket.marks(p, number);
                if (marks < 0 || marks > game::marksToClose)
                    return fail("Cricket marks outside 0-3 on " + std::to_string(number), state);
            }
        }
    }

    std::mt19937_64 random_;
    std::ostringstream out_;
    app::Game game_;
    app::HeadlessDriver driver_;
    Result result_;
    game::GameState previousState_ = game::GameState::Selecting;
    int legStart_ = 0;
};

}  // namespace

Result run(long long frames, uint64_t seed) { return Soak(seed).run(frames); }

}  // namespace soak
