#ifndef WINDBUILD_ALGORITHM_HH
#define WINDBUILD_ALGORITHM_HH

//! \file
//! \brief The whole construction of the wind field: sampling, equilibration, smoothing, rescaling, vortex, output.

#include <cmath>
#include <string>

#include <dune/common/exceptions.hh>
#include <dune/grid/spgrid.hh>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/function/common/gridfunctionadapter.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/l2norm.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/fem/operator/matrix/spmatrix.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/fem/solver/cginverseoperator.hh>
#include <dune/fem/solver/timeprovider.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/lagrange.hh>

#include "ellipticoperator.hh"
#include "equilibration.hh"
#include "heatmodel.hh"
#include "vortex.hh"
#include "windfield.hh"

namespace WindBuild
{
  typedef Dune::SPGrid<double, 2> GridType;
  typedef Dune::Fem::LevelGridPart<GridType> GridPartType;
  typedef Dune::Fem::FunctionSpace<double, double, 2, 2> FunctionSpaceType;
  typedef Dune::Fem::LagrangeDiscreteFunctionSpace<FunctionSpaceType, GridPartType, 2> SpaceType;
  typedef Dune::Fem::AdaptiveDiscreteFunction<SpaceType> DiscreteFunctionType;
  typedef Problem::HeatModel<FunctionSpaceType> ModelType;
  typedef EllipticOperator<DiscreteFunctionType, ModelType> EllipticOperatorType;
  typedef Dune::Fem::SparseRowMatrixOperator<DiscreteFunctionType, DiscreteFunctionType,
                                             Dune::Fem::LagrangeMatrixTraits<SpaceType>>
      MatrixType;

  //! weights of the stiffness term in the theta scheme (M + 0.6 dt K) u_new = (M - 0.4 dt K) u + dt b with
  //! theta 0.6: -(1 - theta) in the explicit matrix, theta in the implicit one (no unit)
  constexpr double explicitWeight = -0.4;
  constexpr double implicitWeight = 0.6;
  //! the CG solve stops at a residual of at most this fraction of the right-hand side (relative, no unit)
  constexpr double solverTolerance = 1e-8;
  //! CG iteration limit: the largest unsigned 32-bit value, no practical limit
  constexpr unsigned int solverIterationLimit = 4294967295u;
  //! an equilibrated field whose L2 norm is below this (speed times length) is written as it is
  constexpr double negligibleNorm = 1e-10;

  //! the L2 norm, which must be finite to rescale by it
  inline double finiteNorm(const Dune::Fem::L2Norm<GridPartType>& norm, const DiscreteFunctionType& u, const char* what)
  {
    const double value = norm.norm(u);
    if (!std::isfinite(value))
      DUNE_THROW(Dune::InvalidStateException, "The L2 norm of the wind field " << what << " is not finite.");
    return value;
  }

  inline void writeField(const GridType& grid, DiscreteFunctionType& solution)
  {
    std::string outputfile, prefix;
    Dune::Parameter::get("windbuild.outputfile", outputfile);
    Dune::Parameter::get("windbuild.prefix", prefix);
    Dune::Fem::SerialOutputMap<DiscreteFunctionType>(solution, grid.localIdSet()).write(prefix, outputfile);
  }
} // namespace WindBuild

//! Builds the wind field on the finest level of grid and writes it; timeStep is the smoothing step.
inline void algorithm(const WindBuild::GridType& grid, double timeStep)
{
  using namespace WindBuild;

  GridPartType gridPart(grid);
  SpaceType space(gridPart);

  Problem::WindField<FunctionSpaceType> windField;
  Dune::Fem::GridFunctionAdapter<Problem::WindField<FunctionSpaceType>, GridPartType> windFieldAdapter(
      "windField", windField, gridPart, 3);
  DiscreteFunctionType solution("solution", space);

  Dune::Fem::LagrangeInterpolation<DiscreteFunctionType>::interpolateFunction(windFieldAdapter, solution);
  equilbrateSolution(solution);

  const double endTime = Dune::Parameter::getValue<double>("windbuild.endtime", 0.1);
  Dune::Fem::GridTimeProvider<GridType> timeProvider(grid);

  const Dune::Fem::L2Norm<GridPartType> l2norm(gridPart, 4);
  double norm0 = 0.0;
  {
    // the smoothing's vectors, matrices and solver, released before the vortex is added
    DiscreteFunctionType rhs("rhs", space);
    rhs.clear();
    DiscreteFunctionType tmp("tmp", space);

    const EllipticOperatorType explicitOperator(ModelType(timeProvider, explicitWeight));
    const EllipticOperatorType implicitOperator(ModelType(timeProvider, implicitWeight));

    timeProvider.init(timeStep);
    if (!timeProvider.timeStepValid())
      DUNE_THROW(Dune::InvalidStateException, "The smoothing time step " << timeStep << " is not positive.");
    const double dt = timeProvider.deltaT();

    // both matrices are symmetric on one stencil, held once
    MatrixType implicitMatrix("linear implicit elliptic operator", space, space);
    implicitOperator.jacobian(solution, implicitMatrix);
    MatrixType explicitMatrix("linear explicit elliptic operator", space, space);
    explicitMatrix.reserveSymmetric(implicitMatrix);
    explicitOperator.jacobian(solution, explicitMatrix);

    const Dune::Fem::CGInverseOperator<DiscreteFunctionType> solver(implicitMatrix, solverTolerance, solverTolerance,
                                                                    solverIterationLimit);

    norm0 = finiteNorm(l2norm, solution, "before smoothing");
    if (norm0 < negligibleNorm)
    {
      writeField(grid, solution);
      return;
    }

    windField.setTime(timeProvider.time());
    assembleRHS(windField, tmp);

    while (timeProvider.time() < endTime)
    {
      explicitMatrix(solution, rhs);
      rhs.axpy(dt, tmp);
      // rhs is made anew in every step: the solver may use its storage
      solver.solveConsuming(rhs, solution);
      const double before = timeProvider.time();
      timeProvider.next(timeStep);
      if (!(timeProvider.time() > before))
        DUNE_THROW(Dune::InvalidStateException,
                   "The smoothing time step " << dt << " no longer advances the time " << before << ".");
    }
  }

  const double norm1 = finiteNorm(l2norm, solution, "after smoothing");
  if (norm1 == 0.0)
    DUNE_THROW(Dune::InvalidStateException, "The wind field vanished in the smoothing and cannot be rescaled.");

  double amplification = 0.0;
  Dune::Parameter::get("windbuild.amplifiction", amplification);
  solution *= amplification * norm0 / norm1;

  Problem::VortexFunction<FunctionSpaceType> vortex;
  Dune::Fem::GridFunctionAdapter<Problem::VortexFunction<FunctionSpaceType>, GridPartType> vortexAdapter(
      "vortex function", vortex, gridPart, 3);
  DiscreteFunctionType vortexFunction("vortexFunction", space);
  Dune::Fem::LagrangeInterpolation<DiscreteFunctionType>::interpolateFunction(vortexAdapter, vortexFunction);
  solution += vortexFunction;

  writeField(grid, solution);
}

#endif
