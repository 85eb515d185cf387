// Implicit midpoint kernel and time provider on small linear ODEs with known solutions.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <dune/fem/solver/ode/implicitmidpoint.hh>
#include <dune/fem/solver/ode/timeproviderbase.hh>

namespace
{
  // u' = A u + s(t) on two unknowns: A = [[-a, w], [-w, -a]], s = (c cos t, 0)
  struct LinearOde
  {
    double a, w, c;
    double time = 0.0;
    double estimate = 1.0;
    int size() const { return 2; }
    void setTime(double t) { time = t; }
    double timeStepEstimate() const { return estimate; }
    void operator()(const double* u, double* f) const
    {
      f[0] = -a * u[0] + w * u[1] + c * std::cos(time);
      f[1] = -w * u[0] - a * u[1];
    }
  };

  DuneODE::ImplicitSettings tightSettings()
  {
    DuneODE::ImplicitSettings s;
    s.newtonTolerance = 1e-13;
    s.linearTolerance = 1e-14;
    s.gmresCycles = 4;
    return s;
  }

  // integrates to T with n equal steps, returns the final state
  std::vector<double> integrate(LinearOde ode, std::vector<double> u, double T, int n)
  {
    Dune::Fem::TimeProviderBase tp(0.0, 1.0, 1);
    DuneODE::ImplicitMidpoint<LinearOde> solver(ode, tp, tightSettings());
    const double dt = T / n;
    tp.init(dt);
    for (int k = 0; k < n; ++k)
    {
      solver.solve(u.data());
      EXPECT_TRUE(solver.converged());
      tp.provideTimeStepUpperBound(dt);
      tp.next(dt);
    }
    EXPECT_NEAR(tp.time(), T, 1e-12);
    return u;
  }

  struct ConvergenceCase
  {
    const char* name;
    LinearOde ode;
    std::vector<double> u0;
    std::vector<double> (*exact)(double t);
  };

  // damped rotation: u = e^{-t} (cos 2t, -sin 2t)
  std::vector<double> rotation(double t)
  {
    return {std::exp(-t) * std::cos(2 * t), -std::exp(-t) * std::sin(2 * t)};
  }
  // forced decay: u0' = -u0 + cos t, u0(0) = 0  =>  u0 = (cos t + sin t - e^{-t}) / 2
  std::vector<double> forced(double t)
  {
    return {0.5 * (std::cos(t) + std::sin(t) - std::exp(-t)), 0.0};
  }

  class OdeConvergence : public ::testing::TestWithParam<ConvergenceCase>
  {
  };

  TEST_P(OdeConvergence, SecondOrderAgainstExactSolution)
  {
    const ConvergenceCase& c = GetParam();
    const double T = 1.0;
    const std::vector<double> exact = c.exact(T);
    double previous = 0.0;
    for (int n : {10, 20, 40, 80})
    {
      const std::vector<double> u = integrate(c.ode, c.u0, T, n);
      const double err = std::hypot(u[0] - exact[0], u[1] - exact[1]);
      if (previous > 0.0)
      {
        const double rate = std::log2(previous / err);
        EXPECT_NEAR(rate, 2.0, 0.1) << c.name << " n=" << n;
      }
      previous = err;
    }
    EXPECT_LT(previous, 1e-3);
  }

  INSTANTIATE_TEST_SUITE_P(Cases, OdeConvergence,
                           ::testing::Values(ConvergenceCase{"rotation", {1.0, 2.0, 0.0}, {1.0, 0.0}, rotation},
                                             ConvergenceCase{"forced", {1.0, 0.0, 1.0}, {0.0, 0.0}, forced}),
                           [](const auto& info) { return std::string(info.param.name); });

  TEST(ImplicitMidpoint, FailedStepKeepsStateHalvesCflAndInvalidates)
  {
    LinearOde ode{1.0, 2.0, 0.0};
    Dune::Fem::TimeProviderBase tp(0.0, 1.0, 1);
    DuneODE::ImplicitSettings s = tightSettings();
    s.linearIterations = 1; // GMRES cannot finish
    DuneODE::ImplicitMidpoint<LinearOde> solver(ode, tp, s);
    tp.init(0.1);
    std::vector<double> u{1.0, 0.5};
    solver.solve(u.data());
    EXPECT_FALSE(solver.converged());
    EXPECT_EQ(u[0], 1.0);
    EXPECT_EQ(u[1], 0.5);
    EXPECT_EQ(solver.cfl(), 0.5);
    EXPECT_FALSE(tp.timeStepValid());
    // the rejected step is not counted and the retry is sized from cfl * dt
    tp.next();
    EXPECT_EQ(tp.time(), 0.0);
    EXPECT_DOUBLE_EQ(tp.deltaT(), 0.05);
  }

  TEST(ImplicitMidpoint, CflGrowsOnlyWhenTheStepIsNotBounded)
  {
    LinearOde ode{1.0, 0.0, 0.0};
    ode.estimate = 0.2;
    Dune::Fem::TimeProviderBase tp(0.0, 1.0, 1);
    DuneODE::ImplicitMidpoint<LinearOde> solver(ode, tp, tightSettings());
    std::vector<double> u{1.0, 0.0};

    tp.provideTimeStepUpperBound(0.05);
    tp.init(0.2);
    ASSERT_TRUE(tp.timeStepBounded());
    solver.solve(u.data());
    EXPECT_EQ(solver.cfl(), 1.0);

    tp.next(0.2);
    ASSERT_FALSE(tp.timeStepBounded());
    solver.solve(u.data());
    EXPECT_DOUBLE_EQ(solver.cfl(), 1.1);
    // the next estimate is cfl times the operator's estimate
    tp.next();
    EXPECT_DOUBLE_EQ(tp.deltaT(), 1.1 * 0.2);
  }

