//! \file
//! \brief windbuild: turns the wind samples of a wind data file into the wind field file of the grid.

#include <climits>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <new>
#include <string>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/mpimanager.hh>
#include <dune/grid/common/exceptions.hh>
#include <dune/grid/spgrid.hh>
#include <dune/orvo/filemanager.hh>

#include "algorithm.hh"
#include "gridmemory.hh"

namespace
{
  //! step of the smoothing's time, in the unit of windbuild.endtime (the time provider scales it by
  //! fem.timeprovider.factor)
  constexpr double smoothingTimeStep = 0.002;

  //! peak memory of a run per grid element (space, functions, both matrices on one stencil, solver), an
  //! upper bound: about 0.9 KiB, 1.1 KiB with fem.preconditioning
  const std::uint64_t bytesPerElement = 1280;

  //! Refuses a refined grid that the machine's memory or the matrices' int indices cannot hold.
  void checkSize(const WindBuild::GridType& grid)
  {
    const WindBuild::GridType::LevelData& finest = grid.levelData(grid.maxLevel());
    const long long nx = finest.nx, ny = finest.ny;
    // the stencil of the order-2 nodes: (8 nx + 1)(8 ny + 1) entries, numbered with int
    const long long entries = (8 * nx + 1) * (8 * ny + 1);
    if (entries > INT_MAX)
      DUNE_THROW(Dune::GridError, "Refusing " << GridMemory::describe(nx, ny, bytesPerElement) << ": its matrices of "
                                              << entries << " entries are too large to number with int.");
    GridMemory::check(nx, ny, bytesPerElement);
  }

  //! Refines grid dune_orvo.startLevel times: a single-precision real, rounded up; values below 1 refine
  //! nothing, values the grid cannot hold are invalid.
  void refine(WindBuild::GridType& grid)
  {
    const float level = Dune::Parameter::getValue<float>("dune_orvo.startLevel", 0.0f);
    const double count = std::ceil(double(level));
    if (count <= 0.0)
      return;
    try
    {
      if (count > 64.0)
        DUNE_THROW(Dune::GridError, "too many refinements");
      grid.globalRefine(int(count));
    }
    catch (const Dune::GridError&)
    {
      DUNE_THROW(Dune::ParameterInvalid,
                 "Parameter 'dune_orvo.startLevel' invalid: the grid cannot be refined " << count << " times.");
    }
  }
} // namespace

int main(int argc, char** argv)
{
  try
  {
    Dune::MPIManager::initialize(argc, argv);
    Dune::Parameter::append(argc, argv);
    for (int i = 1; i < argc; ++i)
      Dune::Parameter::processFile(argv[i]);

    Dune::Orvo::FileManager::instance();
    Dune::Orvo::appendParameterFile("dune-orvo.global.param");
    Dune::Orvo::appendParameterFile("dune-orvo.windbuild.param");

    const std::string macroGrid = Dune::Orvo::FileManager::macroGridPath();
    Dune::GridPtr<WindBuild::GridType> gridPtr(macroGrid);
    WindBuild::GridType& grid = *gridPtr;
    refine(grid);
    checkSize(grid);

    try
    {
      algorithm(grid, smoothingTimeStep);
    }
    catch (const std::bad_alloc&)
    {
      const WindBuild::GridType::LevelData& finest = grid.levelData(grid.maxLevel());
      GridMemory::outOfMemory(finest.nx, finest.ny, bytesPerElement);
    }
  }
  catch (const Dune::Exception& e)
  {
    std::cerr << "Error: " << e << std::endl;
    return 1;
  }
  return 0;
}
