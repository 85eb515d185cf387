// A whole transport run on 200 x 200 elements: constant wind (1, 0.5), diffusion 0.01, vent radius 0.05,
// save step 0.1, end time 0.9. Reports the solver's work and the peak memory of the process.
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/mpimanager.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/grid/spgrid.hh>

#include <dune_orvo/problem.hh>
#include <dune_orvo/stepper.hh>

namespace
{
  // Runs the stepper once from setup to end time and reports solver counts and peak memory. A wind
  // field is first written to a temporary folder, and the parameter table is then filled with the
  // physics, the path to that field and an output path in the same folder. Problem and stepper are
  // built after that, since the problem takes its settings without constructor arguments. The peak
  // is reset before the run and read before the folder is deleted.
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::U0<Grid> Problem;
  typedef Stepper<Grid, Problem> StepperType;
  typedef Dune::FieldVector<double, 2> Vec;

  struct ConstantWind
  {
    void evaluate(const Vec&, Vec& v) const { v = Vec({1.0, 0.5}); }
  };

  // Interpolates the constant wind into a quadratic Lagrange space and stores it. Records are
  // keyed by the local ids of this grid, and SerialOutputMap::read() throws for an element without
  // a record, so the file has to be read on a grid with the same ids. Grid part, space and
  // function are released on return; only the files remain.
  void writeWind(Grid& grid, const std::string& dir)
  {
    typedef Dune::Fem::LagrangeDiscreteFunctionSpace<Dune::Fem::FunctionSpace<double, double, 2, 2>, GridPart, 2> Space;
    typedef Dune::Fem::AdaptiveDiscreteFunction<Space> Wind;
    GridPart gridPart(grid);
    Space space(gridPart);
    Wind wind("wind", space);
    Dune::Fem::LagrangeInterpolation<Wind>::interpolateFunction(ConstantWind(), wind);
    Dune::Fem::SerialOutputMap<Wind>(wind, grid.localIdSet()).write(dir, "wind");
  }

  //! resets the peak resident size of the process (Linux: "5" into clear_refs)
  void resetPeakMemory()
  {
    // The temporary stream is flushed and closed at the end of this statement, so the reset has
    // been handed over on return.
    std::ofstream("/proc/self/clear_refs") << "5";
  }

  //! peak resident size since the last reset, in bytes
  double peakMemory()
  {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("VmHWM:", 0) == 0)
        return 1024.0 * std::stod(line.substr(6));
    // The kernel gives the figure in kB: "VmHWM: 2048 kB" yields 2048 * 1024 = 2,097,152 bytes.
    // Zero means that no such line was found.
    return 0.0;
  }

  void WholeRun(benchmark::State& state)
  {
    const int n = int(state.range(0));
    char pattern[] = "/tmp/orvo-bench-XXXXXX";
    const std::string dir = mkdtemp(pattern);
    Grid grid(Vec(0.0), Vec(1.0), std::array<int, 2>{n, n});
    writeWind(grid, dir);

    Dune::Parameter::clear();
    Dune::Parameter::append("dune_orvo.vulcano.concentration", "1");
    Dune::Parameter::append("dune_orvo.vulcano.radius", "0.05");
    Dune::Parameter::append("dune_orvo.vulcano.position", "0.3 0.3");
    Dune::Parameter::append("dune_orvo.diffusion", "0.01");
    Dune::Parameter::append("dune_orvo.savestep", "0.1");
    // ORVO_BENCH_ENDTIME shortens the run for quick looks at the memory
    const char* endTime = std::getenv("ORVO_BENCH_ENDTIME");
    Dune::Parameter::append("dune_orvo.endTime", endTime ? endTime : "0.9");
    Dune::Parameter::append("plumerun.windbuild.vector.path", dir);
    Dune::Parameter::append("plumerun.windbuild.vector.file", "wind");
    Dune::Parameter::append("fem.io.path", dir + "/out");

    // the peak counts from here: the wind writer's memory is not part of a run
    resetPeakMemory();
    DuneODE::SolverCounters counters;
    for (auto _ : state)
    {
      // Construction lies inside the timed loop, so setup counts towards the run time.
      Problem problem;
      StepperType stepper(grid, problem);
      StepperType::DiscreteFunctionType solution("solution", stepper.discreteSpace());
      stepper(solution);
      // Copied out because the stepper ends with the loop body.
      counters = stepper.counters();
    }
    const double peak = peakMemory();
    std::filesystem::remove_all(dir);

    const double elements = double(n) * n;
    state.counters["steps"] = double(counters.steps);
    state.counters["failed_steps"] = double(counters.failedSteps);
    state.counters["operator_calls"] = double(counters.operatorCalls);
    state.counters["gmres_per_step"] = double(counters.linearIterations) / double(counters.steps);
    state.counters["newton_per_step"] = double(counters.newtonIterations) / double(counters.steps);
    // The unit is 1024 * 1024 bytes: a peak of 83,886,080 bytes shows as 80 here and, on 40,000
    // elements, as about 2097 bytes per element below.
    state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
    state.counters["peak_bytes_per_element"] = peak / elements;
  }

  // One iteration, because the counters keep the last run only while the peak spans the whole
  // loop.
  BENCHMARK(WholeRun)->Arg(200)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
  Dune::MPIManager::initialize(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
