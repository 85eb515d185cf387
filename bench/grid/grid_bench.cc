// Throughput of the structured grid, the DG projection and the field files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <unistd.h>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/function/common/function.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/misc/mpimanager.hh>
#include <dune/fem/operator/projection/l2projection.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/fem/space/discontinuousgalerkin.hh>
#include <dune/fem/space/lagrange.hh>
#include <dune/grid/spgrid.hh>

namespace
{
  // Times three kinds of work on refined grids of the unit square: walking elements with their
  // faces, projecting a function into a DG space, and writing then reading a field file. The
  // benchmarks share types but no objects. Each builds its own grid, refines it, and only then
  // derives the grid part and whatever rests on it, all outside the timed loop.
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::Fem::FunctionSpace<double, double, 2, 1> ScalarFS;
  typedef Dune::Fem::DiscontinuousGalerkinSpace<ScalarFS, GridPart, 1> DGSpace;
  typedef Dune::Fem::LagrangeDiscreteFunctionSpace<Dune::Fem::FunctionSpace<double, double, 2, 2>, GridPart, 2> Q2Space;

  struct Bump : Dune::Fem::Function<ScalarFS, Bump>
  {
    // At x = (0.5, 0.25) this gives 0.125 + 0.5 = 0.625.
    void evaluate(const DomainType& x, RangeType& value) const { value = x[0] * x[1] + x[0]; }
  };

  // cells per axis = 4 * 2^level
  void BM_ElementsAndFaces(benchmark::State& state)
  {
    Grid grid(Grid::GlobalCoordinate{0.0, 0.0}, Grid::GlobalCoordinate{1.0, 1.0}, {4, 4}, std::bitset<2>(3));
    grid.globalRefine(int(state.range(0)));
    GridPart gridPart(grid);
    for (auto _ : state)
    {
      // A face between two elements is met from both sides. The neighbor() test must come first,
      // as outside() needs an element there. The sum gives the walk a result that has to be
      // computed.
      double sum = 0;
      for (const auto& element : elements(gridPart))
        for (const auto& intersection : intersections(gridPart, element))
          if (intersection.neighbor())
            sum += gridPart.indexSet().index(intersection.outside()) * intersection.integrationOuterNormal()[0];
      benchmark::DoNotOptimize(sum);
    }
    // Items are elements, not faces: 256 * 256 = 65,536 per iteration at level 6.
    state.SetItemsProcessed(state.iterations() * grid.size(0));
  }
  BENCHMARK(BM_ElementsAndFaces)->Arg(6)->Arg(8);

  void BM_L2ProjectionDG(benchmark::State& state)
  {
    Grid grid(Grid::GlobalCoordinate{0.0, 0.0}, Grid::GlobalCoordinate{1.0, 1.0}, {4, 4});
    grid.globalRefine(int(state.range(0)));
    GridPart gridPart(grid);
    DGSpace space(gridPart);
    Dune::Fem::AdaptiveDiscreteFunction<DGSpace> u("u", space);
    Bump bump;
    Dune::Fem::L2Projection<Bump, Dune::Fem::AdaptiveDiscreteFunction<DGSpace>> projection;
    for (auto _ : state)
    {
      projection(bump, u);
      benchmark::DoNotOptimize(u.leakPointer());
    }
    state.SetItemsProcessed(state.iterations() * grid.size(0));
  }
  BENCHMARK(BM_L2ProjectionDG)->Arg(6);

  // write and read back a wind field (18 values per element)
  void BM_FieldFileQ2(benchmark::State& state)
  {
    char dirTemplate[] = "/tmp/orvo-bench-XXXXXX";
    const std::string dir = mkdtemp(dirTemplate);
    Grid grid(Grid::GlobalCoordinate{0.0, 0.0}, Grid::GlobalCoordinate{1.0, 1.0}, {4, 4});
    grid.globalRefine(int(state.range(0)));
    GridPart gridPart(grid);
    Q2Space space(gridPart);
    Dune::Fem::AdaptiveDiscreteFunction<Q2Space> w("w", space);
    for (std::size_t i = 0; i < w.size(); ++i)
      w.dof(i) = 1e-3 * double(i);
    // w is not const, so this picks the constructor that allows read(); with a const function
    // read() would throw.
    Dune::Fem::SerialOutputMap<Dune::Fem::AdaptiveDiscreteFunction<Q2Space>> map(w, grid.localIdSet());
    for (auto _ : state)
    {
      map.write(dir, "wind");
      map.read(dir, "wind");
    }
    // An element's record takes 16 bytes for id and count plus 18 * 8 = 144 for values, hence 160.
    // The factor 2 counts the write and the read; the short master file is left out.
    state.SetBytesProcessed(state.iterations() * 2 * (4 + grid.size(0) * 160));
    // rmdir needs an empty directory, so the master and the piece go first.
    unlink((dir + "/wind").c_str());
    unlink((dir + "/wind_0").c_str());
    rmdir(dir.c_str());
  }
  BENCHMARK(BM_FieldFileQ2)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
  Dune::MPIManager::initialize(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
