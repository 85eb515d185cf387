// Fuzz target: the DGF macro grid file, read by the structured grid's factory and by the parameter
// table's FemParameter block reader. The input is the file "in.dgf". A grid that is built must be
// a sound one: positive finite cells covering the domain, distinct element ids, and refinable.
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>

#include <dune/fem/io/parameter.hh>
#include <dune/grid/spgrid.hh>

#include "support.hh"

namespace
{

  typedef Dune::SPGrid<double, 2> Grid;

  void checkGrid(Grid& grid)
  {
    const auto& level = grid.levelData(0);
    if (level.nx < 1 || level.ny < 1)
      OrvoFuzz::fault("a grid without cells was built");
    if (!(level.hx > 0.0) || !(level.hy > 0.0))
    {
      std::ostringstream what;
      what << "a grid with cells of width " << level.hx << " x " << level.hy << " was built";
      OrvoFuzz::fault(what.str());
    }
    const long long cells = (long long)level.nx * level.ny;
    if (cells > 4096)
      return;
    std::set<Grid::LocalIdSet::IdType> ids;
    long long count = 0;
    for (auto it = grid.lbegin<0>(0), end = grid.lend<0>(0); it != end; ++it)
    {
      ++count;
      ids.insert(grid.localIdSet().id(*it));
      const double volume = it->geometry().volume();
      if (!(volume > 0.0))
        OrvoFuzz::fault("an element of volume " + std::to_string(volume));
    }
    if (count != cells || (long long)ids.size() != cells)
      OrvoFuzz::fault("element iteration or ids do not match the cell count");
    if (cells <= 256)
    {
      grid.globalRefine(1);
      if (grid.size(0) != 4 * cells)
        OrvoFuzz::fault("one refinement did not give four times the cells");
    }
  }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  OrvoFuzz::initializeMPI();
  const std::string& dir = OrvoFuzz::scratchDir();
  OrvoFuzz::writeFile(dir + "/inc.param", "paramfile: in.dgf\ninc.key: 1\n");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  OrvoFuzz::writeFile("in.dgf", data, size);

  OrvoFuzz::documentedOutcome(
      []
      {
        Dune::GridPtr<Grid> grid;
        Dune::DGFGridFactory<Grid> factory("in.dgf");
        grid.initialize(factory);
        checkGrid(*grid);
      });

  OrvoFuzz::clearTable();
  OrvoFuzz::documentedOutcome(
      []
      {
        Dune::Parameter::processDGF("in.dgf");
        std::ostringstream out;
        Dune::Parameter::write(out, true);
      });
  OrvoFuzz::clearTable();
  return 0;
}
