// The two DG passes on small grids: a hand computation, conservation, symmetry and the estimate.
#include <bitset>
#include <cfloat>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/grid/spgrid.hh>

#include <dune_orvo/dgoperator.hh>
#include <dune_orvo/model.hh>
#include <dune_orvo/problem.hh>

#include "support/dgchain.hh"
#include "support/process.hh"

namespace
{
  typedef Dune::FieldVector<double, 2> Vec;

  //! the operator's pass chain on a grid with a wind given as a function
  typedef OrvoTest::DGChain Chain;

  class DGPass : public ::testing::Test
  {
  protected:
    void SetUp() override { setKeys("0.01", "5 5", "0.1", "1"); }
    void TearDown() override { Dune::Parameter::clear(); }
    static void setKeys(const char* diffusion, const char* position, const char* radius, const char* concentration)
    {
      Dune::Parameter::clear();
      Dune::Parameter::append("dune_orvo.vulcano.concentration", concentration);
      Dune::Parameter::append("dune_orvo.vulcano.radius", radius);
      Dune::Parameter::append("dune_orvo.vulcano.position", position);
      Dune::Parameter::append("dune_orvo.diffusion", diffusion);
    }
  };

  // u = 1 in the left column, 3 in the right one, wind (1, 0), eps = 0.01, P = 1.5, h = 0.5, no source at t = 0:
  // the face between the columns carries 1 * 0.5 (upwind) - 0.04 (mean of sigma = -8) - 0.03 (penalty) = 0.43,
  // the right boundary lets 3 * 0.5 = 1.5 out, the other faces carry nothing.
  TEST_F(DGPass, HandComputationOnTwoByTwoCells)
  {
    Chain chain({0, 0}, {1, 1}, {2, 2}, {}, [](const Vec&) { return Vec({1.0, 0.0}); });
    EXPECT_EQ(chain.transportPass.timeStepEstimate(), DBL_MAX * (1.0 / 3.0));
    EXPECT_EQ(chain.transportPass.timeStepEstimate(), 5.992310449541052e307);

    std::vector<double> u(12, 0.0);
    u[0] = u[6] = 1.0; // elements 0 and 2: left column
    u[3] = u[9] = 3.0;
    const std::vector<double> f = chain.apply(u, 0.0);

    // sigma: x-component (a - b) / (2h) (phi0 +- sqrt(3) phi1), y-component 0
    const double* sigma = chain.gradientPass.dofs();
    const double r3 = std::sqrt(3.0);
    const double expectedSigma[2][6] = {{-2.0, 0.0, -2.0 * r3, 0.0, 0.0, 0.0}, {-2.0, 0.0, 2.0 * r3, 0.0, 0.0, 0.0}};
    for (int e = 0; e < 4; ++e)
      for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(sigma[6 * e + k], expectedSigma[e % 2][k], 1e-13) << "element " << e << " dof " << k;

    const double expectedMean[4] = {-0.43 / 0.25, (0.43 - 1.5) / 0.25, -0.43 / 0.25, (0.43 - 1.5) / 0.25};
    for (int e = 0; e < 4; ++e)
      EXPECT_NEAR(f[3 * e], expectedMean[e], 1e-13) << "element " << e;
    // x-slopes: |E| mean(u v_1 + eps sigma_1) * 4 sqrt(3) from the volume (1 - 0.02 left, 3 - 0.02 right),
    // minus each face flux times phi_1 = +-sqrt(3) on that face, over |E|; the y-slopes vanish
    const double expectedSlope[2] = {(0.98 - 0.43) * r3 / 0.25, (2.98 - 0.43 - 1.5) * r3 / 0.25};
    for (int e = 0; e < 4; ++e)
    {
      EXPECT_NEAR(f[3 * e + 1], expectedSlope[e % 2], 1e-13) << "element " << e;
      EXPECT_NEAR(f[3 * e + 2], 0.0, 1e-13) << "element " << e;
    }

    // gradient pass: h^2 / (24 d) on interior faces; transport pass: |E| / |vn| on the face between the columns
    EXPECT_NEAR(chain.gradientPass.dtEstimate(), 0.25 / 0.08 / 3.0, 1e-15);
    EXPECT_NEAR(chain.transportPass.dtEstimate(), 0.5 / 3.0, 1e-15);
    EXPECT_EQ(chain.transportPass.timeStepEstimate(), chain.transportPass.dtEstimate());

    // the same u at the same time gives the same result, and the estimate does not depend on u or t
    const double estimate = chain.transportPass.timeStepEstimate();
    std::vector<double> other(12, 0.25);
    chain.apply(other, 0.3);
    EXPECT_EQ(chain.transportPass.timeStepEstimate(), estimate);
    EXPECT_EQ(chain.apply(u, 0.0), f);
  }

