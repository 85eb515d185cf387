#ifndef DUNE_FEM_SOLVER_ODE_TIMEPROVIDERBASE_HH
#define DUNE_FEM_SOLVER_ODE_TIMEPROVIDERBASE_HH

//! \file
//! \brief Time and time-step bookkeeping of an explicit or implicit time loop (no parameter lookups).

#include <algorithm>
#include <cassert>
#include <cfloat>

namespace Dune
{
  namespace Fem
  {

    //! Holds the current time, the current step size and the estimates offered for the next step.
    //! The step size is min(factor * estimate, bound), recomputed every updateStep steps and whenever
    //! the current step was invalidated (a rejected step must get a new size).
    class TimeProviderBase
    {
    public:
      TimeProviderBase(double startTime, double factor, int updateStep)
          : time_(startTime), factor_(factor), updateStep_(updateStep), counter_(updateStep)
      {
      }

      //! the current time (the start of the current step)
      double time() const { return time_; }
      //! the current step size; only meaningful while the step is valid
      double deltaT() const
      {
        assert(valid_);
        return dt_;
      }
      //! number of completed steps
      int timeStep() const
      {
        assert(valid_);
        return timeStep_;
      }
      //! the factor applied to every estimate
      double factor() const { return factor_; }
      //! true while the current step size is usable
      bool timeStepValid() const { return valid_; }
      //! true when the current step size came from the upper bound, not from factor * estimate
      bool timeStepBounded() const { return bounded_; }

      void provideTimeStepEstimate(double estimate) { estimate_ = std::min(estimate_, estimate); }
      void provideTimeStepUpperBound(double bound) { bound_ = std::min(bound_, bound); }
      void invalidateTimeStep() { valid_ = false; }

      //! first step from the estimates gathered so far
      void init() { initTimeStep(estimate_); }
      //! first step from the given estimate
      void init(double timeStep) { initTimeStep(timeStep); }
      //! completes the current step (when valid) and sizes the next one from the gathered estimates
      void next()
      {
        advance();
        initTimeStep(estimate_);
      }
      //! completes the current step (when valid) and sizes the next one from the given estimate
      void next(double timeStep)
      {
        advance();
        initTimeStep(timeStep);
      }

    protected:
      void advance()
      {
        if (valid_)
        {
          time_ += dt_;
          ++timeStep_;
        }
      }

      void initTimeStep(double estimate)
      {
        ++counter_;
        if (counter_ >= updateStep_ || !valid_)
        {
          const double scaled = factor_ * estimate;
          dt_ = std::min(scaled, bound_);
          bounded_ = bound_ < scaled;
          valid_ = (dt_ > 0.0);
          counter_ = 0;
        }
        estimate_ = DBL_MAX;
        bound_ = DBL_MAX;
      }

      double time_;
      double factor_;
      int updateStep_;
      int counter_;
      int timeStep_ = 0;
      double dt_ = 0.0;
      bool valid_ = false;
      bool bounded_ = false;
      double estimate_ = DBL_MAX;
      double bound_ = DBL_MAX;
    };

  } // namespace Fem
} // namespace Dune

#endif
