// How long the game's per-frame work takes on the real scene: a phone has 16 ms a frame for
// everything, so each of these should stay far below that.
#include "app/HeadlessDriver.h"
#include "game/Layout.h"
#include "engine/core/Camera.h"
#include "engine/physics/Physics.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

app::GameOptions quiet() {
    app::GameOptions options;
    options.printErrors = false;
    return options;
}

// One ray cast from the camera through the treble 20, against all 85 board colliders.
void BM_RaycastBoard(benchmark::State& state) {
    app::Game game(quiet());
    game.runtime().makeCurrent();
    const engine::Ray ray = engine::Camera::main()->ScreenPointToRay({400, 455, 0});
    for (auto _ : state) {
        engine::RaycastHit hit;
        benchmark::DoNotOptimize(engine::Physics::Raycast(ray, hit, 100));
    }
}
BENCHMARK(BM_RaycastBoard);

// A frame of the computer's turn (its waiting, aiming, release with two ray casts, flight),
// with the scoreboard's GUI events: the busiest frames the game has.
void BM_ComputerTurnFrames(benchmark::State& state) {
    app::Game game(quiet());
    std::ostringstream sink;
    app::HeadlessDriver driver(game, sink);
    driver.frames(1);
    const engine::Vector3 play501 = game::layout::centreOf(game::layout::play501Button);
    driver.guiTap(play501.x, play501.y);
    driver.setField("computerDelay", "0");
    driver.setField("currentPlayer", "2");
    for (auto _ : state) {
        driver.setField("playerTwoRemaining", "501");  // keep the leg going
        driver.frames(1);
    }
}
BENCHMARK(BM_ComputerTurnFrames);

// Loading the whole scene with its textures and sounds, and starting it.
void BM_LoadScene(benchmark::State& state) {
    for (auto _ : state) {
        app::Game game(quiet());
        benchmark::DoNotOptimize(&game);
    }
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
