// plumerun start-up as a real process: sources and their precedence, the macro grid and its parameter
// block, refinement, grids too large for the memory, the parameter log, exit statuses.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <support/limits.hh>
#include <transport/plumeinstall.hh>

namespace
{
  using OrvoTest::PlumeInstallation;
  typedef PlumeInstallation::Vec Vec;

  // no wind, no diffusion: every step is half the save step, so the number of snapshots tells the end time
  const std::map<std::string, std::string> fixedSteps = {
      {"dune_orvo.diffusion", "0"}, {"dune_orvo.savestep", "0.25"}, {"dune_orvo.endTime", ""}};

  // Counts upwards from snapshot 0 and stops at the first gap, so the result is also the first
  // missing number.
  int countSnapshots(const PlumeInstallation& inst)
  {
    int n = 0;
    while (OrvoTest::exists(inst.dir / ("run/out/xdroutput_" + std::to_string(n))))
      ++n;
    return n;
  }

  // Zero wind at any position. Together with zero diffusion it leaves the save step to set the
  // time step.
  Vec calm(const Vec&)
  {
    return Vec(0.0);
  }

  // steps of 0.125: end 0.5 gives snapshots 0 to 3, end 2 gives 0 to 9
  TEST(PlumerunStartup, CommandLineValueBeatsAFileNamedOnTheCommandLine)
  {
    // The value must win whether it stands before or after the file.
    const std::vector<std::vector<std::string>> orders = {{"dune_orvo.endTime:0.5", "../extra.param"},
                                                          {"../extra.param", "dune_orvo.endTime:0.5"}};
    for (const auto& args : orders)
    {
      // A fresh installation for each order keeps snapshots of the earlier run out of the count.
      PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"), fixedSteps);
      inst.writeWind(calm);
      // The file lies beside the run folder, hence the leading ../ in the arguments.
      OrvoTest::writeFile(inst.dir / "extra.param", "dune_orvo.endTime: 2.0\n");
      const auto result = inst.run(args);
      ASSERT_EQ(result.exitStatus, 0) << result.err;
      // Had the file won, its end time of 2 would have given 10 snapshots.
      EXPECT_EQ(countSnapshots(inst), 4) << args[0];
    }
    // The counter-check: without the command-line value the same file does take effect, so the
    // runs above did not pass merely because it was ignored.
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"), fixedSteps);
    inst.writeWind(calm);
    OrvoTest::writeFile(inst.dir / "extra.param", "dune_orvo.endTime: 2.0\n");
    ASSERT_EQ(inst.run({"../extra.param"}).exitStatus, 0);
    EXPECT_EQ(countSnapshots(inst), 10);
  }

  TEST(PlumerunStartup, MacroGridKeyOnTheCommandLineNeedsNoGridName)
  {
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"));
    // Replaces the global parameters by a comment, which leaves the grid without a name.
    OrvoTest::writeFile(inst.dir / "share/dune-orvo.global.param", "# no grid name\n");
    OrvoTest::writeFile(inst.dir / "other.dgf", PlumeInstallation::dgf("0 0", "1 1", "2 2"));
    {
      const auto result = inst.run();
      // The missing name ends the process by an abort, unlike the exit status 1 of the exceptions
      // tested further down.
      EXPECT_TRUE(result.aborted());
      EXPECT_NE(result.err.find("The parameter 'dune_orvo.macrogridname' has not been set!"), std::string::npos)
          << result.err;
    }
    // the 2 x 2 grid has other element ids than the 4 x 4 one: write its wind
    OrvoTest::writeFile(inst.dir / "share/common/plume.dgf", PlumeInstallation::dgf("0 0", "1 1", "2 2"));
    inst.writeWind(calm);
    // Both keys are given and the one with the dimension must win. none.dgf is never written, so
    // the run could not succeed if the other key were used.
    const auto result = inst.run({"fem.io.macroGridFile_2d:../other.dgf", "fem.io.macroGridFile:../none.dgf"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(
        result.err.find("WARNING: ignoring `fem.io.macroGridFile' because `fem.io.macroGridFile_2d' was also found"),
        std::string::npos)
        << result.err;
    // Three values for each of the 2 x 2 elements. The 4 x 4 grid would give 48.
    EXPECT_EQ(inst.snapshot(0).size(), 12u);
  }

  TEST(PlumerunStartup, GridParameterBlockComesLastAndAfterTheProblem)
  {
    // the save step is read after the block and taken from it; the problem's keys are not
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4",
                                                  "FemParameter\ndune_orvo.savestep: 0.25\n"
                                                  "dune_orvo.endTime: 0.5\n#\n"),
                           {{"dune_orvo.diffusion", "0"}, {"dune_orvo.savestep", ""}, {"dune_orvo.endTime", ""}});
    inst.writeWind(calm);
    const auto result = inst.run();
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    // Save step 0.25 and end time 0.5 from the block give snapshots 0 to 3.
    EXPECT_EQ(countSnapshots(inst), 4);

    // Here the block holds a key that the problem reads. The problem is set up before the block
    // is, so the key counts as missing although the grid file contains it.
    PlumeInstallation late(
        PlumeInstallation::dgf("0 0", "1 1", "4 4", "FemParameter\ndune_orvo.vulcano.radius: 0.1\n#\n"),
        {{"dune_orvo.vulcano.radius", ""}});
    late.writeWind(calm);
    const auto failed = late.run();
    EXPECT_EQ(failed.exitStatus, 1);
    EXPECT_NE(failed.err.find("Parameter 'dune_orvo.vulcano.radius' not found."), std::string::npos) << failed.err;
  }

