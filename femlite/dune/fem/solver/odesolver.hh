#ifndef DUNE_FEM_SOLVER_ODESOLVER_HH
#define DUNE_FEM_SOLVER_ODESOLVER_HH

//! \file
//! \brief Implicit ODE solver of order 2 for du/dt = L(u) with a spatial operator L.
//!
//! Usage: ImplicitOdeSolver<DF> ode(op, tp, 2, ODEParameters()); ode.initialize(u); then per step
//! ode.solve(u). A step that fails leaves u unchanged and invalidates the provider's time step.

#include <memory>
#include <string>

#include <dune/common/exceptions.hh>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/solver/ode/implicitmidpoint.hh>
#include <dune/fem/solver/ode/pardgspaceoperator.hh>
#include <dune/fem/solver/ode/timeproviderbase.hh>

namespace DuneODE
{

  //! Iteration window and growth factor of the cfl adaptation.
  struct ODEParameters
  {
    ODEParameters()
        : min_it(Dune::Parameter::getValue<int>("fem.ode.miniterations", 14)),
          max_it(Dune::Parameter::getValue<int>("fem.ode.maxiterations", 16)),
          sigma(Dune::Parameter::getValidValue<double>("fem.ode.cflincrease", 1.1, Dune::ValidateGreater<double>(0.0)))
    {
    }
    virtual ~ODEParameters() {}

    int min_it;
    int max_it;
    double sigma;
  };

  template <class DestinationImp>
  class ImplicitOdeSolver
  {
  public:
    typedef DestinationImp DestinationType;
    typedef Dune::Fem::PARDGSpaceOperatorInterface<DestinationType> OperatorType;
    typedef ImplicitMidpoint<OperatorType> KernelType;

    ImplicitOdeSolver(OperatorType& op, Dune::Fem::TimeProviderBase& tp, int order,
                      const ODEParameters& parameters = ODEParameters())
        : op_(op), tp_(tp)
    {
      if (order != 2)
        DUNE_THROW(Dune::NotImplemented, "ImplicitOdeSolver: only order 2 is available, not " << order);
      settings_.minIterations = parameters.min_it;
      settings_.maxIterations = parameters.max_it;
      settings_.cflIncrease = parameters.sigma;
      static const std::string verbosity[] = {"none", "noconv", "cfl", "full"};
      settings_.verbose = ImplicitSettings::Verbosity(Dune::Parameter::getEnum("fem.ode.verbose", verbosity, 0));
      settings_.cflStart = Dune::Parameter::getValue<double>("fem.ode.cflStart", 1.0);
      settings_.cflMax = Dune::Parameter::getValue<double>("fem.ode.cflMax", DBL_MAX);
    }

    //! Creates the solver and hands the operator's first time-step estimate to the provider. Runs once.
    void initialize(const DestinationType& U0)
    {
      if (kernel_)
        return;
      static const std::string solvers[] = {"gmres", "cg"};
      const int solver = Dune::Parameter::getEnum("fem.ode.linearsolver", solvers, 0);
      if (solver == 0)
        settings_.gmresCycles = Dune::Parameter::getValue<int>("fem.ode.gmrescycles", 15);
      settings_.linearTolerance = Dune::Parameter::getValue<double>("fem.ode.solver.tolerance", 1e-8);
      static const std::string measures[] = {"absolute", "relative"};
      settings_.linearRelative = Dune::Parameter::getEnum("fem.ode.solver.errormeasure", measures, 0) == 1;
      settings_.linearIterations = Dune::Parameter::getValue<int>("fem.ode.solver.iterations", 1000);
      settings_.newtonTolerance = Dune::Parameter::getValue<double>("fem.ode.tolerance", 1e-6);
      settings_.newtonIterations = Dune::Parameter::getValue<int>("fem.ode.iterations", 1000);
      if (solver != 0)
        DUNE_THROW(Dune::NotImplemented, "ImplicitOdeSolver: only the linear solver gmres is available");

      // the first application's temporary is gone before the work vectors are allocated
      op_.initializeTimeStepSize(U0);
      kernel_.reset(new KernelType(op_, tp_, settings_));
      tp_.provideTimeStepEstimate(op_.timeStepEstimate());
    }

    //! One step of the provider's current size.
    void solve(DestinationType& U)
    {
      if (!kernel_)
        DUNE_THROW(Dune::InvalidStateException, "ImplicitOdeSolver wasn't initialized before first call!");
      kernel_->solve(U.leakPointer());
    }

    //! whether the last step converged
    bool converged() const { return kernel_ && kernel_->converged(); }
    //! the current cfl factor
    double cfl() const { return kernel_ ? kernel_->cfl() : settings_.cflStart; }
    //! work done so far
    SolverCounters counters() const { return kernel_ ? kernel_->counters() : SolverCounters(); }

  private:
    OperatorType& op_;
    Dune::Fem::TimeProviderBase& tp_;
    ImplicitSettings settings_;
    std::unique_ptr<KernelType> kernel_;
  };

} // namespace DuneODE

#endif
