// Reading the macro grid from DGF files: accepted files and every rejection.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include <dune/grid/spgrid.hh>

#include "support/process.hh"

namespace
{
  typedef Dune::SPGrid<double, 2> Grid;

  // One accepted file and what the grid must report for it. The corners and periodic flags are
  // those of the finished grid, which can differ from the order and the wishes written in the
  // file.
  struct AcceptCase
  {
    const char* name;
    const char* text;
    double x0, y0, x1, y1;
    int nx, ny;
    bool periodicX, periodicY;
    const char* warning; // expected on stderr, "" for none
  };

  class DGFAccept : public ::testing::TestWithParam<AcceptCase>
  {
  };

  // Builds the grid from a file on disk and compares geometry, cell counts, periodic flags and the
  // complete stderr output. A warning that is not listed in the case therefore fails the test too.
  TEST_P(DGFAccept, ReadsDomainCellsAndPeriodicAxes)
  {
    const AcceptCase c = GetParam();
    OrvoTest::TempDir dir;
    OrvoTest::writeFile(dir / "macro.dgf", c.text);
    ::testing::internal::CaptureStderr();
    // The capture encloses just this construction, so the text compared below comes from reading
    // the file and building the grid.
    Dune::GridPtr<Grid> gridPtr(dir / "macro.dgf");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.warning);
    // The reference points into the grid held by gridPtr, which has to stay alive until the last
    // check.
    const Grid& grid = *gridPtr;
    EXPECT_DOUBLE_EQ(grid.lowerLeft()[0], c.x0);
    EXPECT_DOUBLE_EQ(grid.lowerLeft()[1], c.y0);
    EXPECT_DOUBLE_EQ(grid.upperRight()[0], c.x1);
    EXPECT_DOUBLE_EQ(grid.upperRight()[1], c.y1);
    EXPECT_EQ(grid.levelData(0).nx, c.nx);
    EXPECT_EQ(grid.levelData(0).ny, c.ny);
    EXPECT_EQ(grid.isPeriodic(0), c.periodicX);
    EXPECT_EQ(grid.isPeriodic(1), c.periodicY);
  }

  // The corners are sorted per axis: 2 -1 and 0 3 give lower left (0, -1) and upper right (2, 3).
  // A shift makes an axis periodic when it equals the domain width along that axis alone, with
  // either sign, so 2 0 and -2 0 both fit a width of 2. A shift of 1 0 on that domain, a zero
  // shift or a diagonal one is dropped with a warning, and the grid is still built without
  // periodic axes.
  INSTANTIATE_TEST_SUITE_P(
      Files, DGFAccept,
      ::testing::Values(
          AcceptCase{"plain", "DGF\nInterval\n0 0\n1 1\n4 4\n#\n", 0, 0, 1, 1, 4, 4, false, false, ""},
          AcceptCase{"noHeaderSwappedCorners", "interval\n2 -1\n0 3\n5 2\n#\n", 0, -1, 2, 3, 5, 2, false, false, ""},
          AcceptCase{"periodicX", "DGF\nInterval\n0 0\n2 1\n4 2\n#\nPeriodicFaceTransformation\n1 0, 0 1 + 2 0\n#\n", 0,
                     0, 2, 1, 4, 2, true, false, ""},
          AcceptCase{"periodicBoth",
                     "DGF\nInterval\n0 0\n2 1\n4 2\n#\nPeriodicFaceTransformation\n"
                     "1 0, 0 1 + -2 0\n1 0, 0 1 + 0 1\n#\n",
                     0, 0, 2, 1, 4, 2, true, true, ""},
          AcceptCase{"wrongShift", "DGF\nInterval\n0 0\n2 1\n4 2\n#\nPeriodicFaceTransformation\n1 0, 0 1 + 1 0\n#\n",
                     0, 0, 2, 1, 4, 2, false, false,
                     "Tranformation '1 0, 0 1 + 1 0' does not map boundaries on boundaries.\n"},
          AcceptCase{"zeroShift", "DGF\nInterval\n0 0\n2 1\n4 2\n#\nPeriodicFaceTransformation\n1 0, 0 1 + 0 0\n#\n", 0,
                     0, 2, 1, 4, 2, false, false,
                     "Tranformation '1 0, 0 1 + 0 0' does not map boundaries on boundaries.\n"},
          AcceptCase{"diagonalShift",
                     "DGF\nInterval\n0 0\n1 1\n2 2\n#\nPeriodicFaceTransformation\n1 0, 0 1 + 1 1\n#\n", 0, 0, 1, 1, 2,
                     2, false, false, "Tranformation '1 0, 0 1 + 1 1' does not map boundaries on boundaries.\n"}),
      [](const ::testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

  // Takes the second way in, a factory fed from a stream and a pointer filled afterwards. The 6 by
  // 2 cells give 12 elements, and the width 3 over 6 cells gives hx = 0.5.
  TEST(DGF, FactoryReadsFromAStream)
  {
    std::istringstream in("DGF\nInterval\n0 0\n3 1\n6 2\n#\n");
    Dune::DGFGridFactory<Grid> factory(in);
    Dune::GridPtr<Grid> gridPtr;
    gridPtr.initialize(factory);
    EXPECT_EQ(gridPtr->size(0), 12);
    EXPECT_DOUBLE_EQ(gridPtr->levelData(0).hx, 0.5);
    EXPECT_EQ(factory.grid(), nullptr); // handed over once
  }

  // One refused file and the text its exception must end with. When message is empty, the test
  // builds the text from the file's path, which is not known until the temporary directory exists.
  struct RejectCase
  {
    const char* name;
    const char* text;    // nullptr: no file at all
    const char* message; // expected end of what()
  };

  class DGFReject : public ::testing::TestWithParam<RejectCase>
  {
  };

  // The file is refused while the factory is constructed, so no GridPtr is needed. An exception of
  // another type is not caught here and fails the test.
  TEST_P(DGFReject, ThrowsDGFExceptionWithText)
  {
    const RejectCase c = GetParam();
    OrvoTest::TempDir dir;
    const std::string path = dir / "macro.dgf";
    if (c.text)
      OrvoTest::writeFile(path, c.text);
    try
    {
      Dune::DGFGridFactory<Grid> factory(path);
      FAIL() << "no exception";
    }
    catch (const Dune::DGFException& e)
    {
      std::string expected = c.message;
      if (expected.empty())
        expected = "Unable to open file: " + path + ".";
      const std::string what = e.what();
      // Without this check a shorter text would make the unsigned difference below wrap round, and
      // substr would throw std::out_of_range instead of reporting a mismatch.
      ASSERT_GE(what.size(), expected.size()) << what;
      // The end of the text is compared, so whatever the exception puts in front of its message
      // does not matter.
      EXPECT_EQ(what.substr(what.size() - expected.size()), expected) << what;
    }
  }

  // Cases with two mistakes pin the order of the checks: dimension3ZeroCount must report the
  // dimension rather than the zero count, and twoIntervalsOneEmpty the second block rather than
  // its empty axis. A count such as 4.5 is reported like a missing value. In equalCorners the
  // corners (0, 1) and (1, 1) coincide along axis 1. The file of tooManyCells asks for 10^10
  // cells, more than a 32-bit int can count.
  INSTANTIATE_TEST_SUITE_P(
      Files, DGFReject,
      ::testing::Values(
          RejectCase{"missingFile", nullptr, ""},
          RejectCase{"noInterval", "DGF\nVertex\n0 0\n#\n",
                     "DGF stream must contain an interval block to be used with SPGrid< ct, 2 >."},
          RejectCase{"twoIntervals", "DGF\nInterval\n0 0\n1 1\n2 2\n1 0\n2 1\n2 2\n#\n",
                     "SPGrid< ct, 2 > can only handle 1 interval block."},
          RejectCase{"dimension3", "DGF\nInterval\n0 0 0\n1 1 1\n2 2 2\n#\n",
                     "SPGrid< ct, 2 cannot handle an interval of dimension 3."},
          RejectCase{"fractionalCount", "DGF\nInterval\n0 0\n1 1\n4.5 4\n#\n", "Not enough values."},
          RejectCase{"missingCount", "DGF\nInterval\n0 0\n1 1\n4\n#\n", "Not enough values."},
          RejectCase{"shortUpperCorner", "DGF\nInterval\n0 0\n1\n4 4\n#\n", "Not enough values."},
          RejectCase{"zeroCount", "DGF\nInterval\n0 0\n1 1\n0 4\n#\n",
                     "the number of cells must be at least 1 along every axis (got 0 along axis 0)."},
          RejectCase{"negativeCount", "DGF\nInterval\n0 0\n1 1\n4 -2\n#\n",
                     "the number of cells must be at least 1 along every axis (got -2 along axis 1)."},
          RejectCase{"equalCorners", "DGF\nInterval\n0 1\n1 1\n4 4\n#\n",
                     "the two corners must differ along every axis (axis 1)."},
          RejectCase{"notAShift", "DGF\nInterval\n0 0\n1 1\n4 4\n#\nPeriodicFaceTransformation\n0 1, 1 0 + 1 0\n#\n",
                     "SPGrid< ct, 2 > can only handle shifts as periodic face transformations."},
          RejectCase{"dimension3ZeroCount", "DGF\nInterval\n0 0 0\n1 1 1\n0 2 2\n#\n",
                     "SPGrid< ct, 2 cannot handle an interval of dimension 3."},
          RejectCase{"dimension1NegativeCount", "DGF\nInterval\n0\n1\n-4\n#\n",
                     "SPGrid< ct, 2 cannot handle an interval of dimension 1."},
          RejectCase{"twoIntervalsOneEmpty", "DGF\nInterval\n0 0\n1 1\n2 2\n1 0\n2 1\n0 2\n#\n",
                     "SPGrid< ct, 2 > can only handle 1 interval block."},
          RejectCase{"tooManyCells", "DGF\nInterval\n0 0\n1 1\n100000 100000\n#\n", "cells are too many."}),
      [](const ::testing::TestParamInfo<RejectCase>& info) { return std::string(info.param.name); });

  // Tests both bounds from each side: a file exactly at a bound is read, one just past it is
  // refused.
  TEST(DGF, LinesAndFilesPastTheirBoundsAreRejected)
  {
    // a comment line may be as long as the line bound, the file as long as the file bound
    const std::string grid = "DGF\nInterval\n0 0\n1 1\n4 4\n#\n";
    // The percent sign and 2^20 - 1 letters make 1048576 characters, the line end not counted.
    // Putting "%x" in front lengthens the same line by two and takes it past the bound.
    const std::string longestLine = "%" + std::string((std::size_t(1) << 20) - 1, 'x') + "\n";
    // These are 4194304 line ends. Cutting off as many as the grid text has characters, 27, makes
    // the whole file exactly as long as the bound; without the cut it is 27 too long, although
    // each line is short.
    const std::string shortLines(std::size_t(4) << 20, '\n');
    const struct
    {
      std::string text;
      bool accepted;
    } cases[] = {
        {grid + longestLine, true},
        {grid + "%x" + longestLine, false},
        {grid + shortLines.substr(grid.size()), true},
        {grid + shortLines, false},
    };
    OrvoTest::TempDir dir;
    const std::string path = dir / "macro.dgf";
    for (const auto& c : cases)
    {
      OrvoTest::writeFile(path, c.text);
      if (c.accepted)
      {
        Dune::GridPtr<Grid> gridPtr(path);
        // The 4 by 4 cells must survive the long tail, so the file was read and not just
        // tolerated.
        EXPECT_EQ(gridPtr->size(0), 16);
        continue;
      }
      try
      {
        Dune::GridPtr<Grid> gridPtr(path);
        // Unlike FAIL(), this records the failure without leaving the test, so the remaining cases
        // still run.
        ADD_FAILURE() << "a file of " << c.text.size() << " characters was accepted";
      }
      catch (const Dune::DGFException& e)
      {
        EXPECT_NE(std::string(e.what()).find("File '" + path +
                                             "' holds a line longer than 1048576 characters "
                                             "or more than 4194304 characters."),
                  std::string::npos)
            << e.what();
      }
    }
  }

} // namespace
