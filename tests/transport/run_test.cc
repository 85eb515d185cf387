// Whole plumerun runs in temporary installations, checked against what is known without the program:
// the emitted mass, conservation, the drift of the centre of mass, symmetry, the snapshot rule; the marker
// and the log when they cannot be written, and the snapshots of an earlier run.
#include <algorithm>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune_orvo/stepper.hh>
#include <support/exceptiontext.hh>
#include <support/limits.hh>

#include "plumeinstall.hh"

namespace
{
  using OrvoTest::PlumeInstallation;
  typedef PlumeInstallation::Vec Vec;

  double pulse(double t)
  {
    return std::exp(-12.5 * t * t) * (1.0 - std::exp(-100.0 * t));
  }

  //! integral of f over [a, b] by composite Simpson
  template <class F>
  double simpson(F f, double a, double b, int n = 200000)
  {
    const double h = (b - a) / n;
    double sum = f(a) + f(b);
    for (int k = 1; k < n; ++k)
      sum += (k % 2 ? 4.0 : 2.0) * f(a + k * h);
    return sum * h / 3.0;
  }

  //! area that the source sees: weight times |E| of every 2x2 Gauss point of the grid inside the disc
  double discArea(const Vec& lower, const Vec& upper, int nx, int ny, const Vec& vent, double radius)
  {
    const double g[2] = {0.5 - 0.5 / std::sqrt(3.0), 0.5 + 0.5 / std::sqrt(3.0)};
    const double hx = (upper[0] - lower[0]) / nx, hy = (upper[1] - lower[1]) / ny;
    double area = 0.0;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        for (int q = 0; q < 4; ++q)
        {
          const double x = lower[0] + (i + g[q % 2]) * hx, y = lower[1] + (j + g[q / 2]) * hy;
          if (std::hypot(x - vent[0], y - vent[1]) <= radius)
            area += 0.25 * hx * hy;
        }
    return area;
  }

  //! total mass and first moments of a scalar order-1 DG field on a uniform grid
  struct Moments
  {
    double mass = 0.0, x = 0.0, y = 0.0;
  };
  Moments moments(const std::vector<double>& u, const Vec& lower, const Vec& upper, int nx, int ny)
  {
    const double hx = (upper[0] - lower[0]) / nx, hy = (upper[1] - lower[1]) / ny, vol = hx * hy;
    const double r12 = 1.0 / (2.0 * std::sqrt(3.0)); // integral of xi * phi1 over the unit square
    Moments m;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
      {
        const double* c = &u[3 * (i + nx * j)];
        const double xc = lower[0] + (i + 0.5) * hx, yc = lower[1] + (j + 0.5) * hy;
        m.mass += vol * c[0];
        m.x += vol * (xc * c[0] + hx * r12 * c[1]);
        m.y += vol * (yc * c[0] + hy * r12 * c[2]);
      }
    return m;
  }

  int countSnapshots(const PlumeInstallation& inst, const std::string& path = "out")
  {
    int n = 0;
    while (OrvoTest::exists(inst.dir / ("run/" + path + "/xdroutput_" + std::to_string(n))))
      ++n;
    return n;
  }

  const char* const marker = "The eagle has landed on his beagle!\n";

