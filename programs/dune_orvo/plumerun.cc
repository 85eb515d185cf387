//! \file
//! \brief plumerun: transport of the erupted concentration through the wind field, written as snapshots.

#include <cstdint>
#include <iostream>
#include <new>
#include <string>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/file/iointerface.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/mpimanager.hh>
#include <dune/grid/spgrid.hh>
#include <dune/orvo/filemanager.hh>

#include "gridmemory.hh"
#include "problem.hh"
#include "stepper.hh"

namespace
{
  //! peak memory of a run per grid element (space, operator, wind field, solver), an upper bound
  const std::uint64_t bytesPerElement = 1024;
} // namespace

int main(int argc, char** argv)
{
  try
  {
    Dune::MPIManager::initialize(argc, argv);

    // key:value arguments first, then every other argument as a parameter file
    Dune::Parameter::append(argc, argv);
    for (int i = 1; i < argc; ++i)
      Dune::Parameter::processFile(argv[i]);
    Dune::Orvo::appendParameterFile("dune-orvo.global.param");
    Dune::Orvo::appendParameterFile("dune-orvo.plumerun.param");

    if (!Dune::Parameter::exists("fem.io.macroGridFile_2d"))
      Dune::Parameter::append("fem.io.macroGridFile_2d", Dune::Orvo::FileManager::macroGridPath());
    // read only so that parameter.log lists it: the run is serial
    Dune::Parameter::getValue<int>("fem.parallel.numberofthreads", 1);

    typedef Dune::SPGrid<double, 2> GridType;
    typedef Dune::U0<GridType> ProblemType;

    ProblemType problem;

    const std::string gridKey = Dune::Fem::IOInterface::defaultGridKey(2);
    std::string macroGridFile;
    Dune::Parameter::get(gridKey, macroGridFile);

    Dune::GridPtr<GridType> grid;
    {
      Dune::DGFGridFactory<GridType> factory(macroGridFile);
      grid.initialize(factory);
    }
    // the macro grid's parameter block is the last source of all
    Dune::Parameter::processDGF(macroGridFile);

    const int startLevel = Dune::Parameter::getValue<int>("dune_orvo.startLevel", 0);
    grid->globalRefine(startLevel);

    const GridType::LevelData& finest = grid->levelData(grid->maxLevel());
    GridMemory::check(finest.nx, finest.ny, bytesPerElement);
    try
    {
      typedef Stepper<GridType, ProblemType> StepperType;
      StepperType stepper(*grid, problem);
      StepperType::DiscreteFunctionType solution("solution", stepper.discreteSpace());

      stepper(solution);

      const std::string prefix = Dune::Parameter::getValue<std::string>("fem.prefix", ".");
      Dune::Parameter::write(prefix, "parameter.log", "", true);
    }
    catch (const std::bad_alloc&)
    {
      GridMemory::outOfMemory(finest.nx, finest.ny, bytesPerElement);
    }
    return 0;
  }
  catch (const Dune::Exception& e)
  {
    std::cerr << e << std::endl;
    return 1;
  }
  catch (...)
  {
    std::cerr << "Generic exception caught." << std::endl;
    return 2;
  }
}
