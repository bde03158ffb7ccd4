// Plays whole legs between the scripted touch player and the computer, headless, and prints
// one line per leg: the winner, the darts thrown and the leg's length in game seconds.
//   simulate_legs [--legs N] [--seed N] [--start 301|501] [--spread S] [--scene FILE]
//                 [--record SCRIPT] [--level 1-9 [--solo]] [--human TAP_MM TIMING_MS]
// With --record the first leg's input is written as a headless-driver script that replays it,
// with a `state` line after every dart: that is how the demo script is made.
// --level sets the computer's level; with --solo the computer plays its legs alone (the touch
// player passes) and the last line gives its three-dart average and checkout rate.
// --human TAP_MM TIMING_MS plays the legs with a model of a phone player instead (tools/
// PhonePlayer.h: taps off by TAP_MM on the board, gauge stops off by TIMING_MS, the hint
// followed), throwing first in every other leg; the last line gives their average and wins.
#include "game/MatchOptions.h"
#include "tools/ComputerSimulation.h"
#include "tools/PhonePlayer.h"
#include "tools/ScriptedPlayer.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {
// Printed by --help alone; a bad command line gets a one-line error instead. The values in
// brackets are the defaults main sets on its own variables, so a change there has to be made here
// too.
constexpr const char* usage =
    "usage: simulate_legs [--legs N] [--seed N] [--start 301|501] [--spread S] [--scene FILE]\n"
    "                     [--record SCRIPT] [--level 1-9 [--solo]] [--human TAP_MM TIMING_MS]\n"
    "Plays whole legs headless and prints one line per leg.\n"
    "  --legs N          legs to play (5)\n"
    "  --seed N          the first leg's seed; each leg after it the next (1)\n"
    "  --start 301|501   the count the legs start from (501)\n"
    "  --spread S        the scripted touch player's scatter in world units (0.03)\n"
    "  --scene FILE      the scene to load\n"
    "  --record SCRIPT   write the first leg as a headless-driver script\n"
    "  --level 1-9       the computer's level (9, the champion)\n"
    "  --solo            the computer plays its legs alone; the last line gives its average,\n"
    "                    first nine and checkout rate\n"
    "  --human TAP TIME  a phone player tapping TAP mm off and stopping the gauges TIME ms off\n"
    "                    plays the computer; the last line gives their average and wins\n"
    "  --help            this text\n";
}  // namespace