  // zero wind: nothing leaves, so the final mass is the disc's quadrature area times the time integral of S
  TEST(PlumeRun, CalmWindKeepsEveryEmittedParticle)
  {
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "10 10"), {{"dune_orvo.vulcano.position", "0.5 0.5"},
                                                                           {"dune_orvo.vulcano.radius", "0.15"},
                                                                           {"dune_orvo.vulcano.concentration", "2"},
                                                                           {"dune_orvo.diffusion", "0.02"},
                                                                           {"dune_orvo.savestep", "0.01"},
                                                                           {"dune_orvo.endTime", "1.5"}});
    inst.writeWind([](const Vec&) { return Vec(0.0); });
    const auto result = inst.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const int n = countSnapshots(inst);
    ASSERT_GT(n, 150);
    const double area = discArea({0, 0}, {1, 1}, 10, 10, {0.5, 0.5}, 0.15);
    const double emitted = 2.0 * area * simpson(pulse, 0.0, 1.6);
    const Moments m = moments(inst.snapshot(n - 1), {0, 0}, {1, 1}, 10, 10);
    EXPECT_NEAR(m.mass, emitted, 2e-3 * emitted);
    // diffusion spreads the cloud without moving it
    EXPECT_NEAR(m.x / m.mass, 0.5, 1e-9);
    EXPECT_NEAR(m.y / m.mass, 0.5, 1e-9);
  }

  // a linear solver limited to 5 iterations makes large steps fail: they are repeated with smaller ones,
  // and the emitted mass is still all there
  TEST(PlumeRun, FailedStepsAreRepeatedWithSmallerSteps)
  {
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "10 10"), {{"dune_orvo.vulcano.radius", "0.15"},
                                                                           {"dune_orvo.diffusion", "0.02"},
                                                                           {"dune_orvo.savestep", "0.02"},
                                                                           {"dune_orvo.endTime", "1.5"},
                                                                           {"fem.ode.solver.iterations", "5"},
                                                                           {"fem.ode.verbose", "noconv"}});
    inst.writeWind([](const Vec&) { return Vec(0.0); });
    const auto result = inst.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("No convergence: New cfl number is "), std::string::npos);
    const double emitted = discArea({0, 0}, {1, 1}, 10, 10, {0.5, 0.5}, 0.15) * simpson(pulse, 0.0, 1.6);
    const Moments m = moments(inst.snapshot(countSnapshots(inst) - 1), {0, 0}, {1, 1}, 10, 10);
    EXPECT_NEAR(m.mass, emitted, 5e-3 * emitted);
  }

  // a run that fails after snapshot 0 leaves no marker, not even one of an earlier run
  TEST(PlumeRun, StaleMarkerIsRemovedBeforeTheFirstSnapshot)
  {
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"), {{"fem.ode.iterations", "1"}});
    inst.writeWind([](const Vec&) { return Vec(0.0); });
    OrvoTest::writeFile(inst.dir / "run/END_TOKEN", marker);
    const auto result = inst.run();
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    EXPECT_NE(result.err.find("did not converge in 10 attempts"), std::string::npos) << result.err;
    EXPECT_TRUE(OrvoTest::exists(inst.dir / "run/out/xdroutput_0"));
    EXPECT_FALSE(OrvoTest::exists(inst.dir / "run/out/xdroutput_1"));
    EXPECT_FALSE(OrvoTest::exists(inst.dir / "run/END_TOKEN"));
  }

  TEST(PlumeRun, WindFileNameIsLookedUpFirst)
  {
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "2 2"),
                           {{"plumerun.windbuild.vector.path", ""}, {"plumerun.windbuild.vector.file", ""}});
    const auto result = inst.run();
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_NE(result.err.find("Parameter 'plumerun.windbuild.vector.file' not found."), std::string::npos)
        << result.err;
  }

  // constant wind along a periodic axis: the mass stays, and its centre moves with the wind:
  // x(T) = x_vent + int (T - s) S(s) ds / int S(s) ds
  TEST(PlumeRun, PeriodicWindCarriesTheCentreOfMassAtTheWindSpeed)
  {
    const char* periodic = "PeriodicFaceTransformation\n1 0, 0 1 + 4 0\n#\n";
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "4 1", "40 10", periodic),
                           {{"dune_orvo.vulcano.position", "0.5 0.5"},
                            {"dune_orvo.vulcano.radius", "0.15"},
                            {"dune_orvo.diffusion", "0.005"},
                            {"dune_orvo.savestep", "0.01"},
                            {"dune_orvo.endTime", "1.2"}});
    inst.writeWind([](const Vec&) { return Vec({1.0, 0.0}); });
    const auto result = inst.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const int n = countSnapshots(inst);
    // the final snapshot's time is that of the last loop step's end: the first multiple of the steps >= 1.2;
    // with the steps bounded by savestep / 2 it is within 0.005 of 1.2
    const Moments m = moments(inst.snapshot(n - 1), {0, 0}, {4, 1}, 40, 10);
    const double area = discArea({0, 0}, {4, 1}, 40, 10, {0.5, 0.5}, 0.15);
    const double T = 1.2;
    const double emitted = area * simpson(pulse, 0.0, T);
    EXPECT_NEAR(m.mass, emitted, 2e-3 * emitted);
    const double drift = simpson([T](double s) { return (T - s) * pulse(s); }, 0.0, T) / simpson(pulse, 0.0, T);
    EXPECT_NEAR(m.x / m.mass, 0.5 + drift, 0.01);
    EXPECT_NEAR(m.y / m.mass, 0.5, 1e-9);
  }

  // pure diffusion from the centre of a square stays symmetric under both mirrors and the diagonal
  TEST(PlumeRun, PureDiffusionIsSymmetric)
  {
    const int n = 8;
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "8 8"), {{"dune_orvo.vulcano.position", "0.5 0.5"},
                                                                         {"dune_orvo.vulcano.radius", "0.2"},
                                                                         {"dune_orvo.diffusion", "0.05"},
                                                                         {"dune_orvo.endTime", "0.3"}});
    inst.writeWind([](const Vec&) { return Vec(0.0); });
    const auto result = inst.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<double> u = inst.snapshot(countSnapshots(inst) - 1);
    double largest = 0.0;
    for (double value : u)
      largest = std::max(largest, std::abs(value));
    ASSERT_GT(largest, 1e-3);
    const double tol = 1e-9 * largest;
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i)
      {
        const double* c = &u[3 * (i + n * j)];
        const double* mx = &u[3 * ((n - 1 - i) + n * j)];
        const double* my = &u[3 * (i + n * (n - 1 - j))];
        const double* t = &u[3 * (j + n * i)];
        EXPECT_NEAR(c[0], mx[0], tol);
        EXPECT_NEAR(c[1], -mx[1], tol);
        EXPECT_NEAR(c[2], mx[2], tol);
        EXPECT_NEAR(c[0], my[0], tol);
        EXPECT_NEAR(c[2], -my[2], tol);
        EXPECT_NEAR(c[0], t[0], tol);
        EXPECT_NEAR(c[1], t[2], tol);
      }
  }

  // no wind, no diffusion: no estimate limits the step, so every step is half the save step (0.25); the
  // midpoint rule then gives the mass exactly as area * 0.25 * (S(0.125) + S(0.375)) at t = 0.5
  TEST(PlumeRun, SnapshotRuleAndEndMarker)
  {
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"), {{"dune_orvo.diffusion", "0"},
                                                                         {"dune_orvo.savestep", "0.5"},
                                                                         {"dune_orvo.endTime", "1"},
                                                                         {"dune_orvo.vulcano.radius", "0.3"}});
    inst.writeWind([](const Vec&) { return Vec(0.0); });
    OrvoTest::writeFile(inst.dir / "run/END_TOKEN", "stale marker of an earlier run, longer than the new one\n");
    const auto result = inst.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(countSnapshots(inst), 4);
    EXPECT_TRUE(OrvoTest::exists(inst.dir / "run/out/xdroutput_3_0"));
    EXPECT_EQ(OrvoTest::readFile(inst.dir / "run/END_TOKEN"), marker);
    EXPECT_TRUE(OrvoTest::exists(inst.dir / "run/parameter.log"));

    const double area = discArea({0, 0}, {1, 1}, 4, 4, {0.5, 0.5}, 0.3);
    const std::vector<double> zero(48, 0.0);
    EXPECT_EQ(inst.snapshot(0), zero);
    const double atHalf = area * 0.25 * (pulse(0.125) + pulse(0.375));
    const double atOne = atHalf + area * 0.25 * (pulse(0.625) + pulse(0.875));
    EXPECT_NEAR(moments(inst.snapshot(1), {0, 0}, {1, 1}, 4, 4).mass, atHalf, 1e-6);
    EXPECT_NEAR(moments(inst.snapshot(2), {0, 0}, {1, 1}, 4, 4).mass, atOne, 1e-6);
    EXPECT_EQ(inst.snapshot(3), inst.snapshot(2));
  }

  struct OutputCase
  {
    const char* name;
    std::string ioPath;       // fem.io.path
    std::string markerPath;   // relative to run/
    std::string snapshotPath; // relative to run/
    std::string startTime;
    int snapshots;
  };

  class PlumeOutput : public ::testing::TestWithParam<OutputCase>
  {
  };

  TEST_P(PlumeOutput, DirectoriesNumbersAndMarker)
  {
    const OutputCase& c = GetParam();
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"), {{"fem.io.path", c.ioPath},
                                                                         {"dune_orvo.diffusion", "0"},
                                                                         {"dune_orvo.savestep", "0.1"},
                                                                         {"dune_orvo.endTime", "0.3"},
                                                                         {"dune_orvo.startTime", c.startTime}});
    inst.writeWind([](const Vec&) { return Vec(0.0); });
    const auto result = inst.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(countSnapshots(inst, c.snapshotPath), c.snapshots);
    EXPECT_FALSE(OrvoTest::exists(inst.dir / ("run/" + c.snapshotPath + "/xdroutput_" + std::to_string(c.snapshots))));
    EXPECT_EQ(OrvoTest::readFile(inst.dir / ("run/" + c.markerPath)), marker);
  }

  // steps of 0.05 from 0 to 0.3: snapshots after the steps starting at 0.05, 0.15 (> 0.1) and 0.25 (> 0.2),
  // plus 0 and the final one
  INSTANTIATE_TEST_SUITE_P(Cases, PlumeOutput,
                           ::testing::Values(OutputCase{"defaultDirectory", "./", "../END_TOKEN", ".", "0", 5},
                                             OutputCase{"relative", "out", "END_TOKEN", "out", "0", 5},
                                             OutputCase{"nestedMissing", "a/b", "a/END_TOKEN", "a/b", "0", 5},
                                             OutputCase{"startAtEnd", "out", "END_TOKEN", "out", "0.3", 2}),
                           [](const auto& info) { return std::string(info.param.name); });

  //! the names in directory, sorted
  std::vector<std::string> listing(const std::string& directory)
  {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // a marker or log that cannot be written leaves no file behind, not even a partial one; without the
  // marker the run has failed, without the log it has not
  struct WriteFaultCase
  {
    const char* name;
    bool markerDirectory; // END_TOKEN is a directory
    std::string limit;    // prlimit option, "" for none
    int status;
    std::string message; // part of standard error
    bool marker;         // the complete marker is written
  };

  class PlumeWriteFault : public ::testing::TestWithParam<WriteFaultCase>
  {
  };

  TEST_P(PlumeWriteFault, ReportsAndLeavesNoPartialFile)
  {
    const WriteFaultCase& c = GetParam();
    // one element: a snapshot piece of 44 bytes, a marker of 36 and a log of more than 300
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "1 1"), {{"dune_orvo.endTime", "0.1"}});
    inst.writeWind([](const Vec&) { return Vec(0.0); });
    if (c.markerDirectory)
      OrvoTest::makeDirectories(inst.dir / "run/END_TOKEN");
    const auto result = c.limit.empty()
                            ? inst.run()
                            : OrvoTest::runLimited(c.limit, OrvoTest::programPath("plumerun"), {}, inst.dir / "run");
    EXPECT_EQ(result.exitStatus, c.status) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_TRUE(OrvoTest::exists(inst.dir / "run/out/xdroutput_1_0"));
    if (c.marker)
    {
      EXPECT_EQ(OrvoTest::readFile(inst.dir / "run/END_TOKEN"), marker);
    }
    EXPECT_FALSE(OrvoTest::exists(inst.dir / "run/parameter.log"));
    const std::vector<std::string> expected = {"END_TOKEN", "out", "wind"};
    EXPECT_EQ(listing(inst.dir / "run"), expected);
  }

  INSTANTIATE_TEST_SUITE_P(
      Cases, PlumeWriteFault,
      ::testing::Values(WriteFaultCase{"markerIsADirectory", true, "", 1,
                                       "Couldn't open file 'out/../END_TOKEN': Is a directory\n", false},
                        WriteFaultCase{"logOnAFullDisk", false, "--fsize=300", 0,
                                       "Warning: Unable to write parameter file './parameter.log'\n", true}),
      [](const auto& info) { return std::string(info.param.name); });

  // the marker on a full disk: no marker at all rather than a partial one
  TEST(EndMarker, FullDiskLeavesNoFile)
  {
    for (const rlim_t limit : {0, 20, 35})
    {
      OrvoTest::TempDir dir("orvo-marker");
      const std::string path = dir / "END_TOKEN";
      std::string text;
      {
        OrvoTest::FileSizeLimit full(limit);
        text = OrvoTest::messageOf([&] { writeEndMarker(path); });
      }
      EXPECT_NE(text.find("IOError ["), std::string::npos) << text;
      EXPECT_NE(text.find("]: Couldn't open file '" + path + "': File too large"), std::string::npos) << text;
      EXPECT_EQ(listing(dir.path()), std::vector<std::string>()) << limit;
    }
  }

  // a second run in the same directory leaves none of the first run's later snapshots, and nothing else
  // goes: other names, directories and links stay, and no link is followed
  TEST(PlumeRun, StaleSnapshotsAreRemovedBeforeTheFirstSnapshot)
  {
    struct Entry
    {
      const char* name;
      char kind; // 'f' file, 'd' directory (with a file inside), 'l' link to a file outside
      bool stays;
    };
    const Entry entries[] = {
        {"xdroutput_5", 'f', false},    {"xdroutput_5_0", 'f', false},  {"xdroutput_10", 'f', false},
        {"xdroutput_10_0", 'f', false}, {"xdroutput_12_3", 'f', false}, {"xdroutput_1x", 'f', true},
        {"xdroutput_", 'f', true},      {"xdroutput__5", 'f', true},    {"xdroutput_5_", 'f', true},
        {"xdroutput_05", 'f', true},    {"xdroutput_5_0_0", 'f', true}, {"xdroutput_5.tmp", 'f', true},
        {"xdroutput5", 'f', true},      {"xdroutputs_5", 'f', true},    {"Xdroutput_5", 'f', true},
        {"other_5", 'f', true},         {"xdroutput_7", 'd', true},     {"xdroutput_8", 'l', true},
        {"xdroutput_8_0", 'l', true},
    };
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "2 2"),
                           {{"dune_orvo.diffusion", "0"}, {"dune_orvo.savestep", "0.1"}, {"dune_orvo.endTime", "0.3"}});
    inst.writeWind([](const Vec&) { return Vec(0.0); });
    const std::string out = inst.dir / "run/out/";
    OrvoTest::writeFile(inst.dir / "outside/target", "kept");
    for (const Entry& e : entries)
      if (e.kind == 'f')
        OrvoTest::writeFile(out + e.name, "stale");
      else if (e.kind == 'd')
        OrvoTest::writeFile(out + e.name + "/xdroutput_9", "stale");
      else
        std::filesystem::create_symlink(inst.dir / "outside/target", out + e.name);

    const auto result = inst.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // steps of 0.05: snapshots 0 to 4
    EXPECT_EQ(countSnapshots(inst), 5);
    EXPECT_EQ(OrvoTest::readFile(inst.dir / "run/END_TOKEN"), marker);
    for (const Entry& e : entries)
      EXPECT_EQ(std::filesystem::symlink_status(out + e.name).type() != std::filesystem::file_type::not_found, e.stays)
          << e.name;
    EXPECT_TRUE(OrvoTest::exists(out + "xdroutput_7/xdroutput_9"));
    EXPECT_EQ(OrvoTest::readFile(inst.dir / "outside/target"), "kept");
    EXPECT_EQ(OrvoTest::readFile(out + "xdroutput_1x"), "stale");
  }

  TEST(PlumeRun, EmptyVentDiscWarnsOnce)
  {
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "2 2"),
                           {{"dune_orvo.vulcano.radius", "0.01"}, {"dune_orvo.endTime", "0.1"}});
    inst.writeWind([](const Vec&) { return Vec(0.0); });
    const auto result = inst.run();
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    const auto first = result.err.find("Warning: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(result.err.find("Warning: ", first + 1), std::string::npos) << result.err;
    EXPECT_EQ(moments(inst.snapshot(countSnapshots(inst) - 1), {0, 0}, {1, 1}, 2, 2).mass, 0.0);
  }

  struct FailureCase
  {
    const char* name;
    std::vector<std::string> args;
    int windLevel;
    int status;          // -1: aborted
    std::string message; // part of standard error
  };

  class PlumeFailure : public ::testing::TestWithParam<FailureCase>
  {
  };

  TEST_P(PlumeFailure, ReportsAndWritesNoMarker)
  {
    const FailureCase& c = GetParam();
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"), {{"fem.io.path", "out"}});
    if (c.windLevel >= 0)
      inst.writeWind([](const Vec&) { return Vec({0.3, 0.1}); }, c.windLevel);
    const auto result = inst.run(c.args);
    if (c.status < 0)
    {
      EXPECT_TRUE(result.aborted()) << result.err;
    }
    else
    {
      EXPECT_EQ(result.exitStatus, c.status) << result.err;
    }
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(OrvoTest::exists(inst.dir / "run/END_TOKEN"));
    EXPECT_FALSE(OrvoTest::exists(inst.dir / "run/parameter.log"));
  }

  INSTANTIATE_TEST_SUITE_P(
      Cases, PlumeFailure,
      ::testing::Values(
          FailureCase{"missingWind", {}, -1, -1, "Error opening master file './wind/field'"},
          FailureCase{"windOfAnotherLevel", {}, 1, 1, "IOError [read:dune/fem/serialoutputmap.hh:"},
          FailureCase{"windOfAnotherLevelMessage",
                      {},
                      1,
                      1,
                      "Number of DoFs does read back does not coincide with number of DoFs required."},
          FailureCase{"zeroSaveStep", {"dune_orvo.savestep:0"}, 0, 1, "Parameter 'dune_orvo.savestep' invalid."},
          FailureCase{"negativeSaveStep", {"dune_orvo.savestep:-0.1"}, 0, 1, "Parameter 'dune_orvo.savestep' invalid."},
          FailureCase{"infiniteSaveStep", {"dune_orvo.savestep:inf"}, 0, 1, "Parameter 'dune_orvo.savestep' invalid."},
          FailureCase{"zeroTimeProviderFactor",
                      {"fem.timeprovider.factor:0"},
                      0,
                      1,
                      "Parameter 'fem.timeprovider.factor' invalid."},
          FailureCase{"zeroCflIncrease", {"fem.ode.cflincrease:0"}, 0, 1, "Parameter 'fem.ode.cflincrease' invalid."},
          FailureCase{"timeDoesNotAdvance",
                      {"dune_orvo.startTime:1e17", "dune_orvo.endTime:2e17"},
                      0,
                      1,
                      "does not advance the time"},
          FailureCase{"newtonNeverConverges", {"fem.ode.iterations:1"}, 0, 1, "InvalidStateException [step:"},
          FailureCase{"noWindFileKey",
                      {"plumerun.windbuild.vector.file:"},
                      0,
                      1,
                      "Parameter 'plumerun.windbuild.vector.file' invalid."},
          FailureCase{
              "badPenalty", {"dgdiffusionflux.penalty:strong"}, 0, 1, "Parameter 'dgdiffusionflux.penalty' invalid."},
          // reading order: save step, then the penalty, then the wind file's name
          FailureCase{"saveStepBeforeOperatorKeys",
                      {"dune_orvo.savestep:0", "dgdiffusionflux.penalty:strong", "plumerun.windbuild.vector.file:"},
                      0,
                      1,
                      "Parameter 'dune_orvo.savestep' invalid."},
          FailureCase{"penaltyBeforeWindFile",
                      {"dgdiffusionflux.penalty:strong", "plumerun.windbuild.vector.file:"},
                      0,
                      1,
                      "Parameter 'dgdiffusionflux.penalty' invalid."}),
      [](const auto& info) { return std::string(info.param.name); });

} // namespace
