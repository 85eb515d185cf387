// Cursor pictures too large for SDL's cursor: an IOError instead of bitmaps of quadratic size.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <SDL.h>

#include <dune/common/exceptions.hh>
#include <dune/orvo/cursor.hh>

#include "support/process.hh"

namespace
{
  class CursorSize : public ::testing::Test
  {
  protected:
    static void SetUpTestSuite()
    {
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }
  };

  TEST_F(CursorSize, LargestPictureIsTakenOneMoreIsRefused)
  {
    struct Case
    {
      const char* name;
      std::size_t width, height;
      const char* message; // nullptr: accepted
    } cases[] = {
        {"largest", 1024, 1024, nullptr},
        // 64 kB of text gave 32768 x 32769 pixels: 256 MB of bitmaps, and SDL's save area of
        // width x height x 4 bytes overflowed its int
        {"wide", 32768, 2, ": Cursor of 32768 x 2 pixels is too large (at most 1024 x 1024)."},
        {"tall", 1, 1025, ": Cursor of 1 x 1025 pixels is too large (at most 1024 x 1024)."},
    };
    for (const Case& c : cases)
    {
      OrvoTest::TempDir dir;
      const std::string file = dir / "c.cur";
      OrvoTest::writeFile(file, std::string(c.width, 'x') + "\n" + std::string(c.height - 1, '\n'));
      try
      {
        Dune::Orvo::MouseCursor cursor(file);
        EXPECT_FALSE(c.message) << c.name;
        ASSERT_TRUE(cursor.handle()) << c.name;
        EXPECT_EQ(cursor.handle()->area.w, int(c.width)) << c.name;
        EXPECT_EQ(cursor.handle()->area.h, int(c.height)) << c.name;
      }
      catch (const Dune::IOError& e)
      {
        ASSERT_TRUE(c.message) << c.name << ": " << e.what();
        const std::string what = e.what();
        EXPECT_EQ(what.substr(what.find("]: ") + 3), file + c.message) << c.name;
      }
    }
  }

} // namespace
