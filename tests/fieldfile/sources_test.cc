//! \file
//! \brief The wind field file as plumerun reads it, with its master or its piece a device, a pipe without end
//!        or a file whose read fails: the reader's documented exception and status 1, at once.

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
    const char* file;      // run/wind/<file> is replaced: "field" is the master, "field_0" its piece
    const char* device;    // the file becomes a symbolic link to this, or "" for a pipe
    const char* pipeChunk; // what the pipe's writer repeats without end
    const char* message;   // the end of the documented text
  };

  class EndlessOrFailingFieldFile : public ::testing::TestWithParam<SourceCase>
  {
  };

  TEST_P(EndlessOrFailingFieldFile, EndsPlumerunWithStatusOne)
  {
    const SourceCase& c = GetParam();
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "4 4"));
    inst.writeWind([](const PlumeInstallation::Vec&) { return PlumeInstallation::Vec{0.1, 0.0}; });
    const std::string path = inst.dir / ("run/wind/" + std::string(c.file));
    std::remove(path.c_str());
    const auto pipe = OrvoTest::endlessSource(path, c.device, c.pipeChunk);

    const auto r = inst.run();
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_FALSE(OrvoTest::exists(inst.dir / "run/END_TOKEN"));
  }

  const char* const masterBounds = "]: Master file './wind/field' holds a line longer than 65536 characters or more "
                                   "than 1048576 characters.";
  const char* const streamError = "StreamError [readError:";

  INSTANTIATE_TEST_SUITE_P(
      Sources, EndlessOrFailingFieldFile,
      ::testing::Values(SourceCase{"MasterZeros", "field", "/dev/zero", "", masterBounds},
                        SourceCase{"MasterPipeWithoutLineEnd", "field", "", "field_0", masterBounds},
                        SourceCase{"MasterFailingRead", "field", "/proc/self/mem", "",
                                   "]: Unable to read file: ./wind/field\n"},
                        SourceCase{"PieceFailingRead", "field_0", "/proc/self/mem", "", streamError},
                        SourceCase{"PiecePipe", "field_0", "", "\x01\x02\x03\x04", streamError}),
      [](const ::testing::TestParamInfo<SourceCase>& info) { return std::string(info.param.name); });

} // namespace
