/*
 * Evaluates a discontinuous Galerkin advection-diffusion operator in two space dimensions through
 * a chain of passes. The start pass takes the argument's coefficients, the next one adds the wind,
 * the gradient pass computes an auxiliary vector function, and the transport pass writes the
 * result. Construction fixes the wind and then prepares the transport pass; after that, an
 * evaluation only hands in a new argument and calls compute on the last pass. The passes are
 * shared mutable state behind const methods, so one operator object serves one evaluation at a
 * time.
 */
#ifndef DUNE_ORVO_PLUMERUN_DGOPERATOR_HH
#define DUNE_ORVO_PLUMERUN_DGOPERATOR_HH

//! \file
//! \brief The spatial operator L of du/dt = L(u): gradient pass, then transport pass, with the wind
//!        read once from the wind field file.

#include <cfloat>
#include <cmath>
#include <iostream>
#include <string>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/operator/common/spaceoperatorif.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/fem/pass/dgtopology.hh>
#include <dune/fem/pass/insertfunctionpass.hh>
#include <dune/fem/pass/localdg.hh>
#include <dune/fem/pass/pass.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/discontinuousgalerkin.hh>
#include <dune/fem/space/lagrange.hh>

#include "discretemodels.hh"

namespace Dune
{

  //! Types of the operator's functions, over the model's grid part.
  template <class Model, int polynomialOrder>
  struct DGAdvectionDiffusionTraits
  {
    typedef typename Model::GridPartType GridPartType;
    typedef Fem::FunctionSpace<double, double, 2, 1> ScalarFunctionSpaceType;
    typedef Fem::FunctionSpace<double, double, 2, 2> VectorFunctionSpaceType;
    typedef Fem::DiscontinuousGalerkinSpace<ScalarFunctionSpaceType, GridPartType, polynomialOrder, Fem::CachingStorage>
        SolutionSpaceType;
    typedef Fem::DiscontinuousGalerkinSpace<VectorFunctionSpaceType, GridPartType, polynomialOrder, Fem::CachingStorage>
        GradientSpaceType;
    // The wind is a Lagrange function of fixed order 2, whatever polynomialOrder the solution and
    // the gradient use.
    typedef Fem::LagrangeDiscreteFunctionSpace<VectorFunctionSpaceType, GridPartType, 2, Fem::CachingStorage>
        VelocitySpaceType;
    typedef Fem::AdaptiveDiscreteFunction<SolutionSpaceType> SolutionType;
    typedef Fem::AdaptiveDiscreteFunction<GradientSpaceType> GradientType;
    typedef Fem::AdaptiveDiscreteFunction<VelocitySpaceType> VelocityType;
  };

