// How long the game's work takes on the real scene, against a floor: the same runtime's frame
// with no behaviours at all. A phone has 16 ms a frame for everything, so each of these should
// stay far below that; the ratio to the floor says what the game itself adds.
//   build/bench/darts_bench [--benchmark_out=bench.json --benchmark_out_format=json]
// prints Google Benchmark's table and then each benchmark as a ratio to the floor.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/HeadlessDriver.h"
#include "engine/core/Camera.h"
#include "engine/core/Mesh.h"
#include "engine/physics/Physics.h"
#include "engine/platform/headless/HeadlessPlatform.h"
#include "tools/ScriptedPlayer.h"

namespace {

// The games of the benchmarks share their scene's assets, as the simulator's legs do; only
// BM_LoadScene reads them afresh.
app::GameOptions quiet() {
    static const std::shared_ptr<engine::AssetStore> assets = app::sharedAssets();
    app::GameOptions options;
    options.printErrors = false;
    options.assets = assets;
    return options;
}

// ---- The floor: one frame of a runtime with an empty scene, through the same frame step ----

void BM_Floor_EmptyFrame(benchmark::State& state) {
    engine::Runtime runtime;
    runtime.start();
    engine::platform::HeadlessBackend backend(800, 600, 1.0f / 60);
    for (auto _ : state) engine::platform::runFrame(backend, runtime, {});
}
BENCHMARK(BM_Floor_EmptyFrame);

// ---- A whole frame (every Update and every GUI event) in each state of the game ----------

// The real game driven into one state and held there: `hold` puts back, before each frame,
// whatever the frame would move on (a timer, a flight's progress), so every timed frame is a
// frame of that state.
void frameIn(benchmark::State& state, const std::function<void(app::HeadlessDriver&, game::MatchController&)>& enter,
             const char* heldAtZero, game::GameState expectedState) {
    app::Game game(quiet());
    std::ostringstream sink;
    app::HeadlessDriver driver(game, sink);
    game::MatchController& mc = game.controller();
    driver.frames(1);
    enter(driver, mc);
    if (mc.state() != expectedState) {
        state.SkipWithError(("the game is in state " + std::to_string(mc.standing().gameState)).c_str());
        return;
    }
    // A timer or progress held at zero keeps the game in the state being timed.
    float* held = heldAtZero ? &engine::fieldOf<float>(mc, heldAtZero) : nullptr;
    for (auto _ : state) {
        if (held) *held = 0;
        driver.frames(1);
    }
    if (mc.state() != expectedState) state.SkipWithError("the game left the state it was timed in");
}

void startLeg(app::HeadlessDriver& driver) { driver.tapButton(game::play501Style); }
void tapBoard(app::HeadlessDriver& driver) { driver.tap(400, 381); }
constexpr const char* nothing = nullptr;

void BM_Frame_StartScreen(benchmark::State& state) {
    frameIn(
        state, [](app::HeadlessDriver&, game::MatchController&) {}, nothing, game::GameState::Selecting);
}
BENCHMARK(BM_Frame_StartScreen);

void BM_Frame_Aiming(benchmark::State& state) {
    frameIn(
        state, [](app::HeadlessDriver& d, game::MatchController&) { startLeg(d); }, nothing, game::GameState::Aiming);
}
BENCHMARK(BM_Frame_Aiming);

void BM_Frame_HorizontalGauge(benchmark::State& state) {
    frameIn(
        state, [](app::HeadlessDriver& d, game::MatchController&) { startLeg(d), tapBoard(d); }, nothing,
        game::GameState::HorizontalGauge);
}
BENCHMARK(BM_Frame_HorizontalGauge);

void BM_Frame_VerticalGauge(benchmark::State& state) {
    frameIn(
        state, [](app::HeadlessDriver& d, game::MatchController&) { startLeg(d), tapBoard(d), tapBoard(d); }, nothing,
        game::GameState::VerticalGauge);
}
BENCHMARK(BM_Frame_VerticalGauge);

void BM_Frame_Flight(benchmark::State& state) {
    frameIn(
        state,
        [](app::HeadlessDriver& d, game::MatchController&) { startLeg(d), tapBoard(d), tapBoard(d), tapBoard(d); },
        "flightProgress", game::GameState::Flight);
}
BENCHMARK(BM_Frame_Flight);

void BM_Frame_TurnPause(benchmark::State& state) {
    frameIn(
        state,
        [](app::HeadlessDriver& d, game::MatchController& mc) {
            startLeg(d);
            mc.setState(game::GameState::TurnPause);
        },
        "turnPauseTimer", game::GameState::TurnPause);
}
BENCHMARK(BM_Frame_TurnPause);

void BM_Frame_Falling(benchmark::State& state) {
    frameIn(
        state,
        [](app::HeadlessDriver& d, game::MatchController& mc) {
            startLeg(d);
            const engine::Vector3 from = mc.rig().currentDart->transform()->position();
            engine::fieldOf<engine::Vector3>(mc, "fallStart") = from;
            engine::fieldOf<engine::Vector3>(mc, "fallEnd") = from - engine::Vector3{0, 2, 0};
            mc.setState(game::GameState::Falling);
        },
        "fallProgress", game::GameState::Falling);
}
BENCHMARK(BM_Frame_Falling);

void BM_Frame_LegOver(benchmark::State& state) {
    frameIn(
        state,
        [](app::HeadlessDriver& d, game::MatchController& mc) {
            startLeg(d);
            engine::fieldOf<int32_t>(mc, "winner") = 1;
            mc.setState(game::GameState::LegOver);
        },
        nothing, game::GameState::LegOver);
}
BENCHMARK(BM_Frame_LegOver);

// The computer's turn (its waiting, aiming, release with two ray casts, flight), with the
// scoreboard's GUI events: the busiest frames the game has.
void BM_Frame_ComputerTurn(benchmark::State& state) {
    app::Game game(quiet());
    std::ostringstream sink;
    app::HeadlessDriver driver(game, sink);
    driver.frames(1);
    startLeg(driver);
    driver.setField("computerDelay", "0");
    driver.setField("currentPlayer", "2");
    for (auto _ : state) {
        driver.setField("playerTwoRemaining", "501");  // keep the leg going
        driver.frames(1);
    }
}
BENCHMARK(BM_Frame_ComputerTurn);

// ---- Ray casts against all the board's colliders ---------------------------------------------

void raycast(benchmark::State& state, bool towardsTheBoard) {
    app::Game game(quiet());
    game.runtime().makeCurrent();
    const engine::Ray throughTreble20 = engine::Camera::main()->ScreenPointToRay({400, 455, 0});
    // The miss: the same ray turned round, away from the board and the wall behind it.
    const engine::Ray ray =
        towardsTheBoard ? throughTreble20 : engine::Ray{throughTreble20.origin, -1.0 * throughTreble20.direction};
    engine::RaycastHit hit;
    if (engine::Physics::Raycast(ray, hit, 100) != towardsTheBoard)
        state.SkipWithError("the ray does not do as expected");
    for (auto _ : state) benchmark::DoNotOptimize(engine::Physics::Raycast(ray, hit, 100));
}
void BM_Raycast_Hit(benchmark::State& state) { raycast(state, true); }
BENCHMARK(BM_Raycast_Hit);
void BM_Raycast_Miss(benchmark::State& state) { raycast(state, false); }
BENCHMARK(BM_Raycast_Miss);

// A chain of colliders each the child of the one before, as deep as a large scene may make it:
// with world poses kept between calls a ray costs the colliders' count, not the count times
// the chain's depth. The second holds the chain still; the first moves its root before every
// ray, so every world pose and shape below it is worked out again.
void deepChain(benchmark::State& state, bool moveTheRoot) {
    const auto depth = static_cast<int>(state.range(0));
    engine::Runtime runtime;
    const auto quad = std::make_shared<const engine::Mesh>(engine::primitives::quad(0.01, 0.01));
    engine::Transform* previous = nullptr;
    engine::Transform* root = nullptr;
    for (int i = 0; i < depth; ++i) {
        engine::GameObject& object = runtime.scene().createObject("Link" + std::to_string(i));
        object.transform()->setLocalPosition({0, 0, 0.0001});
        object.AddComponent<engine::Collider>(quad);
        if (previous) object.transform()->setParent(previous);
        if (!root) root = object.transform().get();
        previous = object.transform().get();
    }
    // Along the chain's axis, through every quad: the nearest is the root's.
    const engine::Ray ray{{0, 0, -1}, {0, 0, 1}};
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(ray, hit, 100) || hit.collider->name() != "Link0")
        state.SkipWithError("the ray does not meet the chain's root");
    double z = 0;
    for (auto _ : state) {
        if (moveTheRoot) root->setLocalPosition({0, 0, z += 1e-6});
        benchmark::DoNotOptimize(engine::Physics::Raycast(ray, hit, 100));
    }
    state.SetComplexityN(depth);
}
void BM_Raycast_DeepChain_Moved(benchmark::State& state) { deepChain(state, true); }
BENCHMARK(BM_Raycast_DeepChain_Moved)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();
void BM_Raycast_DeepChain_Still(benchmark::State& state) { deepChain(state, false); }
BENCHMARK(BM_Raycast_DeepChain_Still)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond)->Complexity();

