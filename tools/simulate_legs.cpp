// Plays whole legs between the scripted touch player and the computer, headless, and prints
// one line per leg: the winner, the darts thrown and the leg's length in game seconds.
//   simulate_legs [--legs N] [--seed N] [--start 301|501] [--spread S] [--scene FILE]
//                 [--record SCRIPT]
// With --record the first leg's input is written as a headless-driver script that replays it,
// with a `state` line after every dart: that is how the demo script is made.
#include "tools/ScriptedPlayer.h"
#include "game/Layout.h"

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    int legs = 5, start = 501;
    uint64_t seed = 1;
    float spread = 0.03f;
    std::string recordPath;
    app::GameOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            std::cerr << "simulate_legs: " << a << " needs a value\n";
            return 2;
        }
        const std::string v = argv[++i];
        try {
            if (a == "--legs") legs = std::stoi(v);
            else if (a == "--seed") seed = std::stoull(v);
            else if (a == "--start") start = std::stoi(v);
            else if (a == "--spread") spread = std::stof(v);
            else if (a == "--scene") options.scene = v;
            else if (a == "--record") recordPath = v;
            else throw std::invalid_argument(a);
        } catch (const std::exception&) {
            std::cerr << "simulate_legs: bad option " << a << " " << v << '\n';
            return 2;
        }
    }
    if (start != 301 && start != 501) {
        std::cerr << "simulate_legs: --start takes 301 or 501\n";
        return 2;
    }
    int status = 0;
    for (int leg = 0; leg < legs; ++leg) {
        options.seed = seed + leg;
        try {
            app::Game game(options);
            std::ostringstream sink;
            app::HeadlessDriver driver(game, sink);
            std::ofstream script;
            if (leg == 0 && !recordPath.empty()) {
                script.open(recordPath);
                if (!script) throw std::runtime_error("cannot write " + recordPath);
                script << "# A " << start << " leg: the touch player against the computer, to a checkout.\n"
                       << "# Replay it with: darts --headless --seed " << options.seed << " " << recordPath << "\n"
                       << "# Written by simulate_legs --start " << start << " --seed " << options.seed
                       << " --spread " << spread << " --record; each `state` line follows a dart.\n";
                driver.record(&script);
            }
            bot::ScriptedPlayer player(game, driver, options.seed);
            driver.frames(1);
            driver.note("the " + std::to_string(start) + " button");
            const engine::Vector3 button =
                game::layout::centreOf(start == 301 ? game::layout::play301Button : game::layout::play501Button);
            driver.guiTap(button.x, button.y);
            int darts = 0;
            const int startFrame = game.runtime().frameCount();
            const bool ended = player.playLeg(spread, [&] {
                ++darts;
                driver.state();
            });
            driver.record(nullptr);
            const double seconds = (game.runtime().frameCount() - startFrame) / 60.0;
            std::cout << "leg " << leg + 1 << ": "
                      << (ended ? "won by player " + std::to_string(game.controller().winner) : "did not end") << ", "
                      << darts << " darts, " << seconds << " game seconds\n";
            if (!ended) status = 1;
        } catch (const std::exception& e) {
            std::cerr << "simulate_legs: " << e.what() << '\n';
            return 1;
        }
    }
    return status;
}
