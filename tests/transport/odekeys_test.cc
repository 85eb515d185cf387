// Keys of the time provider and the ODE solver: defaults, order and rejected values.
#include <string>

#include <gtest/gtest.h>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/solver/odesolver.hh>
#include <dune/fem/solver/timeprovider.hh>

namespace
{
  // An empty type is enough as the grid argument, so the provider's constructors, time() and
  // factor() must compile without using a grid member.
  struct NoGrid
  {
  };

  // The parameter table is reached through static calls and shared by the whole process.
  // Constructors also store defaults in it, so it is emptied on both sides of a test to keep keys
  // from leaking into the next one.
  class OdeKeys : public ::testing::Test
  {
  protected:
    void SetUp() override { Dune::Parameter::clear(); }
    void TearDown() override { Dune::Parameter::clear(); }
  };

  TEST_F(OdeKeys, TimeProviderDefaultsAndStartTimeForms)
  {
    const NoGrid grid;
    Dune::Parameter::append("fem.timeprovider.starttime", "0.5");
    const Dune::Fem::GridTimeProvider<NoGrid> fromTable(grid);
    EXPECT_EQ(fromTable.time(), 0.5);
    EXPECT_EQ(fromTable.factor(), 1.0);
    // This key was never appended. The lookup gives no default of its own, so it succeeds only
    // because constructing the provider stored one.
    EXPECT_EQ(Dune::Parameter::getValue<std::string>("fem.timeprovider.updatestep"), "1");

    // Without this, the start time from the first half would still be in the table and the last
    // check would fail.
    Dune::Parameter::clear();
    Dune::Parameter::append("fem.timeprovider.factor", "0.25");
    const Dune::Fem::GridTimeProvider<NoGrid> given(2.0, grid);
    EXPECT_EQ(given.time(), 2.0);
    EXPECT_EQ(given.factor(), 0.25);
    // A start time passed as an argument bypasses the key completely: it is not read, and no
    // default is entered for it.
    EXPECT_FALSE(Dune::Parameter::exists("fem.timeprovider.starttime"));
  }

  TEST_F(OdeKeys, NonPositiveFactorsAreRejected)
  {
    const NoGrid grid;
    // Each row spoils one key. The provider must refuse the first three rows; the cflincrease rows
    // pass it and must be refused by ODEParameters.
    const char* const cases[][2] = {
        {"fem.timeprovider.factor", "0"}, {"fem.timeprovider.factor", "-1"}, {"fem.timeprovider.updatestep", "0"},
        {"fem.ode.cflincrease", "0"},     {"fem.ode.cflincrease", "-0.5"},
    };
    for (const auto& c : cases)
    {
      // A bad factor left over from an earlier row would throw first and hide whether the current
      // key is checked.
      Dune::Parameter::clear();
      Dune::Parameter::append(c[0], c[1]);
      EXPECT_THROW(
          {
            Dune::Fem::GridTimeProvider<NoGrid> tp(0.0, grid);
            DuneODE::ODEParameters parameters;
          },
          Dune::ParameterInvalid)
          << c[0] << ": " << c[1];
    }
  }

  // the provider reads its keys in the order starttime, factor, updatestep: the first bad one is reported
  TEST_F(OdeKeys, FirstBadTimeProviderKeyIsReported)
  {
    const NoGrid grid;
    const struct
    {
      bool withStartTime;
      const char* reported;
    } cases[] = {{true, "fem.timeprovider.starttime"}, {false, "fem.timeprovider.factor"}};
    for (const auto& c : cases)
    {
      Dune::Parameter::clear();
      // All three keys are bad in both cases, so only the constructor decides which is reported.
      // With an explicit start time "soon" is never parsed, and the factor 0 is the first to fail.
      Dune::Parameter::append("fem.timeprovider.starttime", "soon");
      Dune::Parameter::append("fem.timeprovider.factor", "0");
      Dune::Parameter::append("fem.timeprovider.updatestep", "0");
      try
      {
        if (c.withStartTime)
          Dune::Fem::GridTimeProvider<NoGrid> tp(grid);
        else
          Dune::Fem::GridTimeProvider<NoGrid> tp(0.0, grid);
        ADD_FAILURE() << "no exception";
      }
      catch (const Dune::ParameterInvalid& e)
      {
        EXPECT_NE(std::string(e.what()).find(std::string("Parameter '") + c.reported + "' invalid."), std::string::npos)
            << e.what();
      }
    }
  }

  TEST_F(OdeKeys, OdeParameterDefaults)
  {
    const DuneODE::ODEParameters parameters;
    EXPECT_EQ(parameters.min_it, 14);
    EXPECT_EQ(parameters.max_it, 16);
    // Exact comparison works here: the literal 1.1 and the text "1.1" convert to the same double.
    EXPECT_EQ(parameters.sigma, 1.1);
  }

