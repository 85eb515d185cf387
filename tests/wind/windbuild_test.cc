//! \file
//! \brief windbuild run as a process on small installations: results known in closed form, the zero-field
//!        shortcut, refinement, failures, and the wind field file read back into the wind space.

#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/lagrange.hh>
#include <dune/grid/spgrid.hh>

#include "gridmemory.hh"
#include "support/installation.hh"
#include "support/limits.hh"
#include "support/process.hh"

namespace
{
  // Runs windbuild as a separate process in a temporary installation and judges it by its exit
  // status, its error output and the files it leaves. Installation writes the grid, the samples
  // and the parameters, starts the program there, and readPiece turns the binary result into
  // numbers. The expected fields come from closed forms, from a small dense solver written out
  // here, or from a second run with other keys. Most cases change a few entries of one set of
  // default keys. The last case also feeds the result to plumerun.
  typedef std::map<std::string, std::string> Keys;

  // What the program wrote: the records of the one piece file, in file order.
  struct Field
  {
    // ids and values run in parallel, one position per element. For the wind space a value list
    // holds 18 numbers: nine points, x fastest, each with its x and y component side by side.
    std::vector<std::uint64_t> ids;
    std::vector<std::vector<double>> values;
  };

  // The file starts with a 32-bit element count. Each element follows with a 64-bit id, a 64-bit
  // number of values and the values as doubles. All of it is taken in the byte order of the
  // machine, so the file has to be read on the kind of machine that wrote it.
  Field readPiece(const std::string& path)
  {
    const std::string bytes = OrvoTest::readFile(path);
    Field f;
    std::size_t at = 0;
    auto take = [&](void* out, std::size_t n)
    {
      if (at + n > bytes.size())
        throw std::runtime_error("piece file too short");
      // The records start at offset 4 because of the 32-bit count, so their 8-byte numbers are not
      // aligned. Copying the bytes avoids reading a misaligned object.
      std::memcpy(out, bytes.data() + at, n);
      at += n;
    };
    std::int32_t count;
    take(&count, 4);
    for (int e = 0; e < count; ++e)
    {
      std::uint64_t id, d;
      take(&id, 8);
      take(&d, 8);
      std::vector<double> v(d);
      take(v.data(), 8 * d);
      f.ids.push_back(id);
      f.values.push_back(v);
    }
    // Leftover bytes mean that the count or a length disagrees with what was written, even if
    // every record could be read.
    EXPECT_EQ(at, bytes.size());
    return f;
  }

  // A throw-away installation: the path file in the working directory names the one folder for all
  // directories; the macro grid is n x n cells on the unit square.
  class Installation
  {
  public:
    explicit Installation(int cells = 4)
    {
      OrvoTest::writeInstallation(dir.path(), dir.path() + "/", {},
                                  {{"dune-orvo.global.param", {{"dune_orvo.macrogridname", "grid.dgf"}}}});
      // The grid is described by a few numbers of text, whatever its size. The cases with 40000
      // cells along an axis therefore cost nothing here; it is the program that has to cope with
      // them.
      OrvoTest::writeFile(dir / "grid.dgf",
                          "DGF\nInterval\n0 0\n1 1\n" + std::to_string(cells) + " " + std::to_string(cells) + "\n#\n");
      // The output prefix in the default keys names this folder, so it has to exist before the
      // program runs.
      OrvoTest::makeDirectories(dir / "out");
    }

    //! every key the program needs, with values that the tests change one at a time
    static Keys defaults()
    {
      // A radius of 2 exceeds the diagonal of the unit square, so samples inside it reach every
      // point. Factor 0 makes the equilibration shift vanish and magnitude 0 removes the vortex,
      // which leaves smoothing and scaling by 1.5. The keys equilbration and amplifiction are
      // spelled as the program looks them up and must stay that way.
      return {{"windbuild.inputfile", "wind.dat"},
              {"windbuild.radius", "2"},
              {"windbuild.equilbration.factor", "0"},
              {"windbuild.eps", "0.01"},
              {"windbuild.amplifiction", "1.5"},
              {"windbuild.vortex.magnitude", "0"},
              {"windbuild.vortex.density", "0"},
              {"windbuild.outputfile", "windfield"},
              {"windbuild.prefix", "out"}};
    }

    //! writes the wind samples and the program's parameter file
    void prepare(const std::string& samples, const Keys& keys)
    {
      // Both files are written anew for each run, so one installation can be run repeatedly with
      // different keys. The output of the previous run remains until the program replaces it and
      // must be read before that.
      OrvoTest::writeFile(dir / "wind.dat", samples);
      OrvoTest::writeFile(dir / "dune-orvo.windbuild.param", OrvoTest::parameterText(keys));
    }

    OrvoTest::ProcessResult run(const std::string& samples, const Keys& keys, const std::vector<std::string>& args = {},
                                int timeoutSeconds = 120)
    {
      prepare(samples, keys);
      // The program starts inside the temporary folder, where the path file and the relative names
      // such as wind.dat and out resolve. The arguments have the form key:value and take
      // precedence over the parameter file.
      return OrvoTest::runProcess(OrvoTest::programPath("windbuild"), args, dir.path(), timeoutSeconds);
    }

