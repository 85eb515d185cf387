// The shipped example installation: windbuild, then plumerun, from a folder beside a copy of share/.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include <support/process.hh>

namespace
{
  TEST(ShippedExample, WindThenTransportWritesSnapshotsAndMarker)
  {
    OrvoTest::TempDir dir("example");
    std::filesystem::copy(std::string(ORVO_SOURCE_DIR) + "/share", dir / "share",
                          std::filesystem::copy_options::recursive);
    OrvoTest::makeDirectories(dir / "run");

    const auto wind = OrvoTest::runProcess(OrvoTest::programPath("windbuild"), {}, dir / "run");
    ASSERT_EQ(wind.exitStatus, 0) << wind.err;
    const auto plume = OrvoTest::runProcess(OrvoTest::programPath("plumerun"), {}, dir / "run");
    ASSERT_EQ(plume.exitStatus, 0) << plume.err;
    EXPECT_EQ(plume.out, "");

    // save step 0.1 up to 0.9: snapshot 0, nine inside the loop, the final one
    for (int n = 0; n <= 10; ++n)
    {
      EXPECT_TRUE(OrvoTest::exists(dir / ("run/plume/xdroutput_" + std::to_string(n)))) << n;
      // 2500 elements of 3 values: 4 + 2500 * (16 + 24) bytes
      EXPECT_EQ(std::filesystem::file_size(dir / ("run/plume/xdroutput_" + std::to_string(n) + "_0")), 100004u) << n;
    }
    EXPECT_FALSE(OrvoTest::exists(dir / "run/plume/xdroutput_11"));
    EXPECT_EQ(OrvoTest::readFile(dir / "run/END_TOKEN"), "The eagle has landed on his beagle!\n");
    EXPECT_TRUE(OrvoTest::exists(dir / "run/parameter.log"));
  }
} // namespace
