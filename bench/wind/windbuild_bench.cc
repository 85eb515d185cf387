//! \file
//! \brief windbuild on 128 x 128 elements (macro grid 32 x 32, two refinements) with 20,000 wind samples
//!        from a fixed-seed generator, radius 0.05: the sampling, one matrix product, and whole runs.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/misc/mpimanager.hh>
#include <dune/fem/operator/matrix/spmatrix.hh>
#include <dune/fem/quadrature/cachingquadrature.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/lagrange.hh>
#include <dune/grid/spgrid.hh>

#include "support/installation.hh"
#include "support/process.hh"
#include "windbuild/ellipticoperator.hh"
#include "windbuild/winddata.hh"

namespace
{
  // Measures windbuild at three depths: the sample queries alone, one product with the assembled
  // matrix, and the whole program as a child process. The first two work in this process on a
  // shared mesh type, while the third writes an installation to disk and starts the program there.
  // One generator feeds both the in-process queries and the input file, so they work on the same
  // samples. The mesh and the installation both describe 128 x 128 elements and have to be changed
  // together.
  typedef Dune::FieldVector<double, 2> Vec;
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::Fem::FunctionSpace<double, double, 2, 2> FunctionSpace;
  typedef Dune::Fem::LagrangeDiscreteFunctionSpace<FunctionSpace, GridPart, 2> Space;
  typedef Dune::Fem::AdaptiveDiscreteFunction<Space> Function;

  const int sampleCount = 20000;
  // A disc of this radius inside the unit square holds about 20,000 * 3.1416 * 0.0025 = 157
  // samples. The installation repeats the value as text, so both places must agree.
  const double radius = 0.05;

  std::vector<std::pair<Vec, Vec>> makeSamples()
  {
    // A fresh generator with a fixed seed makes repeated calls return the same samples.
    std::mt19937_64 rng(2026);
    std::uniform_real_distribution<double> position(0.0, 1.0), velocity(-1.0, 1.0);
    std::vector<std::pair<Vec, Vec>> samples(sampleCount);
    for (auto& s : samples)
    {
      // Braces fix the evaluation order from left to right, so x is drawn before y; a call with
      // parentheses would leave that order open.
      s.first = Vec{position(rng), position(rng)};
      s.second = Vec{velocity(rng), velocity(rng)};
    }
    return samples;
  }

  // Refines in its constructor, so a grid part made from the grid afterwards sees 32 * 2^2 = 128
  // elements per axis.
  struct Mesh
  {
    Grid grid{Vec{0, 0}, Vec{1, 1}, {32, 32}};
    Mesh() { grid.globalRefine(2); }
  };

  // What windbuild samples: the mean at every Lagrange node and at the load vector's quadrature points,
  // and the count at the quadrature points of both matrix assemblies.
  void Sampling(benchmark::State& state)
  {
    const auto samples = makeSamples();
    Mesh mesh;
    GridPart gridPart(mesh.grid);
    Space space(gridPart);
    long queries = 0;
    for (auto _ : state)
    {
      // Built inside the timed loop, so the cost of setting up the index is part of the result.
      const Problem::WindSamples<Vec, Vec> index(samples, radius);
      Vec value;
      double check = 0;
      for (std::size_t j = 0; j < space.nodesY(); ++j)
        for (std::size_t i = 0; i < space.nodesX(); ++i)
        {
          // Quadratic elements put 2 * 128 = 256 node intervals on an axis, so the indices 0 to
          // 256 map onto 0 to 1. The divisor is tied to the mesh size.
          index.mean(Vec{i / 256.0, j / 256.0}, value);
          check += value[0];
        }
      // Pass 0 stands for the load vector and asks for means; passes 1 and 2 stand for the two
      // matrix assemblies and ask for counts.
      for (int pass = 0; pass < 3; ++pass)
        for (const auto& element : space)
        {
          const auto geometry = element.geometry();
          const Dune::Fem::CachingQuadrature<GridPart, 0> quad(element, 5);
          for (std::size_t q = 0; q < quad.nop(); ++q)
          {
            const Vec x = geometry.global(quad.point(q));
            if (pass == 0)
            {
              index.mean(x, value);
              check += value[1];
            }
            else
              check += index.count(x);
          }
        }
      benchmark::DoNotOptimize(check);
      // The quadrature has 3 * 3 = 9 points per element, which makes 3 * 9 * 16,384 = 442,368
      // queries on top of the nodes. The 9 must follow the quadrature order above.
      queries += long(space.numNodes()) + 3L * 9 * 128 * 128;
    }
    state.counters["queries/s"] = benchmark::Counter(double(queries), benchmark::Counter::kIsRate);
  }
  BENCHMARK(Sampling)->Unit(benchmark::kMillisecond)->MinTime(2.0);

