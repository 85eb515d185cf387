// Convergence order of the DG transport discretisation against the exact periodic solution
// u = exp(-eps |k|^2 t) sin(k . (x - v t)) of u_t + v . grad u = eps Laplace u.
#include <algorithm>
#include <bitset>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/fem/solver/ode/implicitmidpoint.hh>
#include <dune/fem/solver/ode/timeproviderbase.hh>
#include <dune/grid/spgrid.hh>

#include <dune_orvo/dgoperator.hh>
#include <dune_orvo/model.hh>
#include <dune_orvo/problem.hh>

#include "support/dgchain.hh"

namespace
{
  typedef Dune::FieldVector<double, 2> Vec;
  const double pi = 3.141592653589793;

  //! the operator's pass chain on the periodic unit square with n x n cells and a constant wind;
  //! also the ODE operator seen by the implicit midpoint kernel
  struct PeriodicChain : OrvoTest::DGChain
  {
    PeriodicChain(int n, const Vec& wind)
        : DGChain(Vec(0.0), Vec(1.0), {n, n}, std::bitset<2>("11"), [wind](const Vec&) { return wind; }), cells(n)
    {
    }

    int cells;
  };

  struct Exact
  {
    Vec v, k;
    double eps;
    double operator()(const Vec& x, double t) const
    {
      return std::exp(-eps * k.two_norm2() * t) * std::sin(k[0] * (x[0] - v[0] * t) + k[1] * (x[1] - v[1] * t));
    }
  };

  // Gauss points and weights on [0, 1], five points (exact to degree 9)
  const double gaussPoint[5] = {0.046910077030668, 0.230765344947158, 0.5, 0.769234655052842, 0.953089922969332};
  const double gaussWeight[5] = {0.118463442528095, 0.239314335249683, 0.284444444444444, 0.239314335249683,
                                 0.118463442528095};

  // the orthonormal P1 basis of a cell in reference coordinates: 1, sqrt(3) (2 xi - 1), sqrt(3) (2 eta - 1)
  double basis(int k, double xi, double eta)
  {
    const double r3 = std::sqrt(3.0);
    return k == 0 ? 1.0 : r3 * (2.0 * (k == 1 ? xi : eta) - 1.0);
  }

  // cells are numbered along the first axis first
  template <class F>
  void forEachPoint(int n, F f)
  {
    const double h = 1.0 / n;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
        for (int a = 0; a < 5; ++a)
          for (int b = 0; b < 5; ++b)
            f(i + n * j, gaussPoint[a], gaussPoint[b], Vec({(i + gaussPoint[a]) * h, (j + gaussPoint[b]) * h}),
              gaussWeight[a] * gaussWeight[b] * h * h);
  }

  std::vector<double> project(int n, const Exact& u, double t)
  {
    std::vector<double> dofs(3 * n * n, 0.0);
    const double volume = 1.0 / (n * n);
    forEachPoint(n,
                 [&](int e, double xi, double eta, const Vec& x, double w)
                 {
                   for (int k = 0; k < 3; ++k)
                     dofs[3 * e + k] += w / volume * u(x, t) * basis(k, xi, eta);
                 });
    return dofs;
  }

  double l2Error(int n, const std::vector<double>& dofs, const Exact& u, double t)
  {
    double sum = 0.0;
    forEachPoint(n,
                 [&](int e, double xi, double eta, const Vec& x, double w)
                 {
                   double uh = 0.0;
                   for (int k = 0; k < 3; ++k)
                     uh += dofs[3 * e + k] * basis(k, xi, eta);
                   sum += w * (uh - u(x, t)) * (uh - u(x, t));
                 });
    return std::sqrt(sum);
  }

  //! classical Runge-Kutta of order 4 on the semi-discrete system, steps of at most maxStep
  void rungeKutta(PeriodicChain& op, std::vector<double>& u, double T, double maxStep)
  {
    const int steps = int(std::ceil(T / maxStep));
    const double dt = T / steps;
    const std::size_t m = u.size();
    std::vector<double> k1(m), k2(m), k3(m), k4(m), y(m);
    for (int s = 0; s < steps; ++s)
    {
      const double t = s * dt;
      op.setTime(t);
      op(u.data(), k1.data());
      for (std::size_t i = 0; i < m; ++i)
        y[i] = u[i] + 0.5 * dt * k1[i];
      op.setTime(t + 0.5 * dt);
      op(y.data(), k2.data());
      for (std::size_t i = 0; i < m; ++i)
        y[i] = u[i] + 0.5 * dt * k2[i];
      op(y.data(), k3.data());
      for (std::size_t i = 0; i < m; ++i)
        y[i] = u[i] + dt * k3[i];
      op.setTime(t + dt);
      op(y.data(), k4.data());
      for (std::size_t i = 0; i < m; ++i)
        u[i] += dt / 6.0 * (k1[i] + 2.0 * k2[i] + 2.0 * k3[i] + k4[i]);
    }
  }

