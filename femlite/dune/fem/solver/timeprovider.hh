#ifndef DUNE_FEM_SOLVER_TIMEPROVIDER_HH
#define DUNE_FEM_SOLVER_TIMEPROVIDER_HH

//! \file
//! \brief Time provider of a time loop on a grid, configured from the parameter table.
//!
//! Usage: GridTimeProvider<Grid> tp(t0, grid); tp.provideTimeStepEstimate(e); tp.init();
//! while(tp.time() < tEnd) { ... advance by tp.deltaT() ...; tp.next(); }

#include <dune/fem/io/parameter.hh>
#include <dune/fem/solver/ode/timeproviderbase.hh>

namespace Dune
{
  namespace Fem
  {

    template <class GridImp>
    class GridTimeProvider : public TimeProviderBase
    {
    public:
      typedef GridImp GridType;

      //! start time from "fem.timeprovider.starttime" (default 0)
      explicit GridTimeProvider(const GridType& grid) : GridTimeProvider(readKeys(readStartTime()), grid) {}

      GridTimeProvider(double startTime, const GridType& grid) : GridTimeProvider(readKeys(startTime), grid) {}

      const GridType& grid() const { return grid_; }

    private:
      struct Keys
      {
        double startTime;
        double factor;
        int updateStep;
      };

      // statements, not function arguments: the keys are read in a fixed order
      static Keys readKeys(double startTime)
      {
        Keys keys;
        keys.startTime = startTime;
        keys.factor = readFactor();
        keys.updateStep = readUpdateStep();
        return keys;
      }

      GridTimeProvider(const Keys& keys, const GridType& grid)
          : TimeProviderBase(keys.startTime, keys.factor, keys.updateStep), grid_(grid)
      {
      }

      static double readStartTime() { return Parameter::getValue<double>("fem.timeprovider.starttime", 0.0); }
      static double readFactor()
      {
        return Parameter::getValidValue<double>("fem.timeprovider.factor", 1.0, ValidateGreater<double>(0.0));
      }
      static int readUpdateStep()
      {
        return Parameter::getValidValue<int>("fem.timeprovider.updatestep", 1, ValidateGreater<int>(0));
      }

      const GridType& grid_;
    };

  } // namespace Fem
} // namespace Dune

#endif