  TEST_F(DGPass, ConstantStateHasNoGradientAndOnlyTheSource)
  {
    setKeys("0.02", "0.5 0.5", "0.3", "2");
    Chain chain({0, 0}, {1, 1}, {4, 4}, {}, [](const Vec&) { return Vec(0.0); });
    std::vector<double> u(3 * 16, 0.0);
    for (int e = 0; e < 16; ++e)
      u[3 * e] = 1.5;
    const double t = 0.1;
    const std::vector<double> f = chain.apply(u, t);
    const double* sigma = chain.gradientPass.dofs();
    for (int k = 0; k < 6 * 16; ++k)
      EXPECT_NEAR(sigma[k], 0.0, 1e-13);
    // projection of S: the four central cells hold the disc's quadrature points
    const double S = 2.0 * std::exp(-12.5 * t * t) * (1.0 - std::exp(-100.0 * t));
    double total = 0.0;
    for (int e = 0; e < 16; ++e)
      total += f[3 * e] * chain.volume();
    EXPECT_NEAR(total, S * 16 * 0.0625 * 0.25, 1e-12); // each of the 16 volume points inside carries w|E| = |E|/4
  }

  struct ConservationCase
  {
    const char* name;
    std::bitset<2> periodic;
    Vec wind;
  };

  class DGConservation : public DGPass, public ::testing::WithParamInterface<ConservationCase>
  {
  };

  // with a wind parallel to the boundary (or periodic axes) nothing leaves: the mean change is the source alone
  TEST_P(DGConservation, FacesExchangeButDoNotCreateMass)
  {
    const ConservationCase& c = GetParam();
    setKeys("0.05", "0.3 0.6", "0.2", "1");
    const Vec wind = c.wind;
    Chain chain({0, 0}, {1, 1}, {5, 3}, c.periodic,
                [wind](const Vec& x) {
                  return Vec({wind[0] * (1 + 0.0 * x[0]), wind[1]});
                });
    std::vector<double> u(3 * 15);
    for (std::size_t k = 0; k < u.size(); ++k)
      u[k] = std::sin(1.0 + 0.7 * k);
    const double t = 0.2;
    const std::vector<double> f = chain.apply(u, t);
    const std::vector<double> zero(u.size(), 0.0);
    const std::vector<double> source = chain.apply(zero, t);
    double change = 0.0, emitted = 0.0;
    for (int e = 0; e < 15; ++e)
    {
      change += f[3 * e] * chain.volume();
      emitted += source[3 * e] * chain.volume();
    }
    EXPECT_GT(emitted, 0.0);
    EXPECT_NEAR(change, emitted, 1e-12) << c.name;
  }

  INSTANTIATE_TEST_SUITE_P(Cases, DGConservation,
                           ::testing::Values(ConservationCase{"calm", {}, Vec(0.0)},
                                             ConservationCase{"periodicX", std::bitset<2>("01"), Vec({1.0, 0.0})},
                                             ConservationCase{"periodicBoth", std::bitset<2>("11"), Vec({-0.7, 1.3})}),
                           [](const auto& info) { return std::string(info.param.name); });