  void setKeys(double eps)
  {
    Dune::Parameter::clear();
    Dune::Parameter::append("dune_orvo.vulcano.concentration", "1");
    Dune::Parameter::append("dune_orvo.vulcano.radius", "-1"); // no source anywhere
    Dune::Parameter::append("dune_orvo.vulcano.position", "0.5 0.5");
    Dune::Parameter::append("dune_orvo.diffusion", std::to_string(eps));
  }

  struct SpatialCase
  {
    const char* name;
    Exact exact;
  };

  class SpatialConvergence : public ::testing::TestWithParam<SpatialCase>
  {
  protected:
    void TearDown() override { Dune::Parameter::clear(); }
  };

  // the time error of the fourth-order integrator at half the operator's step estimate is far below the
  // spatial error, so the L2 error at T shows the order of the space discretisation (2 for order 1);
  // the coarsest mesh may still be slightly pre-asymptotic
  TEST_P(SpatialConvergence, L2ErrorOfTheSemiDiscreteSolutionIsSecondOrder)
  {
    const SpatialCase& c = GetParam();
    setKeys(c.exact.eps);
    const double T = 0.2;
    double previous = 0.0, order = 0.0;
    for (int n : {8, 16, 32})
    {
      PeriodicChain op(n, c.exact.v);
      std::vector<double> u = project(n, c.exact, 0.0);
      std::vector<double> f(u.size());
      op(u.data(), f.data()); // the passes hold their estimate after one application
      rungeKutta(op, u, T, 0.5 * op.timeStepEstimate());
      const double err = l2Error(n, u, c.exact, T);
      if (previous > 0.0)
      {
        order = std::log2(previous / err);
        EXPECT_GE(order, 1.75) << c.name << " n=" << n << " error " << err;
      }
      previous = err;
    }
    EXPECT_GE(order, 1.9) << c.name << " on the finest pair";
    EXPECT_LT(previous, 5e-3) << c.name;
  }

  INSTANTIATE_TEST_SUITE_P(
      Cases, SpatialConvergence,
      ::testing::Values(SpatialCase{"advection", {Vec({1.0, 0.5}), Vec({2 * pi, 2 * pi}), 0.0}},
                        SpatialCase{"advectionDiffusion", {Vec({1.0, 0.5}), Vec({2 * pi, 2 * pi}), 0.02}},
                        SpatialCase{"diffusionAlongAxis", {Vec(0.0), Vec({2 * pi, 0.0}), 0.05}},
                        SpatialCase{"diffusionDiagonal", {Vec(0.0), Vec({2 * pi, 2 * pi}), 0.05}},
                        SpatialCase{"windAgainstTheMode", {Vec({-0.8, 1.2}), Vec({2 * pi, -2 * pi}), 0.01}}),
      [](const auto& info) { return std::string(info.param.name); });

  // the implicit midpoint kernel on the DG system: against the semi-discrete solution (fourth-order
  // integration at small steps), the error at T falls with the square of the step
  TEST(ImplicitMidpointOnDG, SecondOrderInTime)
  {
    const Exact exact{Vec({1.0, 0.5}), Vec({2 * pi, 2 * pi}), 0.02};
    setKeys(exact.eps);
    const int n = 16;
    const double T = 0.2;
    PeriodicChain op(n, exact.v);
    const std::vector<double> u0 = project(n, exact, 0.0);
    std::vector<double> reference = u0, f(u0.size());
    op(u0.data(), f.data());
    rungeKutta(op, reference, T, 0.25 * op.timeStepEstimate());

    DuneODE::ImplicitSettings settings;
    settings.newtonTolerance = 1e-9;
    settings.linearTolerance = 1e-7;
    settings.linearRelative = true;
    settings.gmresCycles = 60; // restarts of 15 stagnate on the largest step
    double previous = 0.0;
    for (int steps : {4, 8, 16, 32})
    {
      Dune::Fem::TimeProviderBase tp(0.0, 1.0, 1);
      DuneODE::ImplicitMidpoint<PeriodicChain> solver(op, tp, settings);
      const double dt = T / steps;
      tp.init(dt);
      std::vector<double> u = u0;
      for (int k = 0; k < steps; ++k)
      {
        solver.solve(u.data());
        ASSERT_TRUE(solver.converged()) << "steps " << steps << " step " << k;
        tp.provideTimeStepUpperBound(dt);
        tp.next(dt);
      }
      // L2 norm of the difference: the basis is orthonormal on each cell
      double sum = 0.0;
      for (std::size_t i = 0; i < u.size(); ++i)
        sum += (u[i] - reference[i]) * (u[i] - reference[i]);
      const double err = std::sqrt(sum / (n * n));
      if (previous > 0.0)
      {
        EXPECT_NEAR(std::log2(previous / err), 2.0, 0.1) << "steps " << steps << " error " << err;
      }
      previous = err;
    }
    Dune::Parameter::clear();
  }

} // namespace