  struct LevelCase
  {
    // Text rather than a number, so that a value such as 1.5 reaches the program unchanged.
    const char* level;
    // The level on which the wind is written and the snapshot read back; it has to match the
    // refinement the program ends up with.
    int windLevel;
    int status;
    // Expected values in snapshot 0, three for each element. Not read when the run is meant to
    // fail.
    std::size_t dofs;
    const char* message;
  };

  TEST(PlumerunStartup, StartLevelRefinesTheMacroGrid)
  {
    // A level halves the cells along both axes: 4 x 4 at level 2 is 16 x 16, or 256 elements. A
    // negative level counts as 0, and a fraction is refused.
    const LevelCase cases[] = {
        {"0", 0, 0, 3 * 16, ""},
        {"-1", 0, 0, 3 * 16, ""},
        {"2", 2, 0, 3 * 256, ""},
        {"1.5", 1, 1, 0, "Parameter 'dune_orvo.startLevel' invalid."},
    };
    for (const LevelCase& c : cases)
    {
      PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"), {{"dune_orvo.endTime", "0.1"}});
      inst.writeWind(calm, c.windLevel);
      const auto result = inst.run({std::string("dune_orvo.startLevel:") + c.level});
      EXPECT_EQ(result.exitStatus, c.status) << c.level << ": " << result.err;
      // An empty message is found in any output, so this bites just for the refused level.
      EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
      if (c.status == 0)
      {
        EXPECT_EQ(inst.snapshot(0, c.windLevel).size(), c.dofs) << c.level;
      }
    }
  }

