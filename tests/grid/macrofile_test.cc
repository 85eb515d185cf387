//! \file
//! \brief The macro grid file as plumerun and windbuild read it: a device, a pipe without end and a file
//!        whose read fails end both programs at once with the grid reader's DGFException and status 1.

#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include <unistd.h>

#include <transport/plumeinstall.hh>

namespace
{
  using OrvoTest::PlumeInstallation;

  struct SourceCase
  {
    const char* name;
    const char* device;    // the macro grid file is a symbolic link to this, or "" for a pipe
    const char* pipeChunk; // what the pipe's writer repeats without end
    bool readError;        // the documented text is the failed read's rather than the bounds'
  };

  class EndlessOrFailingMacroGrid : public ::testing::TestWithParam<SourceCase>
  {
  };

  TEST_P(EndlessOrFailingMacroGrid, EndsBothProgramsWithStatusOne)
  {
    const SourceCase& c = GetParam();
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"));
    const std::string grid = inst.dir / "share/common/plume.dgf";
    std::remove(grid.c_str());
    const auto pipe = OrvoTest::endlessSource(grid, c.device, c.pipeChunk);

    // the programs name the file as the path parameter file spells the directory
    const std::string path = "../share/common/plume.dgf";
    const std::string message = c.readError ? "Unable to read file: " + path + "."
                                            : "File '" + path +
                                                  "' holds a line longer than 1048576 characters "
                                                  "or more than 4194304 characters.";
    for (const char* program : {"plumerun", "windbuild"})
    {
      const auto r = OrvoTest::runProcess(OrvoTest::programPath(program), {}, inst.dir / "run", 20);
      EXPECT_EQ(r.exitStatus, 1) << program << ": " << r.err;
      EXPECT_NE(r.err.find("DGFException ["), std::string::npos) << program << ": " << r.err;
      EXPECT_NE(r.err.find(message), std::string::npos) << program << ": " << r.err;
    }
  }

  INSTANTIATE_TEST_SUITE_P(Sources, EndlessOrFailingMacroGrid,
                           ::testing::Values(SourceCase{"Zeros", "/dev/zero", "", false},
                                             SourceCase{"PipeOfShortLines", "", "Interval\n", false},
                                             SourceCase{"PipeWithoutLineEnd", "", "0 0 1 1 4 4 ", false},
                                             SourceCase{"FailingRead", "/proc/self/mem", "", true}),
                           [](const ::testing::TestParamInfo<SourceCase>& info)
                           { return std::string(info.param.name); });

} // namespace
