// Keys of the time provider and the ODE solver: defaults, order and rejected values.
#include <string>

#include <gtest/gtest.h>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/solver/odesolver.hh>
#include <dune/fem/solver/timeprovider.hh>

namespace
{
  struct NoGrid {};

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
    EXPECT_EQ(Dune::Parameter::getValue<std::string>("fem.timeprovider.updatestep"), "1");

    Dune::Parameter::clear();
    Dune::Parameter::append("fem.timeprovider.factor", "0.25");
    const Dune::Fem::GridTimeProvider<NoGrid> given(2.0, grid);
    EXPECT_EQ(given.time(), 2.0);
    EXPECT_EQ(given.factor(), 0.25);
    EXPECT_FALSE(Dune::Parameter::exists("fem.timeprovider.starttime"));
  }

  TEST_F(OdeKeys, NonPositiveFactorsAreRejected)
  {
    const NoGrid grid;
    const char* const cases[][2] = {
      { "fem.timeprovider.factor", "0" },  { "fem.timeprovider.factor", "-1" },
      { "fem.timeprovider.updatestep", "0" }, { "fem.ode.cflincrease", "0" }, { "fem.ode.cflincrease", "-0.5" },
    };
    for(const auto& c : cases)
    {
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

  TEST_F(OdeKeys, OdeParameterDefaults)
  {
    const DuneODE::ODEParameters parameters;
    EXPECT_EQ(parameters.min_it, 14);
    EXPECT_EQ(parameters.max_it, 16);
    EXPECT_EQ(parameters.sigma, 1.1);
  }

} // namespace