  TEST(PlumerunStartup, ParameterLogAndMissingSources)
  {
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"), {{"dune_orvo.endTime", "0.1"}});
    inst.writeWind(calm);
    // The program does not create the log folder, as the second run shows, so it must exist
    // beforehand.
    OrvoTest::makeDirectories(inst.dir / "logs");
    // A parameter file that cannot be read costs a warning and not the run.
    const auto result = inst.run({"missing.param", "fem.prefix:../logs"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_NE(result.err.find("Warning: Unable to read parameter file 'missing.param'"), std::string::npos)
        << result.err;
    const std::string log = OrvoTest::readFile(inst.dir / "logs/parameter.log");
    EXPECT_NE(log.find("fem.parallel.numberofthreads: 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("dune_orvo.savestep: 0.1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("fem.ode.gmrescycles: 15\n"), std::string::npos) << log;

    // a log directory that does not exist is not created: a warning, and the run still succeeds
    const auto noLog = inst.run({"fem.prefix:../nowhere"});
    EXPECT_EQ(noLog.exitStatus, 0) << noLog.err;
    EXPECT_NE(noLog.err.find("Warning: Unable to write parameter file '../nowhere/parameter.log'"), std::string::npos)
        << noLog.err;
    EXPECT_FALSE(OrvoTest::exists(inst.dir / "nowhere"));
    EXPECT_TRUE(OrvoTest::exists(inst.dir / "run/END_TOKEN"));
  }

  // a grid too large for the machine is refused before its spaces are built; memory that runs out while
  // they are built is reported all the same: both name the cells and the memory they need
  struct SizeCase
  {
    // Becomes the name of the test instance, so it must be letters, digits or underscores.
    const char* name;
    // Cells along x and y, as the interval block of the grid file expects them.
    const char* cells; // of the macro grid
    int windLevel;     // -1: no wind field file
    std::vector<std::string> args;
    std::string limit;                 // prlimit option, "" for none
    std::vector<std::string> messages; // parts of standard error
  };

  class PlumerunSize : public ::testing::TestWithParam<SizeCase>
  {
  };

  TEST_P(PlumerunSize, TooLargeGridEndsWithStatusOne)
  {
    const SizeCase& c = GetParam();
    if (!c.limit.empty() && OrvoTest::addressSanitizer)
      GTEST_SKIP() << "the sanitizer's shadow memory does not fit under a data limit";
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", c.cells), {{"dune_orvo.endTime", "0.1"}});
    // The two refused grids get no wind file, so the refusal has to come before the program misses
    // one.
    if (c.windLevel >= 0)
      inst.writeWind(calm, c.windLevel);
    // Both ways start plumerun in the run folder; the second puts it under the limit first.
    const auto result =
        c.limit.empty() ? inst.run(c.args)
                        : OrvoTest::runLimited(c.limit, OrvoTest::programPath("plumerun"), c.args, inst.dir / "run");
    // An ordinary exit status also shows that the process was not killed for lack of memory.
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    for (const std::string& part : c.messages)
      EXPECT_NE(result.err.find(part), std::string::npos) << part << "\n" << result.err;
    // The run must end before the first snapshot is written.
    EXPECT_FALSE(OrvoTest::exists(inst.dir / "run/out/xdroutput_0"));
  }

  // 40000 x 40000 is 1.6e9 cells at once; 50 x 50 refined nine times is 25600 x 25600. The third
  // grid is small enough to be accepted and fails under a data limit of 20 million bytes. The
  // messages are cut around the source line and the memory figure, so those may change without
  // breaking the cases.
  INSTANTIATE_TEST_SUITE_P(
      Cases, PlumerunSize,
      ::testing::Values(
          SizeCase{"macroGrid",
                   "40000 40000",
                   -1,
                   {},
                   "",
                   {"GridError [check:programs/gridmemory.hh:",
                    "]: Refusing a grid of 1600000000 cells (40000 x 40000), which needs about ", " MiB of memory: "}},
          SizeCase{"startLevel",
                   "50 50",
                   -1,
                   {"dune_orvo.startLevel:9"},
                   "",
                   {"GridError [", "a grid of 655360000 cells (25600 x 25600), which needs about "}},
          SizeCase{"memoryRunsOut",
                   "200 200",
                   0,
                   {},
                   "--data=20000000",
                   {"OutOfMemoryError [outOfMemory:programs/gridmemory.hh:",
                    "]: Out of memory on a grid of 40000 cells (200 x 200), which needs about ", " MiB of memory."}}),
      [](const auto& info) { return std::string(info.param.name); });

  TEST(PlumerunStartup, BrokenMacroGridIsAnException)
  {
    // An interval with zero cells along x, a grid file without any block, and a text that lacks
    // the leading keyword.
    const char* const grids[] = {"DGF\nInterval\n0 0\n1 1\n0 4\n#\n", "DGF\n", "not a grid\n"};
    for (const char* grid : grids)
    {
      PlumeInstallation inst(grid);
      const auto result = inst.run();
      EXPECT_EQ(result.exitStatus, 1) << grid << result.err;
      EXPECT_NE(result.err.find("DGFException ["), std::string::npos) << result.err;
    }
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"));
    // A grid file that does not exist must end with the same status. The wording of the error is
    // left open.
    const auto result = inst.run({"fem.io.macroGridFile_2d:../absent.dgf"});
    EXPECT_EQ(result.exitStatus, 1) << result.err;
  }

} // namespace