  // u' = -u on one unknown, seen through the raw-array interface
  struct Value
  {
    double x = 1.0;
    double* leakPointer() { return &x; }
  };
  struct Decay : Dune::Fem::PARDGSpaceOperatorInterface<Value>
  {
    int size() const override { return 1; }
    // Evaluates the operator once and discards the result, so this call shows up in the count that
    // SolverLifecycle checks.
    void initializeTimeStepSize(const Value& u) const override
    {
      double f;
      (*this)(&u.x, &f);
    }
    void operator()(const double* u, double* f) const override
    {
      ++calls;
      f[0] = -u[0];
    }
    double timeStepEstimate() const override { return 0.125; }
    mutable int calls = 0;
  };

  // what the solver enters for absent keys, and when: the constructor reads the first six, initialize the rest
  TEST_F(OdeKeys, SolverDefaultsAreStoredAsText)
  {
    struct KeyCase
    {
      const char* key;
      const char* text;
      bool byConstructor;
    };
    // The texts pin the number formatting too: 1e-8 has to be stored as "1e-08".
    const KeyCase cases[] = {
        {"fem.ode.miniterations", "14", true},
        {"fem.ode.maxiterations", "16", true},
        {"fem.ode.cflincrease", "1.1", true},
        {"fem.ode.verbose", "none", true},
        {"fem.ode.cflStart", "1", true},
        {"fem.ode.linearsolver", "gmres", false},
        {"fem.ode.gmrescycles", "15", false},
        {"fem.ode.solver.tolerance", "1e-08", false},
        {"fem.ode.solver.errormeasure", "absolute", false},
        {"fem.ode.solver.iterations", "1000", false},
        {"fem.ode.tolerance", "1e-06", false},
        {"fem.ode.iterations", "1000", false},
    };
    Decay op;
    Dune::Fem::TimeProviderBase tp(0.0, 1.0, 1);
    Value u;
    DuneODE::ImplicitOdeSolver<Value> ode(op, tp, 2);
    for (const KeyCase& c : cases)
      EXPECT_EQ(Dune::Parameter::exists(c.key), c.byConstructor) << c.key;
    ode.initialize(u);
    for (const KeyCase& c : cases)
      EXPECT_EQ(Dune::Parameter::getValue<std::string>(c.key), c.text) << c.key;
    // Compared as a number, not as text: the bound lies just below the largest finite double,
    // about 1.7977e308.
    EXPECT_GT(Dune::Parameter::getValue<double>("fem.ode.cflMax"), 1.79e308);
  }

  TEST_F(OdeKeys, SolverLifecycle)
  {
    Decay op;
    Dune::Fem::TimeProviderBase tp(0.0, 1.0, 1);
    Value u;
    {
      DuneODE::ImplicitOdeSolver<Value> ode(op, tp, 2);
      try
      {
        // The refused call must also leave u at 1.0, because the midpoint check below starts from
        // that value.
        ode.solve(u);
        ADD_FAILURE() << "solve before initialize";
      }
      catch (const Dune::InvalidStateException& e)
      {
        EXPECT_NE(std::string(e.what()).find("ImplicitOdeSolver wasn't initialized before first call!"),
                  std::string::npos);
      }
      ode.initialize(u);
      EXPECT_EQ(op.calls, 1);
      ode.initialize(u); // only once
      EXPECT_EQ(op.calls, 1);
      // Comes after ode.initialize, which supplies the operator's estimate that becomes the first
      // step.
      tp.init();
      EXPECT_EQ(tp.deltaT(), 0.125); // the operator's estimate, without the cfl factor
      ode.solve(u);
      EXPECT_TRUE(ode.converged());
      // With u = 1 and a step of 0.125 the midpoint rule gives 0.9375 / 1.0625, about 0.88235. The
      // exact solution exp(-0.125) is about 0.88250, so the tolerance tells the two apart.
      EXPECT_NEAR(u.x, (1.0 - 0.0625) / (1.0 + 0.0625), 1e-12); // one midpoint step
    }
    EXPECT_THROW(DuneODE::ImplicitOdeSolver<Value>(op, tp, 3), Dune::NotImplemented);
    // a restart length below 1 is refused before any work vector is sized from it
    for (const char* cycles : {"0", "-1", "-7"})
    {
      // Drops the previous restart length and the defaults stored by earlier solvers.
      Dune::Parameter::clear();
      Dune::Parameter::append("fem.ode.gmrescycles", cycles);
      DuneODE::ImplicitOdeSolver<Value> ode(op, tp, 2);
      EXPECT_THROW(ode.initialize(u), Dune::InvalidStateException) << cycles;
    }
    Dune::Parameter::clear();
    Dune::Parameter::append("fem.ode.linearsolver", "cg");
    // Construction succeeds because the linear solver's key is read only by initialize; the
    // unsupported order 3 above already fails in the constructor.
    DuneODE::ImplicitOdeSolver<Value> cg(op, tp, 2);
    EXPECT_THROW(cg.initialize(u), Dune::NotImplemented);
  }

} // namespace