// Reads and checks the whole command line, then runs one of three modes: --human if given, else
// --solo, else the scripted touch player. --human is tested first, so it wins when both are set.
// The exit code is 2 for a bad command line, 1 for a leg that fails or does not end, and 0
// otherwise.
int main(int argc, char** argv) {
    int legs = 5, start = 501, level = game::strongestLevel;
    bool solo = false;
    // Doubles as the switch for the phone player's mode: empty means --human was not given.
    std::optional<bot::PhonePlayerModel> human;
    uint64_t seed = 1;
    float spread = 0.03f;
    std::string recordPath;
    app::GameOptions options;
    options.assets = app::sharedAssets();  // every leg's game reads the scene's files once between them
    // Options that take no value, or two, are handled first and skip the rest with `continue`;
    // whatever gets past them is read as a name followed by one value.
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::cout << usage;
            return 0;
        }
        if (a == "--solo") {
            solo = true;
            continue;
        }
        if (a == "--human") {
            try {
                // Both values must exist before they are read: with --human at index 1, argc has
                // to be at least 4. Throwing here sends a missing value to the same message as one
                // that is not a number.
                if (i + 2 >= argc) throw std::invalid_argument(a);
                human = bot::PhonePlayerModel{std::stod(argv[i + 1]), std::stod(argv[i + 2])};
            } catch (const std::exception&) {
                std::cerr << "simulate_legs: --human takes the tap's scatter in mm and the timing's in ms\n";
                return 2;
            }
            // Steps over the two values; the loop's own ++i then steps over the option itself.
            i += 2;
            continue;
        }
        if (i + 1 >= argc) {
            std::cerr << "simulate_legs: " << a << " needs a value\n";
            return 2;
        }
        const std::string v = argv[++i];
        // std::stoi and its relatives throw on text that is no number or is out of range, and an
        // unknown name throws as well, so one handler reports them all.
        try {
            if (a == "--legs")
                legs = std::stoi(v);
            else if (a == "--seed")
                seed = std::stoull(v);
            else if (a == "--start")
                start = std::stoi(v);
            else if (a == "--spread")
                spread = std::stof(v);
            else if (a == "--scene")
                options.scene = v;
            else if (a == "--record")
                recordPath = v;
            else if (a == "--level")
                level = std::stoi(v);
            else
                throw std::invalid_argument(a);
        } catch (const std::exception&) {
            std::cerr << "simulate_legs: bad option " << a << " " << v << '\n';
            return 2;
        }
    }
    // Checked after the loop, so the order of the options does not matter. The touch player's mode
    // relies on it: there, anything but 301 taps the 501 button.
    if (start != 301 && start != 501) {
        std::cerr << "simulate_legs: --start takes 301 or 501\n";
        return 2;
    }
    if (!game::isLevel(level)) {
        std::cerr << "simulate_legs: --level takes 1 to 9\n";
        return 2;
    }
    if (human) {
        int won = 0, ended = 0, darts = 0, points = 0;
        for (int leg = 0; leg < legs; ++leg) {
            // Each leg has its own seed: with --seed 10 the third leg runs on 12.
            options.seed = seed + static_cast<uint64_t>(leg);
            try {
                app::Game game(options);
                // Takes the driver's output and is not read again, which keeps standard output to
                // the lines printed here.
                std::ostringstream sink;
                app::HeadlessDriver driver(game, sink);
                driver.setOption("level", std::to_string(level));
                bot::PhonePlayer player(game, driver, *human, options.seed);
                // The last argument is true for the legs printed as 1, 3, 5 and so on, which is
                // how the first throw alternates.
                const bot::PhoneLeg result = bot::playPhoneLeg(game, driver, player, start, leg % 2 == 0);
                // Winner 0 stands for a leg without an end. It stops the run before the summary,
                // so the averages cover finished legs alone.
                if (result.winner == 0) {
                    std::cout << "leg " << leg + 1 << ": did not end\n";
                    return 1;
                }
                ++ended;
                won += result.winner == 1;
                darts += result.darts;
                points += result.points;
                std::cout << "leg " << leg + 1 << ": won by "
                          << (result.winner == 1 ? "the phone player" : "the computer") << ", " << result.darts
                          << " darts of the phone player\n";
            } catch (const std::exception& e) {
                std::cerr << "simulate_legs: " << e.what() << '\n';
                return 1;
            }
        }
        char line[200];
        // The average pools the darts of all the legs rather than averaging each leg's average:
        // 501 points in 30 darts give 3.0 * 501 / 30 = 50.1. Without darts it prints 0.0 instead
        // of dividing by zero.
        std::snprintf(line, sizeof line,
                      "phone player (tap %.1f mm, timing %.0f ms) against level %d: %d of %d legs won (%.0f%%), "
                      "three-dart average %.1f\n",
                      human->tapMm, human->timingMs, level, won, ended, 100.0 * won / ended,
                      darts ? 3.0 * points / darts : 0.0);
        std::cout << line;
        return 0;
    }
    if (solo) {
        // One tally for the whole run, which every leg adds to; the summary below is read from it.
        bot::ComputerStats stats;
        for (int leg = 0; leg < legs; ++leg) {
            options.seed = seed + static_cast<uint64_t>(leg);
            try {
                app::Game game(options);
                std::ostringstream sink;
                app::HeadlessDriver driver(game, sink);
                driver.setOption("level", std::to_string(level));
                // The tally keeps growing, so a leg's own darts are the difference: from 45 to 63
                // is 18.
                const int before = stats.darts;
                if (!bot::playComputerLeg(game, driver, start, stats)) {
                    std::cout << "leg " << leg + 1 << ": did not end\n";
                    return 1;
                }
                std::cout << "leg " << leg + 1 << ": " << stats.darts - before << " darts\n";
            } catch (const std::exception& e) {
                std::cerr << "simulate_legs: " << e.what() << '\n';
                return 1;
            }
        }
        char line[200];
        // The rates come as fractions and are multiplied by 100 for the percentages.
        std::snprintf(line, sizeof line,
                      "level %d: %d legs, %d darts, three-dart average %.1f (first nine %.1f), checkout rate %.1f%% "
                      "(%d of %d), treble 20 hit %.1f%% of %d, doubles hit %.1f%% of %d\n",
                      level, stats.legs, stats.darts, stats.threeDartAverage(), stats.firstNineAverage(),
                      100 * stats.checkoutRate(), stats.checkouts, stats.attempts, 100 * stats.trebleTwentyRate(),
                      stats.trebleTwentyAims, 100 * stats.doubleRate(), stats.doubleAims);
        std::cout << line;
        return 0;
    }
    // Unlike the two modes above, a leg that does not end is noted here and the remaining legs are
    // still played; an exception stops the run at once.
    int status = 0;
    for (int leg = 0; leg < legs; ++leg) {
        options.seed = seed + leg;
        try {
            app::Game game(options);
            std::ostringstream sink;
            app::HeadlessDriver driver(game, sink);
            driver.setOption("level", std::to_string(level));
            // Declared outside the `if` because the driver is given a pointer to it and writes to
            // it while the leg is played.
            std::ofstream script;
            if (leg == 0 && !recordPath.empty()) {
                script.open(recordPath);
                if (!script) throw std::runtime_error("cannot write " + recordPath);
                script << "# A " << start << " leg: the touch player against the computer, to a checkout.\n"
                       << "# Replay it with: darts --headless --seed " << options.seed << " " << recordPath << "\n"
                       << "# Written by simulate_legs --start " << start << " --seed " << options.seed << " --spread "
                       << spread << " --record; each `state` line follows a dart.\n";
                // Recording starts before the first frame and the tap on the start button, so that
                // the script holds the leg's input from its beginning.
                driver.record(&script);
            }
            bot::ScriptedPlayer player(game, driver, options.seed);
            driver.frames(1);
            driver.tapButton(start == 301 ? game::play301Style : game::play501Style);
            int darts = 0;
            // Taken after the tap, so the frames before it do not count towards the leg's length.
            const int startFrame = game.runtime().frameCount();
            // The callback runs after each dart; it counts the dart and asks for the `state` line
            // that the script's header promises.
            const bool ended = player.playLeg(spread, [&] {
                ++darts;
                driver.state();
            });
            // Detaches the script while it still exists; it is destroyed at the end of this pass
            // of the loop.
            driver.record(nullptr);
            // Game time at 60 frames a second, not time on the clock: 5400 frames are 90 seconds.
            const double seconds = (game.runtime().frameCount() - startFrame) / 60.0;
            std::cout << "leg " << leg + 1 << ": "
                      << (ended ? "won by player " + std::to_string(game.controller().standing().winner)
                                : "did not end")
                      << ", " << darts << " darts, " << seconds << " game seconds\n";
            if (!ended) status = 1;
        } catch (const std::exception& e) {
            std::cerr << "simulate_legs: " << e.what() << '\n';
            return 1;
        }
    }
    return status;
}
