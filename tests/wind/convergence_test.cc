//! \file
//! \brief Convergence order of the order-2 Lagrange smoothing discretisation: the Galerkin solution of
//!        u - div(c grad u) = f with the natural boundary condition, and the interpolation, against
//!        exact cosine modes on the unit square.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/fem/operator/matrix/spmatrix.hh>
#include <dune/fem/solver/cginverseoperator.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/lagrange.hh>
#include <dune/grid/spgrid.hh>

#include "windbuild/ellipticoperator.hh"

namespace
{
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::Fem::FunctionSpace<double, double, 2, 2> FunctionSpace;
  typedef Dune::Fem::LagrangeDiscreteFunctionSpace<FunctionSpace, GridPart, 2> Space;
  typedef Dune::Fem::AdaptiveDiscreteFunction<Space> Function;
  typedef Dune::FieldVector<double, 2> Vec;
  typedef Dune::Fem::SparseRowMatrixOperator<Function, Function, Dune::Fem::LagrangeMatrixTraits<Space>> Matrix;
  const double pi = 3.141592653589793;

  // c(x) = c0 + c1 x0
  struct Coefficient
  {
    double c0, c1;
    double coefficient(const Vec& x) const { return c0 + c1 * x[0]; }
  };
  typedef EllipticOperator<Function, Coefficient> Operator;

  // u = (cos(a pi x) cos(b pi y), cos(p pi x) cos(q pi y)): its normal derivative vanishes on the boundary
  struct Mode
  {
    double a, b, p, q;
    Vec value(const Vec& x) const
    {
      return Vec(
          {std::cos(a * pi * x[0]) * std::cos(b * pi * x[1]), std::cos(p * pi * x[0]) * std::cos(q * pi * x[1])});
    }
    //! u - div(c grad u) = u - c Laplace u - c1 du/dx for c = c0 + c1 x
    Vec source(const Vec& x, const Coefficient& c) const
    {
      const double first[2] = {a, p}, second[2] = {b, q};
      const Vec u = value(x);
      Vec f;
      for (int r = 0; r < 2; ++r)
      {
        const double laplace = -pi * pi * (first[r] * first[r] + second[r] * second[r]) * u[r];
        const double dx = -first[r] * pi * std::sin(first[r] * pi * x[0]) * std::cos(second[r] * pi * x[1]);
        f[r] = u[r] - c.coefficient(x) * laplace - c.c1 * dx;
      }
      return f;
    }
  };

  template <class F>
  struct Analytic
  {
    F f;
    void evaluate(const Vec& x, Vec& value) const { value = f(x); }
  };
  template <class F>
  Analytic<F> analytic(F f)
  {
    return Analytic<F>{f};
  }

  // L2 distance to the exact mode with five Gauss points per axis (exact to degree 9)
  double l2Error(const Function& uh, const Mode& mode)
  {
    static const double point[5] = {0.046910077030668, 0.230765344947158, 0.5, 0.769234655052842, 0.953089922969332};
    static const double weight[5] = {0.118463442528095, 0.239314335249683, 0.284444444444444, 0.239314335249683,
                                     0.118463442528095};
    double sum = 0.0;
    Vec value;
    for (const auto& element : uh.space())
    {
      const auto geometry = element.geometry();
      const double volume = geometry.volume();
      const auto local = uh.localFunction(element);
      for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
        {
          const Vec xi({point[i], point[j]});
          local.evaluate(xi, value);
          value -= mode.value(geometry.global(xi));
          sum += weight[i] * weight[j] * volume * value.two_norm2();
        }
    }
    return std::sqrt(sum);
  }

  struct Mesh
  {
    Grid grid;
    GridPart gridPart;
    Space space;
    explicit Mesh(int n) : grid(Vec(0.0), Vec(1.0), {n, n}), gridPart(grid), space(gridPart) {}
  };

  struct ConvergenceCase
  {
    const char* name;
    Coefficient c;
    Mode mode;
    bool solve; // Galerkin solution of the smoothing problem, else interpolation
  };

  class Q2Convergence : public ::testing::TestWithParam<ConvergenceCase>
  {
  protected:
    void TearDown() override { Dune::Parameter::clear(); }
  };

  // order 2 Lagrange elements: the L2 error falls with h^3 (the coarsest mesh may be slightly pre-asymptotic)
  TEST_P(Q2Convergence, ThirdOrderInL2)
  {
    const ConvergenceCase& c = GetParam();
    double previous = 0.0, order = 0.0;
    for (int n : {4, 8, 16, 32})
    {
      Mesh mesh(n);
      Function uh("uh", mesh.space);
      if (c.solve)
      {
        const Operator op(c.c);
        Matrix matrix("A", mesh.space, mesh.space);
        op.jacobian(uh, matrix);
        Function rhs("rhs", mesh.space);
        const Mode mode = c.mode;
        const Coefficient coefficient = c.c;
        assembleRHS(analytic([mode, coefficient](const Vec& x) { return mode.source(x, coefficient); }), rhs);
        const Dune::Fem::CGInverseOperator<Function> cg(matrix, 1e-12, 1e-12);
        cg(rhs, uh);
      }
      else
      {
        const Mode mode = c.mode;
        Dune::Fem::LagrangeInterpolation<Function>::interpolateFunction(
            analytic([mode](const Vec& x) { return mode.value(x); }), uh);
      }
      const double err = l2Error(uh, c.mode);
      if (previous > 0.0)
      {
        order = std::log2(previous / err);
        EXPECT_GE(order, 2.6) << c.name << " n=" << n << " error " << err;
      }
      previous = err;
    }
    EXPECT_GE(order, 2.85) << c.name << " on the finest pair";
    EXPECT_LT(previous, 1e-4) << c.name;
  }

  INSTANTIATE_TEST_SUITE_P(Smoothing, Q2Convergence,
                           ::testing::Values(ConvergenceCase{"interpolation", {0.0, 0.0}, {1, 2, 2, 1}, false},
                                             ConvergenceCase{"massOnly", {0.0, 0.0}, {1, 2, 2, 1}, true},
                                             ConvergenceCase{"constantCoefficient", {0.05, 0.0}, {1, 2, 2, 1}, true},
                                             ConvergenceCase{"varyingCoefficient", {0.02, 0.1}, {2, 1, 1, 1}, true},
                                             ConvergenceCase{"stiffnessDominated", {1.0, 0.5}, {1, 1, 0, 2}, true}),
                           [](const auto& info) { return std::string(info.param.name); });

} // namespace