  // one cell along a periodic axis: its face is its own neighbour and counts once, so a constant state
  // in a wind along that axis stays constant
  TEST_F(DGPass, SingleCellPeriodicAxisCountsTheFaceOnce)
  {
    Chain chain({0, 0}, {1, 1}, {1, 3}, std::bitset<2>("01"), [](const Vec&) { return Vec({2.0, 0.0}); });
    std::vector<double> u(9, 0.0);
    u[0] = u[3] = u[6] = 1.0;
    const std::vector<double> f = chain.apply(u, 0.0);
    for (double value : f)
      EXPECT_NEAR(value, 0.0, 1e-13);
    // the face's speed |v . n| = 2 h_y enters the estimate once: |E| / (2 h_y) / 3
    EXPECT_NEAR(chain.transportPass.dtEstimate(), (1.0 / 3.0) / (2.0 / 3.0) / 3.0, 1e-15);
  }

  // the constructor that reads the wind field file builds the operator that the wind itself gives
  TEST_F(DGPass, WindFromTheFileGivesTheSameOperatorAsTheWindItself)
  {
    const auto wind = [](const Vec& x) { return Vec({std::sin(3.0 * x[1]), 0.5 - x[0] * x[0]}); };
    setKeys("0.02", "0.4 0.6", "0.2", "1");
    Chain chain({0, 0}, {1, 1}, {6, 5}, {}, wind);
    OrvoTest::TempDir dir("orvo-dgwind");
    Dune::Fem::SerialOutputMap<Chain::Operator::VelocityType>(chain.op.velocity(), chain.grid.localIdSet())
        .write(dir.path(), "wind");
    Dune::Parameter::append("plumerun.windbuild.vector.path", dir.path());
    Dune::Parameter::append("plumerun.windbuild.vector.file", "wind");
    Chain::Operator fromFile(chain.grid, chain.flux);

    std::vector<double> u(3 * 30), expected(u.size()), f(u.size());
    for (std::size_t k = 0; k < u.size(); ++k)
      u[k] = std::cos(0.3 * k);
    chain.op.setTime(0.1);
    chain.op(u.data(), expected.data());
    fromFile.setTime(0.1);
    fromFile(u.data(), f.data());
    EXPECT_EQ(f, expected);
    EXPECT_EQ(fromFile.timeStepEstimate(), chain.op.timeStepEstimate());
  }

  // pure diffusion of a state symmetric about x = 1/2 stays symmetric
  TEST_F(DGPass, DiffusionKeepsMirrorSymmetry)
  {
    setKeys("0.1", "5 5", "0.1", "1");
    const int n = 6;
    Chain chain({0, 0}, {1, 1}, {n, n}, {}, [](const Vec&) { return Vec(0.0); });
    std::vector<double> u(3 * n * n);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
      {
        const int e = i + n * j, m = (n - 1 - i) + n * j;
        const double mean = 1.0 + std::abs(i - 2.5) * 0.3 + 0.1 * j;
        u[3 * e] = u[3 * m] = mean;
        u[3 * e + 1] = 0.2 * (i - 2.5); // slope in x flips sign under the mirror
        u[3 * m + 1] = -u[3 * e + 1];
        u[3 * e + 2] = u[3 * m + 2] = 0.05 * j;
      }
    const std::vector<double> f = chain.apply(u, 0.0);
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
      {
        const int e = i + n * j, m = (n - 1 - i) + n * j;
        EXPECT_NEAR(f[3 * e], f[3 * m], 1e-12);
        EXPECT_NEAR(f[3 * e + 1], -f[3 * m + 1], 1e-12);
        EXPECT_NEAR(f[3 * e + 2], f[3 * m + 2], 1e-12);
      }
  }

} // namespace
