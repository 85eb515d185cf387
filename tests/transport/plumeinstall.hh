#ifndef ORVO_TESTS_TRANSPORT_PLUMEINSTALL_HH
#define ORVO_TESTS_TRANSPORT_PLUMEINSTALL_HH

//! \file
//! \brief A temporary installation for plumerun runs: path and parameter files, a macro grid, a wind
//!        field file written with the field file map, and readers of the snapshots.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <dune/common/fvector.hh>
#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/discontinuousgalerkin.hh>
#include <dune/fem/space/lagrange.hh>
#include <dune/grid/spgrid.hh>

#include <support/installation.hh>
#include <support/process.hh>

namespace OrvoTest
{

  //! Installation in a temporary directory; plumerun runs in its folder "run".
  class PlumeInstallation
  {
  public:
    typedef Dune::SPGrid<double, 2> Grid;
    typedef Dune::Fem::LevelGridPart<Grid> GridPart;
    typedef Dune::FieldVector<double, 2> Vec;
    typedef Dune::Fem::LagrangeDiscreteFunctionSpace<Dune::Fem::FunctionSpace<double, double, 2, 2>, GridPart, 2>
        WindSpace;
    typedef Dune::Fem::AdaptiveDiscreteFunction<WindSpace> WindFunction;
    typedef Dune::Fem::DiscontinuousGalerkinSpace<Dune::Fem::FunctionSpace<double, double, 2, 1>, GridPart, 1> Space;
    typedef Dune::Fem::AdaptiveDiscreteFunction<Space> Function;

    //! the DGF text of an Interval block with the given cells (and optional extra blocks)
    static std::string dgf(const std::string& lower, const std::string& upper, const std::string& cells,
                           const std::string& extra = "")
    {
      return "DGF\nInterval\n" + lower + "\n" + upper + "\n" + cells + "\n#\n" + extra;
    }

    //! plumerun keys in dune-orvo.plumerun.param; a key given as "" is left out
    PlumeInstallation(const std::string& macroGrid, std::map<std::string, std::string> keys = {})
    {
      std::map<std::string, std::string> all = {
          {"dune_orvo.vulcano.position", "0.5 0.5"},
          {"dune_orvo.vulcano.concentration", "1"},
          {"dune_orvo.vulcano.radius", "0.1"},
          {"dune_orvo.diffusion", "0.01"},
          {"dune_orvo.savestep", "0.1"},
          {"dune_orvo.endTime", "0.3"},
          {"plumerun.windbuild.vector.path", "wind"},
          {"plumerun.windbuild.vector.file", "field"},
          {"fem.io.path", "out"},
      };
      for (const auto& k : keys)
        all[k.first] = k.second;
      // found as ../dune-orvo.paths.param from run/
      writeInstallation(dir.path(), "../share/", {{"common", "../share/common/"}},
                        {{"share/dune-orvo.global.param", {{"dune_orvo.macrogridname", "plume.dgf"}}},
                         {"share/dune-orvo.plumerun.param", all}});
      writeFile(dir / "share/common/plume.dgf", macroGrid);
      makeDirectories(dir / "run");
    }

    //! the macro grid refined level times
    std::unique_ptr<Grid> grid(int level = 0) const
    {
      Dune::GridPtr<Grid> ptr(dir / "share/common/plume.dgf");
      ptr->globalRefine(level);
      return std::unique_ptr<Grid>(ptr.release());
    }

    //! writes run/<path>/<file> with the wind v on the grid refined level times
    void writeWind(const std::function<Vec(const Vec&)>& v, int level = 0, const std::string& path = "wind",
                   const std::string& file = "field") const
    {
      struct F
      {
        const std::function<Vec(const Vec&)>& v;
        void evaluate(const Vec& x, Vec& value) const { value = v(x); }
      };
      const auto g = grid(level);
      GridPart gridPart(*g);
      WindSpace space(gridPart);
      WindFunction wind("wind", space);
      Dune::Fem::LagrangeInterpolation<WindFunction>::interpolateFunction(F{v}, wind);
      makeDirectories(dir / ("run/" + path));
      Dune::Fem::SerialOutputMap<WindFunction>(wind, g->localIdSet()).write(dir / ("run/" + path), file);
    }

    //! runs plumerun in run/ with the given arguments
    ProcessResult run(const std::vector<std::string>& args = {}) const
    {
      return runProcess(programPath("plumerun"), args, dir / "run");
    }

    //! DoFs of snapshot n (directory relative to run/), read on the grid refined level times
    std::vector<double> snapshot(int n, int level = 0, const std::string& path = "out",
                                 const std::string& prefix = "xdroutput") const
    {
      const auto g = grid(level);
      GridPart gridPart(*g);
      Space space(gridPart);
      Function u("u", space);
      Dune::Fem::SerialOutputMap<Function>(u, g->localIdSet())
          .read(dir / ("run/" + path), prefix + "_" + std::to_string(n));
      return std::vector<double>(u.leakPointer(), u.leakPointer() + u.size());
    }

    TempDir dir{"plume"};
  };

} // namespace OrvoTest

#endif
