// One application of the DG transport operator (gradient pass + transport pass) on n x n elements.
#include <array>
#include <chrono>
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/mpimanager.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/grid/spgrid.hh>

#include <dune_orvo/dgoperator.hh>
#include <dune_orvo/model.hh>
#include <dune_orvo/problem.hh>

namespace
{
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::U0<Grid> Problem;
  typedef AdvectionDiffusionModel<GridPart, Problem> Model;
  typedef UpwindFlux<Model> Flux;
  typedef Dune::DGAdvectionDiffusionOperator<Model, UpwindFlux, 1> Operator;
  typedef Dune::DGAdvectionDiffusionTraits<Model, 1> Traits;
  typedef Dune::FieldVector<double, 2> Vec;

  struct RotatingWind
  {
    void evaluate(const Vec& x, Vec& v) const { v = Vec({ 0.5 - x[1], x[0] - 0.5 }); }
  };

  //! the operator's pass chain, with the wind interpolated instead of read from a file
  struct Chain
  {
    explicit Chain(int n)
      : grid(Vec(0.0), Vec(1.0), std::array<int, 2>{ n, n }), model(problem), flux(model), gridPart(grid),
        velocitySpace(gridPart), velocity("velocity", velocitySpace), gradientSpace(gridPart), space(gridPart),
        gradientModel(model), transportModel(model, flux), velocityPass(velocity, startPass),
        gradientPass(gradientModel, velocityPass, gradientSpace), transportPass(transportModel, gradientPass, space)
    {
      Dune::Fem::LagrangeInterpolation<Traits::VelocityType>::interpolateFunction(RotatingWind(), velocity);
      transportPass.prepare();
    }

    Grid grid;
    Problem problem;
    Model model;
    Flux flux;
    GridPart gridPart;
    Traits::VelocitySpaceType velocitySpace;
    Traits::VelocityType velocity;
    Traits::GradientSpaceType gradientSpace;
    Traits::SolutionSpaceType space;
    Operator::GradientModelType gradientModel;
    Operator::TransportModelType transportModel;
    Operator::StartPassType startPass;
    Operator::VelocityPassType velocityPass;
    Operator::GradientPassType gradientPass;
    Operator::TransportPassType transportPass;
  };

  void OperatorApplication(benchmark::State& state)
  {
    const int n = int(state.range(0));
    Dune::Parameter::clear();
    Dune::Parameter::append("dune_orvo.vulcano.concentration", "1");
    Dune::Parameter::append("dune_orvo.vulcano.radius", "0.05");
    Dune::Parameter::append("dune_orvo.vulcano.position", "0.3 0.4");
    Chain chain(n);
    const std::size_t size = 3 * std::size_t(n) * n;
    std::vector<double> u(size), f(size);
    for(std::size_t k = 0; k < size; ++k)
      u[k] = std::sin(0.001 * double(k));
    chain.transportPass.setTime(0.05);
    chain.startPass.setArgument(u.data());
    double seconds = 0.0;
    for(auto _ : state)
    {
      const auto start = std::chrono::steady_clock::now();
      chain.transportPass.compute(f.data());
      benchmark::DoNotOptimize(f.data());
      benchmark::ClobberMemory();
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double elements = double(n) * n;
    state.counters["ns_per_element"] = 1e9 * seconds / (elements * double(state.iterations()));
    state.counters["elements"] = elements;
  }

  BENCHMARK(OperatorApplication)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  Dune::MPIManager::initialize(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
