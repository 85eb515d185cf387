// One application of the DG transport operator (gradient pass + transport pass) on n x n elements, with
// each of its loops: 1 the element loop, 2 the baseline lanes, 3 the AVX2 lanes.
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/mpimanager.hh>

#include "support/dgchain.hh"

namespace
{
  typedef OrvoTest::DGVec Vec;

  void OperatorApplication(benchmark::State& state)
  {
    const int n = int(state.range(0));
    Dune::Parameter::clear();
    Dune::Parameter::append("dune_orvo.vulcano.concentration", "1");
    Dune::Parameter::append("dune_orvo.vulcano.radius", "0.05");
    Dune::Parameter::append("dune_orvo.vulcano.position", "0.3 0.4");
    // the operator's pass chain with a rotating wind
    OrvoTest::DGChain chain(Vec(0.0), Vec(1.0), {n, n}, {}, [](const Vec& x) { return Vec({0.5 - x[1], x[0] - 0.5}); });
    chain.op.setKernel(Dune::DGKernel(state.range(1)));
    const std::size_t size = 3 * std::size_t(n) * n;
    std::vector<double> u(size), f(size);
    for (std::size_t k = 0; k < size; ++k)
      u[k] = std::sin(0.001 * double(k));
    chain.setTime(0.05);
    chain(u.data(), f.data()); // the first application allocates the gradient pass's result
    double seconds = 0.0;
    for (auto _ : state)
    {
      const auto start = std::chrono::steady_clock::now();
      chain(u.data(), f.data());
      benchmark::DoNotOptimize(f.data());
      benchmark::ClobberMemory();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double elements = double(n) * n;
    state.counters["ns_per_element"] = 1e9 * seconds / (elements * double(state.iterations()));
    state.counters["elements"] = elements;
  }

  BENCHMARK(OperatorApplication)
      ->ArgsProduct({{250, 1000, 2000}, {1, 2, 3}})
      ->MinTime(1.0)
      ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  Dune::MPIManager::initialize(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