  TEST(ImplicitMidpoint, StageTimeIsTheMidpoint)
  {
    LinearOde ode{1.0, 0.0, 1.0};
    Dune::Fem::TimeProviderBase tp(0.3, 1.0, 1);
    DuneODE::ImplicitMidpoint<LinearOde> solver(ode, tp, tightSettings());
    tp.init(0.2);
    std::vector<double> u{0.0, 0.0};
    solver.solve(u.data());
    EXPECT_DOUBLE_EQ(ode.time, 0.4);
    // one step of the midpoint rule from 0: u1 = dt cos(0.4) / (1 + dt/2)
    EXPECT_NEAR(u[0], 0.2 * std::cos(0.4) / 1.1, 1e-12);
  }

  struct ProviderCase
  {
    double factor;
    int updateStep;
    double estimates[3];
    double bound;
    double expected[3];
  };

  TEST(TimeProviderBase, StepIsFactorTimesEstimateWithinBoundAndUpdatedEveryUpdateStep)
  {
    const ProviderCase cases[] = {
        {1.0, 1, {0.1, 0.2, 0.05}, 1.0, {0.1, 0.2, 0.05}},
        {0.5, 1, {0.1, 0.2, 0.05}, 1.0, {0.05, 0.1, 0.025}},
        {1.0, 1, {0.1, 0.2, 0.05}, 0.08, {0.08, 0.08, 0.05}},
        {1.0, 2, {0.1, 0.2, 0.05}, 1.0, {0.1, 0.1, 0.05}},
    };
    for (const ProviderCase& c : cases)
    {
      Dune::Fem::TimeProviderBase tp(1.0, c.factor, c.updateStep);
      double time = 1.0;
      for (int k = 0; k < 3; ++k)
      {
        tp.provideTimeStepEstimate(c.estimates[k]);
        tp.provideTimeStepEstimate(2.0 * c.estimates[k]); // the smaller estimate wins
        tp.provideTimeStepUpperBound(c.bound);
        if (k == 0)
          tp.init();
        else
        {
          time += tp.deltaT();
          tp.next();
        }
        EXPECT_DOUBLE_EQ(tp.deltaT(), c.expected[k]) << "factor " << c.factor << " step " << k;
        EXPECT_DOUBLE_EQ(tp.time(), time);
        EXPECT_EQ(tp.timeStep(), k);
      }
    }
  }

} // namespace

namespace
{
  // one step of u' = -u (dt 0.1) under the stop rules: GMRES needs one iteration per solve (the system is
  // a multiple of the identity), Newton two (the second update is below the absolute tolerance)
  struct StopCase
  {
    const char* name;
    double u0;
    int linearIterations; // fem.ode.solver.iterations
    int newtonIterations; // fem.ode.iterations
    bool relative;        // fem.ode.solver.errormeasure
    double linearTolerance;
    bool converged;
    int newton; // Newton iterations of the step
    int linear; // GMRES iterations of the step
  };

  class OdeStopRules : public ::testing::TestWithParam<StopCase>
  {
  };

  TEST_P(OdeStopRules, IterationCountsAndOutcome)
  {
    const StopCase& c = GetParam();
    LinearOde ode{1.0, 0.0, 0.0};
    Dune::Fem::TimeProviderBase tp(0.0, 1.0, 1);
    DuneODE::ImplicitSettings s;
    s.linearIterations = c.linearIterations;
    s.newtonIterations = c.newtonIterations;
    s.linearRelative = c.relative;
    s.linearTolerance = c.linearTolerance;
    DuneODE::ImplicitMidpoint<LinearOde> solver(ode, tp, s);
    tp.init(0.1);
    std::vector<double> u{c.u0, 0.0};
    solver.solve(u.data());
    EXPECT_EQ(solver.converged(), c.converged);
    EXPECT_EQ(solver.counters().newtonIterations, c.newton);
    EXPECT_EQ(solver.lastLinearIterations(), c.linear);
    // midpoint rule: u1 = u0 (1 - dt/2) / (1 + dt/2); a failed step keeps u0
    EXPECT_NEAR(u[0], c.converged ? c.u0 * 0.95 / 1.05 : c.u0, 1e-9 * std::abs(c.u0));
    EXPECT_EQ(u[1], 0.0);
  }

  INSTANTIATE_TEST_SUITE_P(
      Cases, OdeStopRules,
      ::testing::Values(StopCase{"defaults", 1.0, 1000, 1000, false, 1e-8, true, 2, 1},
                        // a count that reaches the maximum fails, even when the tolerance was met
                        StopCase{"newtonReachesMaximum", 1.0, 1000, 2, false, 1e-8, false, 2, 1},
                        StopCase{"newtonBelowMaximum", 1.0, 1000, 3, false, 1e-8, true, 2, 1},
                        StopCase{"gmresReachesMaximum", 1.0, 1, 1000, false, 1e-8, false, 0, 1},
                        StopCase{"gmresBelowMaximum", 1.0, 2, 1000, false, 1e-8, true, 2, 1},
                        // the Newton tolerance is absolute: a small state stops after one update
                        StopCase{"absoluteNewtonTolerance", 1e-4, 1000, 2, false, 1e-8, true, 1, 1},
                        // a zero right-hand side is solved exactly by y = 0, whatever the tolerance
                        StopCase{"zeroStateRelative", 0.0, 1000, 1000, true, 1e-8, true, 1, 0},
                        StopCase{"zeroStateZeroTolerance", 0.0, 1000, 1000, false, 0.0, true, 1, 0}),
      [](const auto& info) { return std::string(info.param.name); });

} // namespace