  // Owns the spaces, the wind and the passes, but refers to the grid and to flux.model, which must
  // therefore outlive it.
  template <class Model, template <class> class NumFlux, int polynomialOrder>
  class DGAdvectionDiffusionOperator
      : public Fem::SpaceOperatorInterface<typename DGAdvectionDiffusionTraits<Model, polynomialOrder>::SolutionType>
  {
    typedef DGAdvectionDiffusionTraits<Model, polynomialOrder> Traits;

  public:
    typedef Model ModelType;
    typedef NumFlux<Model> NumFluxType;
    typedef typename Traits::GridPartType GridPartType;
    typedef typename GridPartType::GridType GridType;
    typedef typename Traits::SolutionSpaceType SpaceType;
    typedef typename Traits::SolutionType DestinationType;
    typedef typename Traits::GradientSpaceType GradientSpaceType;
    typedef typename Traits::VelocitySpaceType VelocitySpaceType;
    typedef typename Traits::VelocityType VelocityType;

    // The trailing numbers match the pass ids given below: 0 is the argument, 1 the wind, 2 the
    // gradient. The gradient model uses 1 and 0, the transport model also 2; renumbering a pass
    // means changing both places.
    typedef AdvDiffDModel1<Model, polynomialOrder, 1, 0> GradientModelType;
    typedef AdvDiffDModel2<Model, NumFluxType, polynomialOrder, 1, 0, 2> TransportModelType;

    typedef StartPass<DestinationType, 0> StartPassType;
    typedef InsertFunctionPass<VelocityType, 1, StartPassType> VelocityPassType;
    typedef LocalDGPass<GradientModelType, VelocityPassType, 2> GradientPassType;
    typedef LocalDGPass<TransportModelType, GradientPassType, 3> TransportPassType;

  private:
    // Empty tag that sends the constructor without a wind argument to the setWind overload that
    // reads the file. Both public constructors thus share one initialiser list.
    struct WindFile
    {
    };

  public:
    //! builds spaces and passes, then reads the wind (plumerun.windbuild.vector.file, .path)
    DGAdvectionDiffusionOperator(GridType& grid, const NumFluxType& flux)
        : DGAdvectionDiffusionOperator(grid, flux, WindFile())
    {
    }

    //! builds spaces and passes with the wind interpolated from a function wind.evaluate(x, v)
    template <class Wind>
    DGAdvectionDiffusionOperator(GridType& grid, const NumFluxType& flux, const Wind& wind)
        : grid_(grid), model_(flux.model), gridPart_(grid), velocitySpace_(gridPart_),
          velocity_("velocity", velocitySpace_), gradientSpace_(gridPart_), solutionSpace_(gridPart_),
          gradientModel_(model_), transportModel_(model_, flux), velocityPass_(velocity_, startPass_),
          gradientPass_(gradientModel_, velocityPass_, gradientSpace_),
          transportPass_(transportModel_, gradientPass_, solutionSpace_)
    {
      // Has to come before prepare(): values computed there would not follow a later change of
      // velocity_.
      setWind(wind);
      // the wind is final now: its values at the quadrature points and the face data are computed once
      transportPass_.prepare();
      warnEmptyVent();
    }

    DGAdvectionDiffusionOperator(const DGAdvectionDiffusionOperator&) = delete;

    void operator()(const DestinationType& arg, DestinationType& dest) const override
    {
      // Only the coefficient arrays enter the chain, so both call operators take the same path and
      // give the same result.
      apply(arg.leakPointer(), dest.leakPointer());
    }

    //! raw arrays straight into the chain (no wrapping functions)
    void operator()(const double* u, double* f) const override { apply(u, f); }

    const SpaceType& space() const override { return solutionSpace_; }

    void setTime(const double time) override { transportPass_.setTime(time); }

    double timeStepEstimate() const override { return transportPass_.timeStepEstimate(); }

    const VelocityType& velocity() const { return velocity_; }
    const GridPartType& gridPart() const { return gridPart_; }

    //! the passes, for tests and benchmarks
    StartPassType& startPass() const { return startPass_; }
    GradientPassType& gradientPass() const { return gradientPass_; }
    TransportPassType& transportPass() const { return transportPass_; }

    //! the loop both DG passes run (DGKernel::automatic: the fastest this processor has)
    void setKernel(DGKernel kernel)
    {
      // Both passes are switched together, so a comparison of kernels covers the whole evaluation
      // and not just one half.
      gradientPass_.setKernel(kernel);
      transportPass_.setKernel(kernel);
    }

  private:
    void apply(const double* u, double* f) const
    {
      // The argument has to be in place before compute, the only call that starts work: the wind
      // and gradient passes run from within it. The start pass is given a bare pointer, so u must
      // stay valid until compute returns.
      startPass_.setArgument(u);
      transportPass_.compute(f);
    }

    template <class Wind>
    void setWind(const Wind& wind)
    {
      // Overwrites velocity_ with the wind's values at the Lagrange nodes; between the nodes the
      // passes see the order 2 interpolant, not the wind function itself.
      Fem::LagrangeInterpolation<VelocityType>::interpolateFunction(wind, velocity_);
    }

    // For a WindFile argument this overload and the template match equally well, and C++ then
    // prefers the non-template.
    void setWind(const WindFile&)
    {
      // Neither key is given a default here, so the parameters have to supply both the file and
      // its path.
      const std::string file = Parameter::getValue<std::string>("plumerun.windbuild.vector.file");
      const std::string path = Parameter::getValue<std::string>("plumerun.windbuild.vector.path");
      Fem::SerialOutputMap<VelocityType> map(velocity_, grid_.localIdSet());
      map.read(path, file);
    }

    //! a vent disc that catches no volume point emits nothing: say so once
    void warnEmptyVent() const
    {
      const auto& problem = model_.problem;
      const DGTopology& topology = *transportPass_.topology();
      // Stops at the first point inside the disc, so the full scan over cells and points happens
      // only when the warning is due.
      for (int e = 0; e < topology.size(); ++e)
        for (int q = 0; q < DGReferenceTables::volumePoints; ++q)
        {
          // The vent position is in global coordinates, so the reference point is mapped into the
          // cell before the two are compared.
          const auto x = DGTopology::global(topology.cell(e), DGReferenceTables::volumePoint(q));
          const double dx = x[0] - problem.ventPosition[0], dy = x[1] - problem.ventPosition[1];
          // The rim counts as inside: with radius 5, a point offset by (3, 4) from the vent has
          // distance 5 and ends the search without a warning.
          if (problem.radius >= std::sqrt(dx * dx + dy * dy))
            return;
        }
      std::cerr << "Warning: the vent disc (radius " << problem.radius << ") holds no quadrature point; "
                << "the source emits nothing." << std::endl;
    }

    GridType& grid_;
    const ModelType& model_;
    // Members are initialised in the order of declaration, not in that of the initialiser list:
    // grid part before spaces, spaces before functions and passes, each pass after its
    // predecessor. Keep this order when adding members; destruction runs backwards, so the passes
    // go before what they were built from.
    GridPartType gridPart_;
    VelocitySpaceType velocitySpace_;
    VelocityType velocity_;
    GradientSpaceType gradientSpace_;
    SpaceType solutionSpace_;
    GradientModelType gradientModel_;
    TransportModelType transportModel_;
    // Mutable because the const call operators set the argument and run the passes, and the const
    // accessors hand out non-const references.
    mutable StartPassType startPass_;
    mutable VelocityPassType velocityPass_;
    mutable GradientPassType gradientPass_;
    mutable TransportPassType transportPass_;
  };

} // namespace Dune

#endif
