// How long the checkout advice takes to work out for one thrower: the landing chances of every
// aim point over the board's grid, then the best routes for every count and darts in hand. The
// game does this once for each band of accuracy, at the start of a leg; a phone is some five to
// ten times slower than a desktop, so this should stay well under 50 ms here.
//   build/bench/advice_bench
#include <benchmark/benchmark.h>

#include "game/Advice.h"

namespace {

void BM_Advice_WorkOutOneThrower(benchmark::State& state) {
    const double scatterMm = double(state.range(0));
    for (auto _ : state) {
        game::AdviceTable table(scatterMm);
        benchmark::DoNotOptimize(table.finishChance(170, 3));
    }
}
BENCHMARK(BM_Advice_WorkOutOneThrower)->Arg(7)->Arg(15)->Arg(30)->Unit(benchmark::kMillisecond);

void BM_Advice_HintFromAWorkedOutTable(benchmark::State& state) {
    const game::AdviceTable& table = game::adviceFor(10);
    int32_t count = 2;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.advise(count, 3).text());
        count = count == 170 ? 2 : count + 1;
    }
}
BENCHMARK(BM_Advice_HintFromAWorkedOutTable);

}  // namespace

BENCHMARK_MAIN();
