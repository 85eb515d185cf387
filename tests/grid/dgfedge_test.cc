// Macro grid files that once crashed the reader or built unusable grids.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <dune/grid/io/file/dgfparser/dgfexception.hh>
#include <dune/grid/spgrid.hh>

#include "support/process.hh"

namespace
{
  typedef Dune::SPGrid<double, 2> Grid;

  struct DGFCase
  {
    const char* name;
    const char* text;
    const char* message; // part of the DGFException's text, or nullptr when the file is accepted
  };

  class DGFEdge : public ::testing::TestWithParam<DGFCase>
  {
  };

  TEST_P(DGFEdge, RejectsWithDGFExceptionOrBuildsFiniteCells)
  {
    const DGFCase c = GetParam();
    OrvoTest::TempDir dir;
    OrvoTest::writeFile(dir / "macro.dgf", c.text);
    if (!c.message)
    {
      Dune::DGFGridFactory<Grid> factory(dir / "macro.dgf");
      Dune::GridPtr<Grid> grid;
      grid.initialize(factory);
      const auto& level = grid->levelData(0);
      EXPECT_TRUE(std::isfinite(level.hx) && level.hx > 0.0);
      EXPECT_TRUE(std::isfinite(level.hy) && level.hy > 0.0);
      return;
    }
    try
    {
      Dune::DGFGridFactory<Grid> factory(dir / "macro.dgf");
      FAIL() << "accepted";
    }
    catch (const Dune::DGFException& e)
    {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }

  INSTANTIATE_TEST_SUITE_P(
      Files, DGFEdge,
      ::testing::Values(
          // a denormal width split into two cells gives cells of width 0 (dune-grid's parser asserted)
          DGFCase{"denormalCells", "DGF\nInterval\n0 0\n5e-324 1\n2 1\n#\n", "have no finite positive width."},
          // corners of opposite huge values: the width overflows to infinity
          DGFCase{"overflowingWidth", "DGF\nInterval\n-1e308 0\n1e308 1\n2 1\n#\n", "have no finite positive width."},
          DGFCase{"overflowingHeight", "DGF\nInterval\n0 1e308\n1 -1e308\n1 1\n#\n", "have no finite positive width."},
          // each width is positive but their product underflows to 0
          DGFCase{"underflowingArea", "DGF\nINTERVAL\n0 0\n1 15e-324\n1000 1\n#\n", "have no finite positive area."},
          DGFCase{"overflowingArea", "DGF\nInterval\n0 0\n1e200 1e200\n1 1\n#\n", "have no finite positive area."},
          // dune-grid's parser asserted on a map line inside a later interval
          DGFCase{"mapInSecondInterval", "Interval\n1\n2\n2\n2\nmap\n1\n#\n", "a map line may only stand first"},
          DGFCase{"secondMapLine", "DGF\nInterval\nmap 0 1\nmap 1 0\n0 0\n1 1\n2 2\n#\n",
                  "a map line may only stand first"},
          DGFCase{"mapFirst", "DGF\nInterval\nmap 0 1\n0 0\n1 1\n2 2\n#\n", nullptr},
          DGFCase{"hugeButFinite", "DGF\nInterval\n0 -1e7\n1e300 1e7\n2 2\n#\n", nullptr},
          DGFCase{"tinyButPositive", "DGF\nInterval\n0 0\n1e-300 1\n1000 1\n#\n", nullptr}),
      [](const ::testing::TestParamInfo<DGFCase>& info) { return std::string(info.param.name); });

} // namespace