    std::string piece() const { return dir / "out/windfield_0"; }

    OrvoTest::TempDir dir;
  };

  // position of local point k of element e on an n x n grid of the unit square (x fastest)
  Dune::FieldVector<double, 2> nodePosition(int e, int k, int n)
  {
    const double h = 1.0 / n;
    // Integer division splits the element number into column and row, and the point number
    // likewise. For e = 5, k = 7, n = 3 the column is 2, the row is 1 and the point is (0.5, 1)
    // within the cell, which gives (2.5 / 3, 2 / 3).
    return {(e % n + 0.5 * (k % 3)) * h, (e / n + 0.5 * (k / 3)) * h};
  }

  class ConstantWind : public ::testing::TestWithParam<const char*>
  {
  };

  TEST_P(ConstantWind, StaysConstantTimesAmplification)
  {
    Installation inst;
    // every sample reaches every point: the sampled wind is (0.8, -0.3) everywhere
    const auto r = inst.run("0 0 0.8 0.3\n1 1 0.8 0.3\n\n0.5 0.5 0.8 0.3\n", Installation::defaults(),
                            {std::string("fem.preconditioning:") + GetParam()});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The file without a suffix lists the name of the piece, and the numbers are in the piece
    // itself.
    EXPECT_EQ(OrvoTest::readFile(inst.dir / "out/windfield"), "windfield_0\n");
    const Field f = readPiece(inst.piece());
    ASSERT_EQ(f.values.size(), 16u);
    // exact but for the solver's tolerance, 1e-8 of the right-hand side in each of the 50 steps
    for (const auto& v : f.values)
    {
      ASSERT_EQ(v.size(), 18u);
      for (int k = 0; k < 9; ++k)
      {
        EXPECT_NEAR(v[2 * k], 1.5 * 0.8, 5e-6);
        EXPECT_NEAR(v[2 * k + 1], 1.5 * -0.3, 5e-6);
      }
    }
  }

  INSTANTIATE_TEST_SUITE_P(Windbuild, ConstantWind, ::testing::Values("false", "true"),
                           [](const ::testing::TestParamInfo<const char*>& info)
                           { return std::string(info.param) == "true" ? "Preconditioned" : "Plain"; });

  // One element of side 1: the scalar Q2 mass and stiffness matrices are the tensor products of the
  // 1-D ones, M1 = [4 2 -1; 2 16 2; -1 2 4] / 30 and K1 = [7 -8 1; -8 16 -8; 1 -8 7] / 3. With every sample
  // in reach of every point the wind is the constant v and the coefficient c = dt w eps / (n + 1) is
  // constant, so each component is v_c times the scalar s of
  //   s0 = 1 + factor M 1 (equilibration),  (M + 0.6 dt kappa K) s' = (M - 0.4 dt kappa K) s + dt M 1,
  // rescaled by amplification |s0|_M / |s_N|_M.
  TEST(Windbuild, SmoothingOfOneElementFollowsTheThetaScheme)
  {
    // The entries are kept as integers and divided once, below. All nine add up to 30, so the
    // two-dimensional mass matrix sums to 900 / 900 = 1, the area of the element. Each row of k1
    // adds up to zero, which is why constants feel no smoothing.
    const double m1[3][3] = {{4, 2, -1}, {2, 16, 2}, {-1, 2, 4}};
    const double k1[3][3] = {{7, -8, 1}, {-8, 16, -8}, {1, -8, 7}};
    typedef std::vector<std::vector<double>> Dense;
    Dense mass(9, std::vector<double>(9)), stiff = mass;
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j)
      {
        // The remainder is the position along x and the quotient the position along y, the same
        // order in which the file stores the nine points. The stiffness has one term per axis,
        // with the derivative along that axis and the mass along the other.
        const int ai = i % 3, bi = i / 3, aj = j % 3, bj = j / 3;
        mass[i][j] = m1[ai][aj] * m1[bi][bj] / 900;
        stiff[i][j] = (k1[ai][aj] * m1[bi][bj] + m1[ai][aj] * k1[bi][bj]) / 90;
      }
    auto times = [](const Dense& a, const std::vector<double>& x)
    {
      std::vector<double> y(9, 0.0);
      for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
          y[i] += a[i][j] * x[j];
      return y;
    };
    // This is Gaussian elimination without row exchanges. It needs nonzero pivots, which hold here
    // because the mass matrix plus a positive multiple of the stiffness is symmetric positive
    // definite. Both arguments are passed by value, since the elimination destroys them and the
    // same matrix is needed in the next step.
    auto solve = [](Dense a, std::vector<double> b)
    {
      for (int c = 0; c < 9; ++c)
        for (int r = c + 1; r < 9; ++r)
        {
          const double f = a[r][c] / a[c][c];
          for (int k = c; k < 9; ++k)
            a[r][k] -= f * a[c][k];
          b[r] -= f * b[c];
        }
      for (int r = 8; r >= 0; --r)
      {
        for (int k = r + 1; k < 9; ++k)
          b[r] -= a[r][k] * b[k];
        b[r] /= a[r][r];
      }
      return b;
    };
    // This is the L2 norm of the function with nodal values s. The length of the wind vector would
    // multiply both norms in the ratio below and cancels, so the scalar s is enough.
    auto massNorm = [&](const std::vector<double>& s)
    {
      const std::vector<double> ms = times(mass, s);
      double e = 0;
      for (int i = 0; i < 9; ++i)
        e += s[i] * ms[i];
      return std::sqrt(e);
    };