// ---- Loading ----------------------------------------------------------------------------------

// The whole scene with its textures and sounds, and start-up, as a program starting does it.
// The textures' files are read and their headers checked; their pixels wait for a renderer.
void BM_LoadScene(benchmark::State& state) {
    for (auto _ : state) {
        app::GameOptions options = quiet();
        options.assets = nullptr;
        app::Game game(options);
        benchmark::DoNotOptimize(&game);
    }
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

// The same with the assets already in a shared store: each game after the first of a process.
void BM_LoadScene_SharedAssets(benchmark::State& state) {
    for (auto _ : state) {
        app::Game game(quiet());
        benchmark::DoNotOptimize(&game);
    }
}
BENCHMARK(BM_LoadScene_SharedAssets)->Unit(benchmark::kMillisecond);

// Decoding every texture of the scene, as the renderer does when it first draws each: what a
// load cost before the decoding waited for the first draw (the first frame draws a few).
void BM_DecodeSceneTextures(benchmark::State& state) {
    app::GameOptions options = quiet();
    for (auto _ : state) {
        state.PauseTiming();
        options.assets = app::sharedAssets();
        app::Game game(options);
        state.ResumeTiming();
        size_t bytes = 0;
        options.assets->forEach([&](const engine::Object& asset) {
            if (const auto* texture = dynamic_cast<const engine::Texture*>(&asset)) {
                bytes += texture->rgba().size();
                texture->releasePixels();
            }
        });
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_DecodeSceneTextures)->Unit(benchmark::kMillisecond);

// A scene of N plain objects and the controller: the time should grow with N, not N squared.
void BM_LoadObjects(benchmark::State& state) {
    const auto count = static_cast<int>(state.range(0));
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("darts-bench-objects-" + std::to_string(count) + ".json");
    {
        nlohmann::json objects = nlohmann::json::array();
        for (int i = 0; i < count; ++i)
            objects.push_back({{"name", "Object" + std::to_string(i)},
                               {"position", {i, 0, 0}},
                               {"parent", i % 100 == 0 ? nlohmann::json(nullptr)
                                                       : nlohmann::json("Object" + std::to_string(i - 1))}});
        objects.push_back({{"name", "Controller"}, {"components", {{{"type", "MatchController"}}}}});
        std::ofstream(file) << nlohmann::json{{"objects", objects}}.dump();
    }
    app::GameOptions options = quiet();
    options.scene = file;
    for (auto _ : state) {
        app::Game game(options);
        benchmark::DoNotOptimize(&game);
    }
    state.SetComplexityN(count);
    std::filesystem::remove(file);
}
BENCHMARK(BM_LoadObjects)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// ---- A whole leg --------------------------------------------------------------------------------

// A 501 leg between the scripted touch player and the computer, from the 501 button to the
// checkout, without the load.
void BM_SimulatedLeg501(benchmark::State& state) {
    uint64_t seed = 1;
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        app::Game game(quiet());
        std::ostringstream sink;
        app::HeadlessDriver driver(game, sink);
        bot::ScriptedPlayer player(game, driver, seed++);
        driver.frames(1);
        startLeg(driver);
        const int before = game.runtime().frameCount();
        state.ResumeTiming();
        if (!player.playLeg(0.03f)) state.SkipWithError("the leg did not end");
        frames += game.runtime().frameCount() - before;
    }
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SimulatedLeg501)->Unit(benchmark::kMillisecond);

// Google Benchmark's own table, then every result as a ratio to the floor.
class FloorRatios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times_.push_back({run.benchmark_name(), run.GetAdjustedRealTime() * unitNanoseconds(run.time_unit)});
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        double floor = 0;
        for (const auto& [name, ns] : times_)
            if (name.find("Floor") != std::string::npos) floor = ns;
        if (floor <= 0) return;
        std::printf("\n%-40s %14s %14s\n", "benchmark", "time", "x floor");
        for (const auto& [name, ns] : times_)
            std::printf("%-40s %11.3f us %14.1f\n", name.c_str(), ns / 1000, ns / floor);
    }

private:
    static double unitNanoseconds(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kSecond:
                return 1e9;
            case benchmark::kMillisecond:
                return 1e6;
            case benchmark::kMicrosecond:
                return 1e3;
            default:
                return 1;
        }
    }
    std::vector<std::pair<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    FloorRatios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