  struct ConstantModel
  {
    // Ignores the position, so assembling the matrix needs no wind samples.
    double coefficient(const Vec&) const { return 0.0012; }
  };

  // One product with the assembled implicit matrix: the cost of a CG iteration without its vector updates.
  void MatrixProduct(benchmark::State& state)
  {
    Mesh mesh;
    GridPart gridPart(mesh.grid);
    Space space(gridPart);
    Function u("u", space), w("w", space);
    for (std::size_t i = 0; i < u.size(); ++i)
      u.dof(i) = std::sin(0.001 * double(i));
    Dune::Fem::SparseRowMatrixOperator<Function, Function, Dune::Fem::LagrangeMatrixTraits<Space>> matrix("implicit",
                                                                                                          space, space);
    // Assembled once before the loop, so only the product is timed.
    EllipticOperator<Function, ConstantModel>(ConstantModel()).jacobian(u, matrix);
    for (auto _ : state)
    {
      benchmark::DoNotOptimize(matrix.applyDot(u, w));
      // Makes the compiler treat the values written to w as used, beyond the returned number.
      benchmark::ClobberMemory();
    }
    state.counters["entries"] = double(matrix.upperValues().size());
  }
  BENCHMARK(MatrixProduct)->Unit(benchmark::kMicrosecond);

  // A throw-away installation holding the 20,000 samples and the 32 x 32 macro grid.
  const std::string& installation()
  {
    // Filled by the first call and kept for the life of the process, so both whole-run benchmarks
    // use one folder.
    static std::string dir;
    if (!dir.empty())
      return dir;
    char pattern[] = "/tmp/windbench-XXXXXX";
    dir = mkdtemp(pattern);
    const std::string d = dir + "/";
    OrvoTest::writeInstallation(
        dir, d, {},
        {{"dune-orvo.global.param", {{"dune_orvo.macrogridname", "grid.dgf"}, {"dune_orvo.startLevel", "2"}}},
         {"dune-orvo.windbuild.param",
          {{"windbuild.inputfile", "wind.dat"},
           {"windbuild.radius", "0.05"},
           {"windbuild.equilbration.factor", "1"},
           {"windbuild.amplifiction", "1"},
           {"windbuild.vortex.magnitude", "0.1"},
           {"windbuild.vortex.density", "2"},
           {"windbuild.outputfile", "windfield"},
           {"windbuild.prefix", "./"}}}});
    std::ofstream(d + "grid.dgf") << "DGF\nInterval\n0 0\n1 1\n32 32\n#\n";
    std::ofstream wind(d + "wind.dat");
    // 17 significant digits let a double survive the trip through decimal text, so the file holds
    // the very samples that makeSamples() returned.
    wind.precision(17);
    for (const auto& s : makeSamples())
      wind << s.first[0] << " " << s.first[1] << " " << s.second[0] << " " << s.second[1] << "\n";
    return dir;
  }

  // The whole program, as a process: wall time, and its peak resident memory.
  void WholeRun(benchmark::State& state, const char* eps)
  {
    const std::string dir = installation();
    const std::string program = OrvoTest::programPath("windbuild");
    const std::string key = std::string("windbuild.eps:") + eps;
    long peakKB = 0;
    double cpu = 0.0;
    for (auto _ : state)
    {
      const auto start = std::chrono::steady_clock::now();
      const pid_t pid = fork();
      if (pid == 0)
      {
        // The installation names its files relative to the working directory, so the child changes
        // there before it starts the program.
        if (chdir(dir.c_str()) != 0)
          _exit(127);
        execl(program.c_str(), program.c_str(), key.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and stream buffers copied
        // from the parent, and status 127 makes the parent report an error.
        _exit(127);
      }
      int status = 0;
      rusage usage{};
      // Reports the usage of this child, so one run's peak is not mixed with that of earlier ones.
      wait4(pid, &status, 0, &usage);
      const auto end = std::chrono::steady_clock::now();
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      {
        state.SkipWithError("windbuild failed");
        // SkipWithError does not leave the loop by itself.
        break;
      }
      state.SetIterationTime(std::chrono::duration<double>(end - start).count());
      // Linux gives ru_maxrss in kB. The largest of the runs is kept, whereas CPU time is summed
      // and later averaged: three runs of 2 s give 6 / 3 = 2 s.
      peakKB = std::max(peakKB, long(usage.ru_maxrss));
      cpu += double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
             1e-6 * double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
    }
    state.counters["peak MB"] = double(peakKB) / 1024.0;
    state.counters["cpu s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  }
  BENCHMARK_CAPTURE(WholeRun, eps_1, "1")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);
  BENCHMARK_CAPTURE(WholeRun, eps_0_01, "0.01")->UseManualTime()->Unit(benchmark::kSecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
  Dune::MPIManager::initialize(argc, argv); // the matrix reads its key from the parameter table
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