    // the default step, and the step halved by the time provider's factor: twice the steps, and
    // matrices assembled with the halved step
    const struct
    {
      // Steps and step size belong together: 50 * 0.002 and 100 * 0.001 both cover the time up to
      // 0.1. The argument scales the program's step to match.
      double dt;
      int steps;
      const char* factorArg;
    } cases[] = {{0.002, 50, "fem.timeprovider.factor:1"}, {0.001, 100, "fem.timeprovider.factor:0.5"}};
    for (const auto& run : cases)
    {
      const double dt = run.dt, eps = 2, factor = 3, amplification = 1.5;
      const double kappa = eps / 4; // three samples within reach
      Dense implicitMatrix = mass, explicitMatrix = mass;
      for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
        {
          // The weights 0.6 and 0.4 add up to 1 and split the smoothing between the new and the
          // old state. With dt = 0.002 and kappa = 0.5 the stiffness enters with +0.0006 on the
          // left and -0.0004 on the right.
          implicitMatrix[i][j] += 0.6 * dt * kappa * stiff[i][j];
          explicitMatrix[i][j] -= 0.4 * dt * kappa * stiff[i][j];
        }
      // The mass matrix applied to ones gives the integral of each basis function: 1/36 at a
      // corner, 1/9 at an edge midpoint and 4/9 at the centre. With factor 3 the starting values
      // are 1.083, 1.333 and 2.333, a bump that the steps then flatten.
      const std::vector<double> load = times(mass, std::vector<double>(9, 1.0));
      std::vector<double> s(9);
      for (int i = 0; i < 9; ++i)
        s[i] = 1 + factor * load[i];
      const double norm0 = massNorm(s);
      for (int step = 0; step < run.steps; ++step)
      {
        // The right-hand side is formed from the old state, including the constant source dt *
        // load, before the solve replaces s.
        std::vector<double> rhs = times(explicitMatrix, s);
        for (int i = 0; i < 9; ++i)
          rhs[i] += dt * load[i];
        s = solve(implicitMatrix, rhs);
      }
      // The norm is taken after equilibration and before the first step. Smoothing changes the
      // norm, and this factor brings it back to amplification times its earlier value.
      const double scale = amplification * norm0 / massNorm(s);

      // With one cell the program's system is the 9 x 9 system set up above, once per component.
      // The samples lie at different places but carry the same velocity, so the sampled wind is
      // still constant.
      Installation inst(1);
      Keys keys = Installation::defaults();
      keys["windbuild.eps"] = "2";
      keys["windbuild.equilbration.factor"] = "3";
      const auto r = inst.run("0.2 0.3 0.8 0.3\n0.7 0.6 0.8 0.3\n\n0.5 0.1 0.8 0.3\n", keys, {run.factorArg});
      ASSERT_EQ(r.exitStatus, 0) << r.err;
      const Field f = readPiece(inst.piece());
      ASSERT_EQ(f.values.size(), 1u);
      bool smoothed = false;
      for (int k = 0; k < 9; ++k)
      {
        EXPECT_NEAR(f.values[0][2 * k], 0.8 * scale * s[k], 1e-6) << run.factorArg << " " << k;
        EXPECT_NEAR(f.values[0][2 * k + 1], -0.3 * scale * s[k], 1e-6) << run.factorArg << " " << k;
        // Without any step, scale would equal the amplification and s its starting value. At least
        // one point has to differ from that by more than 0.01, or the comparison above would also
        // pass for a program that skips the smoothing.
        smoothed = smoothed || std::abs(scale * s[k] - amplification * (1 + factor * load[k])) > 1e-2;
      }
      EXPECT_TRUE(smoothed);
    }
  }

  struct StepCase
  {
    const char* name;
    std::vector<std::string> args;
    int steps;
  };

  class SmoothingSteps : public ::testing::TestWithParam<StepCase>
  {
  };

  // Each step ends in one solve, and each solve's trace starts with iteration 0.
  TEST_P(SmoothingSteps, RunWhileTheTimeIsBelowTheEndTime)
  {
    Installation inst(2);
    std::vector<std::string> args = GetParam().args;
    args.push_back("fem.solver.verbose:true");
    const auto r = inst.run("0.3 0.3 1 0\n0.8 0.6 0 1\n", Installation::defaults(), args);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    int solves = 0;
    // The space before the zero and the comma after it keep the pattern from matching iteration 10
    // or 20. Every match is the start of one solve.
    for (std::size_t at = r.err.find("CG-Iteration: 0,"); at != std::string::npos;
         at = r.err.find("CG-Iteration: 0,", at + 1))
      ++solves;
    EXPECT_EQ(solves, GetParam().steps);
  }

  // A step is taken while the time is below the end time. For 0.0041 the steps begin at 0, 0.002
  // and 0.004, which makes three. A start at 0.1 is not below the end time and gives none.
  INSTANTIATE_TEST_SUITE_P(Windbuild, SmoothingSteps,
                           ::testing::Values(StepCase{"Defaults", {}, 50}, // 50 sums of 0.002 end slightly above 0.1
                                             StepCase{"HalvedStep", {"fem.timeprovider.factor:0.5"}, 100},
                                             StepCase{"ShortEndTime", {"windbuild.endtime:0.0041"}, 3},
                                             StepCase{"StartAtTheEnd", {"fem.timeprovider.starttime:0.1"}, 0}),
                           [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

  TEST(Windbuild, NoSmoothingStepWhenTheEndTimeIsOverriddenOnTheCommandLine)
  {
    Installation inst;
    Keys keys = Installation::defaults();
    // The parameter file asks for 0.5, which would take many steps. The argument 0 must win over
    // it.
    keys["windbuild.endtime"] = "0.5";
    keys["windbuild.equilbration.factor"] = "3";
    keys["windbuild.amplifiction"] = "2";
    // two samples of different velocity: a non-constant field after equilibration, unchanged by 0 steps
    keys["windbuild.radius"] = "0.5";
    const auto noSteps = inst.run("0.1 0.1 1 0\n0.9 0.9 0 1\n", keys, {"windbuild.endtime:0"});
    ASSERT_EQ(noSteps.exitStatus, 0) << noSteps.err;
    // The second run writes to the same place, so this result has to be read first.
    const Field once = readPiece(inst.piece());
    keys["windbuild.amplifiction"] = "1";
    // A negative end time also means no step. Without smoothing the norm before and after is the
    // same, so the result is the equilibrated field times the amplification, and the two runs must
    // differ by the factor 2.
    const auto plain = inst.run("0.1 0.1 1 0\n0.9 0.9 0 1\n", keys, {"windbuild.endtime:-1"});
    ASSERT_EQ(plain.exitStatus, 0) << plain.err;
    const Field unit = readPiece(inst.piece());
    // amplification 2 of the norm it had: the equilibrated interpolant, doubled
    bool nonConstant = false;
    for (std::size_t e = 0; e < once.values.size(); ++e)
      for (int i = 0; i < 18; ++i)
      {
        EXPECT_NEAR(once.values[e][i], 2 * unit.values[e][i], 1e-14);
        nonConstant = nonConstant || unit.values[e][i] != unit.values[0][0];
      }
    // The comparison would say little about a constant field, so the samples must have produced at
    // least one value that differs from the first.
    EXPECT_TRUE(nonConstant);
  }

  TEST(Windbuild, AmplificationZeroLeavesExactlyTheVortexInterpolant)
  {
    Installation inst(3);
    Keys keys = Installation::defaults();
    keys["windbuild.radius"] = "0.3";
    // The factor 0 wipes out the smoothed wind. The vortex has to be added after the scaling,
    // since it would vanish too if it came before.
    keys["windbuild.amplifiction"] = "0";
    keys["windbuild.vortex.magnitude"] = "0.7";
    keys["windbuild.vortex.density"] = "2";
    const auto r = inst.run("0.2 0.3 1 2\n0.7 0.6 -1 0.5\n", keys);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const Field f = readPiece(inst.piece());
    ASSERT_EQ(f.values.size(), 9u);
    // The wave number is 2 pi times the density of 2. The field is checked at the nodes, where the
    // interpolant takes the values of the vortex function itself.
    const double k = 2 * 6.283185307179586;
    for (int e = 0; e < 9; ++e)
      for (int p = 0; p < 9; ++p)
      {
        const auto x = nodePosition(e, p, 3);
        EXPECT_NEAR(f.values[e][2 * p], -0.7 * std::sin(k * x[0]) * std::cos(k * x[1]), 1e-14);
        EXPECT_NEAR(f.values[e][2 * p + 1], 0.7 * std::cos(k * x[0]) * std::sin(k * x[1]), 1e-14);
      }
  }

  struct ZeroCase
  {
    const char* name;
    const char* samples;
    const char* radius;
  };

  class ZeroField : public ::testing::TestWithParam<ZeroCase>
  {
  };

  TEST_P(ZeroField, IsWrittenAtOnceWithoutTheLaterKeys)
  {
    Installation inst;
    Keys keys = Installation::defaults();
    // A missing key ends the program with an error as soon as it is read. Success without these
    // three shows that a zero field is written before they are needed.
    keys.erase("windbuild.amplifiction");
    keys.erase("windbuild.vortex.magnitude");
    keys.erase("windbuild.vortex.density");
    keys["windbuild.radius"] = GetParam().radius;
    // With a nonzero factor the equilibration does run in earnest, and must still leave a zero
    // field at zero, since no point is long enough to enter its mean.
    keys["windbuild.equilbration.factor"] = "1";
    const auto r = inst.run(GetParam().samples, keys);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // Each record takes 8 bytes for the id, 8 for the length and 18 * 8 for the values, 160 in
    // all. With 16 elements and the 4-byte count the file has 2564 bytes.
    EXPECT_EQ(OrvoTest::readFile(inst.piece()).size(), 4u + 16u * 160u);
    for (const auto& v : readPiece(inst.piece()).values)
      for (double x : v)
        EXPECT_EQ(x, 0.0);
  }

  // In the last case the sample sits exactly on a grid vertex, at distance 0. A radius of 0 does
  // not even reach that point.
  INSTANTIATE_TEST_SUITE_P(Windbuild, ZeroField,
                           ::testing::Values(ZeroCase{"SamplesOutOfReach", "5 5 1 1\n-3 0.5 2 2\n", "0.5"},
                                             ZeroCase{"EmptyFile", "", "0.5"},
                                             ZeroCase{"OnlyEmptyLines", "\n\n", "0.5"},
                                             ZeroCase{"ZeroRadius", "0.5 0.5 1 1\n", "0"}),
                           [](const ::testing::TestParamInfo<ZeroCase>& info) { return std::string(info.param.name); });

  struct LevelCase
  {
    const char* name;
    const char* level;
    std::size_t elements;
  };

  class StartLevel : public ::testing::TestWithParam<LevelCase>
  {
  };

  TEST_P(StartLevel, RefinesByTheRoundedUpValue)
  {
    Installation inst(2);
    Keys keys = Installation::defaults();
    keys["windbuild.radius"] = "0"; // the zero-field shortcut: quick at any level
    const auto r = inst.run("", keys, {std::string("dune_orvo.startLevel:") + GetParam().level});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const Field f = readPiece(inst.piece());
    EXPECT_EQ(f.values.size(), GetParam().elements);
  }

  // Each refinement splits a cell into four, so 2 x 2 cells become 4 * 4^2 = 64 at level 2. The
  // value 1.2 is rounded up to 2, and -0.5 is rounded up to 0, which leaves the 4 cells of the
  // macro grid.
  INSTANTIATE_TEST_SUITE_P(Windbuild, StartLevel,
                           ::testing::Values(LevelCase{"OnePointTwoRefinesTwice", "1.2", 64}, LevelCase{"Two", "2", 64},
                                             LevelCase{"NegativeNone", "-0.5", 4}, LevelCase{"ZeroNone", "0", 4}),
                           [](const ::testing::TestParamInfo<LevelCase>& info)
                           { return std::string(info.param.name); });

  struct FailureCase
  {
    const char* name;
    const char* samples;
    Keys changes; // "" as value removes the key
    std::vector<std::string> args;
    bool aborts; // abort() rather than status 1
    const char* message;
  };

  class Failure : public ::testing::TestWithParam<FailureCase>
  {
  };

  TEST_P(Failure, ReportsAndWritesNothing)
  {
    const FailureCase& c = GetParam();
    // Every case starts from a fresh folder, so any output found at the end must come from this
    // run.
    Installation inst;
    Keys keys = Installation::defaults();
    for (const auto& kv : c.changes)
      if (kv.second.empty())
        keys.erase(kv.first);
      else
        keys[kv.first] = kv.second;
    const auto r = inst.run(c.samples, keys, c.args);
    // A process killed by abort() has a signal and no exit status, so the two ways of failing need
    // separate checks. The "Error: " prefix is expected only from the path that ends with status
    // 1.
    if (c.aborts)
      EXPECT_EQ(r.signal, SIGABRT) << r.err;
    else
    {
      EXPECT_EQ(r.exitStatus, 1) << r.err;
      EXPECT_NE(r.err.find("Error: "), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(OrvoTest::exists(inst.dir / "out/windfield"));
    EXPECT_FALSE(OrvoTest::exists(inst.piece()));
  }

  // The sample lies in the middle of the square and the default radius carries it everywhere. The
  // field is therefore not zero, so the run goes past the shortcut and reaches the keys and checks
  // that come later.
  const char* const someWind = "0.5 0.5 1 1\n";

  // Some failures come from the limits of double. Squaring 1e200 overflows to infinity, so the
  // norm is not finite. Near 1e20 neighbouring doubles are 16384 apart, so adding a step of 0.002
  // leaves the time where it was and the loop would never end. The faulty wind file has a line
  // with three numbers instead of four.
  INSTANTIATE_TEST_SUITE_P(
      Windbuild, Failure,
      ::testing::Values(
          FailureCase{"StartLevelWithText",
                      someWind,
                      {},
                      {"dune_orvo.startLevel:2x"},
                      false,
                      "Parameter 'dune_orvo.startLevel' invalid."},
          FailureCase{"StartLevelBeyondTheGrid", someWind, {}, {"dune_orvo.startLevel:40"}, false, "ParameterInvalid"},
          FailureCase{"HugeStartLevel", someWind, {}, {"dune_orvo.startLevel:1e30"}, false, "ParameterInvalid"},
          FailureCase{
              "MissingEps", someWind, {{"windbuild.eps", ""}}, {}, false, "Parameter 'windbuild.eps' not found."},
          FailureCase{"MissingRadius",
                      someWind,
                      {{"windbuild.radius", ""}},
                      {},
                      false,
                      "Parameter 'windbuild.radius' not found."},
          FailureCase{"MissingVortexMagnitude",
                      someWind,
                      {{"windbuild.vortex.magnitude", ""}},
                      {},
                      false,
                      "Parameter 'windbuild.vortex.magnitude' not found."},
          FailureCase{"InvalidTimeFactor",
                      someWind,
                      {},
                      {"fem.timeprovider.factor:0"},
                      false,
                      "Parameter 'fem.timeprovider.factor' invalid."},
          FailureCase{"NormNotFinite", "0.5 0.5 1e200 1e200\n", {}, {}, false, "InvalidStateException"},
          // a strongly negative smoothing strength makes the implicit matrix indefinite
          FailureCase{"NegativeEps", someWind, {{"windbuild.eps", "-1e4"}}, {}, false, "positive curvature"},
          FailureCase{"TimeNoLongerAdvances",
                      someWind,
                      {},
                      {"fem.timeprovider.starttime:1e20", "windbuild.endtime:2e20"},
                      false,
                      "no longer advances"},
          FailureCase{"MissingMacroGrid",
                      someWind,
                      {},
                      {"dune_orvo.macrogridname:nothing.dgf"},
                      false,
                      "Unable to open file: "},
          FailureCase{"FaultyWindFile", "0.5 0.5 1\n", {}, {}, true, "File \"wind.dat\" is faulty.\n"},
          FailureCase{"MissingWindFile",
                      "",
                      {{"windbuild.inputfile", "none.dat"}},
                      {},
                      true,
                      "Error: Cannot open \"none.dat\".\n"}),
      [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

  // A grid too large for the machine or for the matrices' int indices is refused before anything is built;
  // memory that runs out while building is reported all the same. Each names the cells and the memory.
  struct SizeCase
  {
    const char* name;
    int cells; // of the macro grid along each axis
    std::vector<std::string> args;
    const char* limit; // prlimit option, "" for none
    std::vector<std::string> messages;
  };

  class Size : public ::testing::TestWithParam<SizeCase>
  {
  };

  TEST_P(Size, TooLargeGridEndsWithStatusOne)
  {
    const SizeCase& c = GetParam();
    if (*c.limit && OrvoTest::addressSanitizer)
      GTEST_SKIP() << "the sanitizer's shadow memory does not fit under a data limit";
    // the memory refusal needs a machine with less than 1 KB for each of the 5400 x 5400 cells
    if (c.cells == 5400 && GridMemory::machineBytes() > GridMemory::estimate(5400, 5400, 1024))
      GTEST_SKIP() << "this machine could hold the grid";
    Installation inst(c.cells);
    inst.prepare(someWind, Installation::defaults());
    const std::string program = OrvoTest::programPath("windbuild");
    const auto r = *c.limit ? OrvoTest::runLimited(c.limit, program, c.args, inst.dir.path())
                            : OrvoTest::runProcess(program, c.args, inst.dir.path());
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    // Position 0 means that the message is the very first thing on the error output, with no trace
    // or warning before it.
    EXPECT_EQ(r.err.find("Error: "), 0u) << r.err;
    for (const std::string& part : c.messages)
      EXPECT_NE(r.err.find(part), std::string::npos) << part << "\n" << r.err;
    EXPECT_FALSE(OrvoTest::exists(inst.piece()));
  }

  // A grid with n cells per axis has (8n + 1)^2 matrix entries. For n = 40000 that is 320001^2 =
  // 102400640001, far beyond the largest int, 2147483647. For n = 5400 it is 43201^2 = 1866326401,
  // which still fits, so that case reaches the memory check. Nine refinements turn 50 cells into
  // 50 * 512 = 25600 per axis.
  INSTANTIATE_TEST_SUITE_P(
      Windbuild, Size,
      ::testing::Values(
          SizeCase{"MacroGrid",
                   40000,
                   {},
                   "",
                   {"GridError [checkSize:programs/windbuild/windbuild.cc:",
                    "]: Refusing a grid of 1600000000 cells (40000 x 40000), which needs about ",
                    " MiB of memory: its matrices of 102400640001 entries are too large to number with int."}},
          SizeCase{"StartLevel",
                   50,
                   {"dune_orvo.startLevel:9"},
                   "",
                   {"GridError [", "a grid of 655360000 cells (25600 x 25600), which needs about "}},
          SizeCase{"BeyondTheMachine",
                   5400,
                   {},
                   "",
                   {"GridError [check:programs/gridmemory.hh:",
                    "]: Refusing a grid of 29160000 cells (5400 x 5400), which needs about ",
                    " MiB of memory: this machine has "}},
          // 200 x 200 cells need about 36 MB at the peak, more than this data limit gives
          SizeCase{"MemoryRunsOut",
                   200,
                   {},
                   "--data=20000000",
                   {"OutOfMemoryError [outOfMemory:programs/gridmemory.hh:",
                    "]: Out of memory on a grid of 40000 cells (200 x 200), which needs about "}}),
      [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

  // The keys in the order of their first reads: the required ones appear in the table's order when
  // they go missing one after the other, the defaults of the library's own keys between them.
  struct SourceCase
  {
    const char* name;
    const char* device;    // the wind data file is a symbolic link to this, or "" for a pipe
    const char* pipeChunk; // what the pipe's writer repeats without end
    bool aborts;           // abort() rather than status 1
    const char* message;
  };

  class EndlessOrFailingWindFile : public ::testing::TestWithParam<SourceCase>
  {
  };

  TEST_P(EndlessOrFailingWindFile, StopsAtOnceWithTheReadersReport)
  {
    const SourceCase& c = GetParam();
    Installation inst;
    // The result is kept in a named variable so that it lives until the program has finished
    // reading.
    const auto pipe = OrvoTest::endlessSource(inst.dir / "endless.dat", c.device, c.pipeChunk);
    Keys keys = Installation::defaults();
    keys["windbuild.inputfile"] = "endless.dat";
    // The source never ends, so the program has to stop by a limit of its own. The time limit is
    // 20 seconds instead of the usual 120, so that endless reading fails early.
    const auto r = inst.run("", keys, {}, 20);
    if (c.aborts)
      EXPECT_EQ(r.signal, SIGABRT) << r.err;
    else
    {
      EXPECT_EQ(r.exitStatus, 1) << r.err;
      EXPECT_NE(r.err.find("Error: "), std::string::npos) << r.err;
    }
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(OrvoTest::exists(inst.piece()));
  }

  // The limits are 2^20 characters for a line and 2^28 for the file. Neither endless source
  // contains a line end, so the first line already grows past the smaller limit.
  const char* const tooLarge = "File \"endless.dat\" is too large: it holds a line longer than 1048576 characters "
                               "or more than 268435456 characters.\n";

  // /proc/self/mem can be opened, but reading from its start fails because nothing is mapped at
  // address 0. This is a read error and not an oversized file, hence status 1 and another message.
  INSTANTIATE_TEST_SUITE_P(Windbuild, EndlessOrFailingWindFile,
                           ::testing::Values(SourceCase{"Zeros", "/dev/zero", "", true, tooLarge},
                                             SourceCase{"PipeWithoutLineEnd", "", "0.5 0.5 1 1 ", true, tooLarge},
                                             SourceCase{"FailingRead", "/proc/self/mem", "", false,
                                                        "]: Unable to read file: endless.dat\n"}),
                           [](const ::testing::TestParamInfo<SourceCase>& info)
                           { return std::string(info.param.name); });

  struct OrderCase
  {
    const char* missing;
    std::vector<std::string> defaults; // "Adding default" traces before the missing key stops the run
  };

  class KeyOrder : public ::testing::TestWithParam<OrderCase>
  {
  };

  TEST_P(KeyOrder, RequiredKeysAndDefaultsAreReadInOrder)
  {
    const OrderCase& c = GetParam();
    static const char* const required[] = {
        "windbuild.inputfile",    "windbuild.radius",           "windbuild.equilbration.factor", "windbuild.eps",
        "windbuild.amplifiction", "windbuild.vortex.magnitude", "windbuild.vortex.density",      "windbuild.outputfile",
        "windbuild.prefix"};
    Installation inst(2);
    const Keys all = Installation::defaults();
    Keys keys;
    for (const char* key : required)
    {
      // All keys before the missing one are present and all from it onwards are absent. The
      // program stops at the first absent key it reads, so if it read a later one earlier, the
      // message would name that one.
      if (std::string(key) == c.missing)
        break;
      keys[key] = all.at(key);
    }
    const auto r = inst.run("0.5 0.5 1 1\n", keys, {"fem.verboserank:0"});
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("Error: ParameterNotFound ["), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(std::string("Parameter '") + c.missing + "' not found."), std::string::npos) << r.err;
    std::vector<std::string> defaults;
    const std::string mark = "Adding default: ";
    for (std::size_t at = r.err.find(mark); at != std::string::npos; at = r.err.find(mark, at + 1))
    {
      // The name of the key is the text between the mark and the following " = ". The value after
      // it is ignored.
      const std::size_t begin = at + mark.size();
      defaults.push_back(r.err.substr(begin, r.err.find(" = ", begin) - begin));
    }
    // The whole list is compared, so a key that is read too early, too late or traced twice fails
    // the case as well as a missing one.
    EXPECT_EQ(defaults, c.defaults) << r.err;
  }

  const std::vector<std::string> beforeSmoothing = {"dune_orvo.startLevel", "windbuild.endtime",
                                                    "fem.timeprovider.starttime", "fem.timeprovider.factor",
                                                    "fem.timeprovider.updatestep"};
  // This is the previous list followed by the three keys that are read once smoothing starts. The
  // cases from the amplification on share it, because no further default is added between those
  // required keys.
  const std::vector<std::string> beforeNorm = {
      "dune_orvo.startLevel",        "windbuild.endtime", "fem.timeprovider.starttime", "fem.timeprovider.factor",
      "fem.timeprovider.updatestep", "Preconditioning",   "fem.solver.verbose",         "fem.preconditioning"};

  INSTANTIATE_TEST_SUITE_P(Windbuild, KeyOrder,
                           ::testing::Values(OrderCase{"windbuild.inputfile", {"dune_orvo.startLevel"}},
                                             OrderCase{"windbuild.radius", {"dune_orvo.startLevel"}},
                                             OrderCase{"windbuild.equilbration.factor", {"dune_orvo.startLevel"}},
                                             // both models read eps after the time provider's keys, before the matrices
                                             OrderCase{"windbuild.eps", beforeSmoothing},
                                             OrderCase{"windbuild.amplifiction", beforeNorm},
                                             OrderCase{"windbuild.vortex.magnitude", beforeNorm},
                                             OrderCase{"windbuild.vortex.density", beforeNorm},
                                             OrderCase{"windbuild.outputfile", beforeNorm},
                                             OrderCase{"windbuild.prefix", beforeNorm}),
                           [](const ::testing::TestParamInfo<OrderCase>& info)
                           {
                             // The pointer skips the common prefix, so each missing key has to
                             // begin with it. Test names may not contain dots, so vortex.magnitude
                             // becomes Missing_vortex_magnitude.
                             std::string name = info.param.missing + std::strlen("windbuild.");
                             for (char& ch : name)
                               if (ch == '.')
                                 ch = '_';
                             return "Missing_" + name;
                           });

  TEST(Windbuild, WindFieldFileReadsBackIntoTheWindSpace)
  {
    Installation inst(3);
    Keys keys = Installation::defaults();
    keys["windbuild.radius"] = "0.4";
    keys["windbuild.vortex.magnitude"] = "0.2";
    keys["windbuild.vortex.density"] = "1";
    const auto r = inst.run("0.2 0.3 1 2\n0.7 0.6 -1 0.5\n", keys, {"dune_orvo.startLevel:1"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;

    typedef Dune::SPGrid<double, 2> Grid;
    typedef Dune::Fem::LevelGridPart<Grid> GridPart;
    typedef Dune::Fem::LagrangeDiscreteFunctionSpace<Dune::Fem::FunctionSpace<double, double, 2, 2>, GridPart, 2> Space;
    Dune::GridPtr<Grid> grid(inst.dir / "grid.dgf");
    // One refinement corresponds to the start level 1 passed to the program and turns 3 x 3 cells
    // into the 36 expected below. It comes before the grid part and the space, which are built on
    // the refined grid.
    grid->globalRefine(1);
    GridPart gridPart(*grid);
    Space space(gridPart);
    Dune::Fem::AdaptiveDiscreteFunction<Space> wind("wind", space);
    Dune::Fem::SerialOutputMap<Dune::Fem::AdaptiveDiscreteFunction<Space>>(wind, grid->localIdSet())
        .read(inst.dir / "out", "windfield");

    const Field f = readPiece(inst.piece());
    ASSERT_EQ(f.values.size(), 36u);
    std::size_t e = 0;
    double largest = 0;
    for (const auto& element : space)
    {
      // The records must follow the order in which the space visits its elements, and the ids must
      // be those of a grid built independently from the same description. The values are stored in
      // binary, so they have to return without any rounding.
      EXPECT_EQ(f.ids[e], grid->localIdSet().id(element));
      const auto local = wind.localFunction(element);
      for (int i = 0; i < 18; ++i)
      {
        EXPECT_EQ(local[i], f.values[e][i]);
        largest = std::max(largest, std::abs(local[i]));
      }
      ++e;
    }
    // Two fields of zeros would agree as well, so at least one value has to be clearly different
    // from zero.
    EXPECT_GT(largest, 0.1);
  }

  // The shipped example: windbuild and then plumerun from a folder beside share/, as the example script
  // runs them; the wind field file must match plumerun's grid and be found by its settings.
  TEST(Windbuild, ShippedExampleFeedsPlumerun)
  {
    OrvoTest::TempDir dir;
    const std::string share = std::string(ORVO_SOURCE_DIR) + "/share";
    // The programs run on a copy, so whatever they write stays in the temporary folder and the
    // source tree is not changed.
    const auto copy = OrvoTest::runProcess("/bin/cp", {"-r", share, dir.path() + "/share"}, dir.path());
    ASSERT_EQ(copy.exitStatus, 0) << copy.err;
    OrvoTest::makeDirectories(dir / "run");
    // windbuild has to finish first, because plumerun reads the wind field file that it leaves
    // behind. Both start in the same folder, so their relative paths lead to the same place.
    const auto wind = OrvoTest::runProcess(OrvoTest::programPath("windbuild"), {}, dir / "run");
    ASSERT_EQ(wind.exitStatus, 0) << wind.err;
    EXPECT_EQ(wind.out, "");
    const auto plume = OrvoTest::runProcess(OrvoTest::programPath("plumerun"), {}, dir / "run");
    ASSERT_EQ(plume.exitStatus, 0) << plume.err;
    EXPECT_EQ(OrvoTest::readFile(dir / "run/END_TOKEN"), "The eagle has landed on his beagle!\n");
  }

} // namespace
