// The DG passes' lane loops (baseline and AVX2) against the element loop: the same bits on random states
// and winds, on bounded, periodic and one-cell periodic grids of odd sizes and refined levels.
#include <bitset>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/fem/io/parameter.hh>

#include "support/dgchain.hh"

namespace
{
  typedef OrvoTest::DGVec Vec;

  // The suite below fills this aggregate by position, so its field order matters: corners of the
  // domain, cells per axis before refinement, periodic axes, refinement.
  struct GridCase
  {
    const char* name;
    Vec lower, upper;
    std::array<int, 2> cells;
    std::bitset<2> periodic; // bit 0: x, bit 1: y
    int refine;
    // GoogleTest finds this overload by argument lookup and shows the case's name instead of its
    // raw bytes.
    friend void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }
  };

  //! index of the first value whose bits differ, or -1
  long firstDifference(const double* a, const double* b, std::size_t n)
  {
    // Comparing bytes is stricter than ==: 0.0 and -0.0 count as different, while two NaNs with
    // the same bits count as equal.
    for (std::size_t i = 0; i < n; ++i)
      if (std::memcmp(a + i, b + i, sizeof(double)) != 0)
        return long(i);
    return -1;
  }

  class DGLanes : public ::testing::TestWithParam<GridCase>
  {
  protected:
    void TearDown() override { Dune::Parameter::clear(); }
  };

  TEST_P(DGLanes, EveryLoopGivesTheElementLoopsBits)
  {
    const GridCase& c = GetParam();
    // Seeding from the name gives each grid its own data and repeats it on the next run, so a
    // failure can be reproduced.
    std::mt19937 random(std::hash<std::string>()(c.name));
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    const Vec size = c.upper - c.lower;
    // a vent inside the domain that covers a few cells, so that the source acts
    const Vec vent({c.lower[0] + 0.4 * size[0], c.lower[1] + 0.6 * size[1]});
    Dune::Parameter::clear();
    Dune::Parameter::append("dune_orvo.vulcano.concentration", "2");
    // The shorter side sets the radius. For periodicYRectangles the domain is 1.8 by 0.7, which
    // gives radius 0.21 around the vent (0.22, 0.62).
    Dune::Parameter::append("dune_orvo.vulcano.radius", std::to_string(0.3 * std::min(size[0], size[1])));
    Dune::Parameter::append("dune_orvo.vulcano.position", std::to_string(vent[0]) + " " + std::to_string(vent[1]));
    Dune::Parameter::append("dune_orvo.diffusion", "0.013");
    // a smooth random wind that changes sign, so that upwind, inflow and outflow all occur
    double a[6];
    for (double& value : a)
      value = uniform(random);
    OrvoTest::DGChain chain(
        c.lower, c.upper, c.cells, c.periodic,
        [a](const Vec& x) {
          // The first component depends on y alone and the second on x alone, so the wind is free
          // of divergence.
          return Vec({a[0] + a[1] * std::sin(3.0 * x[1] + a[2]), a[3] + a[4] * std::cos(2.0 * x[0] + a[5])});
        },
        c.refine);

    const int n = chain.grid.size(0);
    std::vector<double> u(3 * std::size_t(n));
    for (double& value : u)
      value = uniform(random);
    // At t = 0 the source pulse is zero and only the fluxes act; at 0.05 it is close to its peak.
    for (const double time : {0.0, 0.05})
    {
      chain.op.setKernel(Dune::DGKernel::reference);
      const std::vector<double> expected = chain.apply(u, time);
      // The gradient has to be copied here, because dofs() is read again after each later apply to
      // get that kernel's values.
      const std::vector<double> sigma(chain.gradientPass.dofs(), chain.gradientPass.dofs() + 6 * std::size_t(n));
      const double gradientEstimate = chain.gradientPass.dtEstimate();
      const double transportEstimate = chain.transportPass.dtEstimate();

      for (const Dune::DGKernel kernel : {Dune::DGKernel::portable, Dune::DGKernel::avx2, Dune::DGKernel::automatic})
      {
        // An unavailable kernel is passed over without a failure, so the number of comparisons
        // depends on the machine.
        if (!Dune::dgKernelAvailable(kernel))
          continue;
        chain.op.setKernel(kernel);
        const std::vector<double> f = chain.apply(u, time);
        SCOPED_TRACE("kernel " + std::to_string(int(kernel)) + " at t = " + std::to_string(time));
        // A failure prints a flat index: divided by 6 here, or by 3 for the result below, it gives
        // the element.
        EXPECT_EQ(firstDifference(chain.gradientPass.dofs(), sigma.data(), sigma.size()), -1);
        EXPECT_EQ(firstDifference(f.data(), expected.data(), f.size()), -1);
        EXPECT_EQ(chain.gradientPass.dtEstimate(), gradientEstimate);
        EXPECT_EQ(chain.transportPass.dtEstimate(), transportEstimate);
      }
    }
  }

  // In a bitset string the rightmost digit is bit 0, so "01" is periodic in x and "10" in y.
  // Widths such as 7, 13 and 17 are no multiple of the four doubles in an AVX2 register. With one
  // periodic cell an element is its own neighbour; with two, both sides meet the same neighbour.
  // The names become test names and so must stay alphanumeric.
  INSTANTIATE_TEST_SUITE_P(
      Grids, DGLanes,
      ::testing::Values(
          GridCase{"bounded", Vec(0.0), Vec(1.0), {7, 5}, {}, 0},
          GridCase{"periodic", Vec(0.0), Vec(1.0), {9, 6}, std::bitset<2>("11"), 0},
          GridCase{"periodicXRefined", Vec(0.0), Vec(1.0), {13, 3}, std::bitset<2>("01"), 1},
          GridCase{"periodicYRectangles", Vec({-0.5, 0.2}), Vec({1.3, 0.9}), {17, 11}, std::bitset<2>("10"), 0},
          GridCase{"boundedRefinedTwice", Vec(0.0), Vec({2.0, 1.0}), {5, 3}, {}, 2},
          GridCase{"oneCellPeriodicX", Vec(0.0), Vec(1.0), {1, 6}, std::bitset<2>("01"), 0},
          GridCase{"oneCellPeriodicY", Vec(0.0), Vec(1.0), {10, 1}, std::bitset<2>("10"), 0},
          GridCase{"twoCellsPeriodic", Vec(0.0), Vec(1.0), {2, 2}, std::bitset<2>("11"), 0},
          GridCase{"twoRowsPeriodic", Vec(0.0), Vec(1.0), {11, 2}, std::bitset<2>("11"), 0}),
      [](const auto& info) { return std::string(info.param.name); });

} // namespace
