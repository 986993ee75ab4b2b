// Speed of the numerical routines: the two library sorts against std::sort on
// the summary's 2400 values and on a million, and the smoothing spline on its
// classic capacity of 5002 values and on a million (its cost grows linearly).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "numeric/sorting.hpp"
#include "numeric/spline.hpp"

namespace {

std::vector<float> random_values(int n) {
    std::mt19937 rng(20240601u + static_cast<unsigned>(n));
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> v(static_cast<std::size_t>(n));
    for (auto& x : v) {
        x = value(rng);
    }
    return v;
}

// Every iteration sorts a fresh copy of the same random input; the copy is
// timed too and is small beside the sort.
template <class Sorter>
void run_sort(benchmark::State& state, Sorter sorter) {
    const int n = static_cast<int>(state.range(0));
    const auto input = random_values(n);
    std::vector<float> work(input.size());
    for (auto _ : state) {
        std::copy(input.begin(), input.end(), work.begin());
        sorter(n, work.data());
        benchmark::DoNotOptimize(work.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}

void BM_qcksrt(benchmark::State& state) {
    run_sort(state, [](int n, float* x) { calver::qcksrt(n, x); });
}

void BM_sort(benchmark::State& state) {
    run_sort(state, [](int n, float* x) { calver::sort(n, x); });
}

void BM_std_sort(benchmark::State& state) {
    run_sort(state, [](int n, float* x) { std::sort(x, x + n); });
}

void BM_spline(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const auto y = random_values(n);
    std::vector<float> curve(y.size());
    for (auto _ : state) {
        if (calver::spline(n, y.data(), curve.data(), 32, n) != calver::spline_status::ok) {
            state.SkipWithError("the series was not smoothed");
            break;
        }
        benchmark::DoNotOptimize(curve.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}

BENCHMARK(BM_qcksrt)
    ->Arg(2400)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_sort)
    ->Arg(2400)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_std_sort)
    ->Arg(2400)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_spline)
    ->Arg(5002)
    ->Arg(1000000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
