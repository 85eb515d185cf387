//! \file
//! \brief MouseCursor: the bytes handed to SDL for small pictures, every fault text, SDL life-cycle guards.

#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>

#include <dune/orvo/cursor.hh>

#include "support/process.hh"

namespace
{
  using Dune::Orvo::MouseCursor;

  // Each test gets a directory of its own, while SDL is started once for the whole suite. A test
  // that shuts the video subsystem down therefore has to bring it back up, or the tests after it
  // run without video.
  class CursorTest : public testing::Test
  {
  public:
    // The dummy driver needs no display and is enough for cursors.
    static void SetUpTestSuite()
    {
      // This has to precede SDL_Init, because SDL picks its video driver from the environment
      // while the subsystem starts. The last argument 1 replaces a value the user may have set.
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    }
    static void TearDownTestSuite() { SDL_Quit(); }

  protected:
    // The file name is fixed, so a second call in the same test refers to the same path. Tests
    // with two cursors construct the first one before they write the next picture.
    std::string write(const std::string& text)
    {
      const std::string path = dir / "cursor.txt";
      OrvoTest::writeFile(path, text);
      return path;
    }
    OrvoTest::TempDir dir;
  };

  struct PictureCase
  {
    const char* name;
    // In the pictures x, . and a blank stand for a black, a white and a transparent pixel. X, :
    // and ^ are the same three colours with the hot spot on them.
    std::string text;
    // The width is the longest row rounded up to a multiple of 8. The hot spot is counted from 0,
    // column first, then row.
    int width, height, hotX, hotY;
    std::vector<int> data, mask; // row by row, width / 8 bytes a row
    bool warns;                  // no hot spot
  };

  // The leftmost pixel is the highest bit: "x." sets the top two mask bits (0xc0) but only the
  // first data bit (0x80). Nine columns need two bytes a row, so the ninth x is the 0x80 of the
  // second byte. A line that starts with a hash yields no row, whereas " # only a comment" is cut
  // to an empty row and pushes the hot spot down to row 2. "X x x#tip" loses its third x because
  // the cut is at the blank before it, which leaves 101 in the top bits, 0xa0.
  const PictureCase pictureCases[] = {
      {"TwoRowsHotSpotBelow", "x.\nX \n", 8, 2, 0, 1, {0x80, 0x80}, {0xc0, 0x80}, false},
      {"NineColumnsRoundUpToSixteen", "xxxxxxxxx\n.^\n", 16, 2, 1, 1, {0xff, 0x80, 0, 0}, {0xff, 0x80, 0x80, 0}, false},
      {"WhiteHotSpotAndShortRows", "....\n..:\n.\n", 8, 3, 2, 1, {0, 0, 0}, {0xf0, 0xe0, 0x80}, false},
      {"CommentsCutAtTheBlankBeforeTheHash",
       "# title\n.xx. # tip\n # only a comment\n^\n",
       8,
       3,
       0,
       2,
       {0x60, 0, 0},
       {0xf0, 0, 0},
       false},
      {"LastLineWithoutLineFeedIsLost", "x\nX", 8, 1, 0, 0, {0x80}, {0x80}, true},
      {"BlankColumnsAreTransparent", "x      x\n", 8, 1, 0, 0, {0x81}, {0x81}, true},
      {"CutAtTheLastBlankBeforeTheHash", "X x x#tip\n", 8, 1, 0, 0, {0xa0}, {0xa0}, false},
  };

  class CursorPicture : public CursorTest, public testing::WithParamInterface<PictureCase>
  {
  };

  TEST_P(CursorPicture, BytesAndHotSpot)
  {
    const PictureCase& c = GetParam();
    const std::string path = write(c.text);
    // The constructor reads the picture and prints the warning, so the capture surrounds it alone;
    // later failure messages still reach the terminal.
    testing::internal::CaptureStderr();
    MouseCursor cursor(path);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, c.warns ? path + ": No hot spot defined, using (0,0).\n" : "");

    const SDL_Cursor* sdl = cursor.handle();
    ASSERT_NE(sdl, nullptr) << SDL_GetError();
    EXPECT_EQ(sdl->area.w, c.width);
    EXPECT_EQ(sdl->area.h, c.height);
    EXPECT_EQ(sdl->hot_x, c.hotX);
    EXPECT_EQ(sdl->hot_y, c.hotY);
    // This checks the table row against itself before the loop indexes by it: 16 x 2 pixels need
    // 16 / 8 * 2 = 4 bytes.
    ASSERT_EQ(c.data.size(), std::size_t(c.width / 8 * c.height));
    for (std::size_t i = 0; i < c.data.size(); ++i)
    {
      EXPECT_EQ(sdl->data[i], c.data[i]) << "data byte " << i;
      // The equality holds because each data bit in the table is set in the mask too, for example
      // 0x80 | 0xc0 == 0xc0. A new case with a data bit outside its mask would fail here.
      EXPECT_EQ(sdl->mask[i], c.mask[i]) << "mask byte " << i; // SDL stores mask | data: equal here
    }
  }

  // The case name becomes the suffix of the test name, so it must be unique within the table and
  // free of blanks and punctuation.
  INSTANTIATE_TEST_SUITE_P(Pictures, CursorPicture, testing::ValuesIn(pictureCases),
                           [](const testing::TestParamInfo<PictureCase>& info) { return info.param.name; });

  struct FaultCase
  {
    const char* name;
    std::string text;
    std::string message; // after "<file>: "
  };

  // X and ^ count as two hot spots although their colours differ. Codes such as 0, 9 and 13 are
  // reported as numbers, but 0x7f and 0xc8 as the raw character. The NUL case gives its length of
  // 4, since the string would otherwise end at the NUL. In the last case the o of the first row
  // wins over the tab in the second.
  const FaultCase faultCases[] = {
      {"SecondHotSpot", "x.\nX \n^\n", "Multiple hot spots."},
      {"CarriageReturn", "x.\r\nX\r\n", "Invalid control character (13)."},
      {"Tab", "x\tx\n", "Invalid control character (9)."},
      {"HashWithoutBlank", "xx.x#comment\n", "Invalid character (#)."},
      {"ByteTwoHundred", "x\xc8\n", "Invalid character (\xc8)."},
      {"Letter", ".o\n", "Invalid character (o)."},
      {"NulByte", std::string("x\0x\n", 4), "Invalid control character (0)."},
      {"Delete", "x\x7f\n", "Invalid character (\x7f)."},
      {"FirstFaultInReadingOrder", "x:o\n\t\n", "Invalid character (o)."},
  };

  class CursorFault : public CursorTest, public testing::WithParamInterface<FaultCase>
  {
  };

  // Exceptions of another type pass through and fail the test. The fallback text cannot match the
  // prefix that expectIOError() demands, so a missing exception fails as well.
  std::string thrownText(const std::string& path)
  {
    try
    {
      MouseCursor cursor(path);
    }
    catch (const Dune::IOError& e)
    {
      return e.what();
    }
    return "no exception";
  }

  // Only the start and the end of the text are compared. The source position between the colon and
  // the bracket may change with each edit of cursor.cc.
  void expectIOError(const std::string& what, const std::string& message)
  {
    const std::string prefix = "Dune::IOError [MouseCursor:dune/orvo/cursor.cc:";
    EXPECT_EQ(what.substr(0, prefix.size()), prefix) << what;
    const std::string suffix = "]: " + message;
    // Without this stop the subtraction below would wrap around for a short text and substr would
    // throw std::out_of_range.
    ASSERT_GE(what.size(), suffix.size()) << what;
    EXPECT_EQ(what.substr(what.size() - suffix.size()), suffix);
  }

  TEST_P(CursorFault, IsAnIOErrorWithItsText)
  {
    const std::string path = write(GetParam().text);
    expectIOError(thrownText(path), path + ": " + GetParam().message);
  }

  INSTANTIATE_TEST_SUITE_P(Faults, CursorFault, testing::ValuesIn(faultCases),
                           [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

  TEST_F(CursorTest, MissingFile)
  {
    const std::string path = dir / "none.txt";
    expectIOError(thrownText(path), "Unable to open '" + path + "'.");
  }

  // An empty picture is no fault for the constructor: it warns and leaves a null handle, so users
  // of handle() have to expect null.
  TEST_F(CursorTest, EmptyFileWarnsAndSdlRefusesTheZeroSize)
  {
    const std::string path = write("");
    testing::internal::CaptureStderr();
    MouseCursor cursor(path);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), path + ": No hot spot defined, using (0,0).\n");
    EXPECT_EQ(cursor.handle(), nullptr);
    Dune::Orvo::setCursor(cursor); // harmless with the refused handle
  }

  TEST_F(CursorTest, SetHideShow)
  {
    MouseCursor cursor(write("X.\n"));
    Dune::Orvo::setCursor(cursor);
    EXPECT_EQ(SDL_GetCursor(), cursor.handle());
    Dune::Orvo::hideCursor();
    // The argument -1 only queries the state, 0 for hidden and 1 for shown, and leaves it as it
    // is.
    EXPECT_EQ(SDL_ShowCursor(-1), 0);
    Dune::Orvo::showCursor();
    EXPECT_EQ(SDL_ShowCursor(-1), 1);
  }

  TEST_F(CursorTest, CreationNeedsSdlVideo)
  {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    try
    {
      MouseCursor cursor(write("X\n"));
      ADD_FAILURE() << "no exception";
    }
    catch (const Dune::InvalidStateException& e)
    {
      // rfind with start position 0 can match only at the beginning, so this is a test for the
      // prefix.
      EXPECT_EQ(std::string(e.what()).rfind("Dune::InvalidStateException [MouseCursor:", 0), 0u) << e.what();
    }
    // This stands behind the try block so that video returns whether or not the constructor threw.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }

  // There is no expectation on the cursors themselves: a second free would show as a crash or in a
  // memory checker. Both destructors run at the end of the inner block, when video is already
  // down.
  TEST_F(CursorTest, CurrentCursorOutlivingSdlIsNotFreedTwice)
  {
    {
      MouseCursor current(write("X.\n"));
      // This one is never made current, so SDL does not free it on shutdown, and its destructor
      // meets the other case.
      MouseCursor other(write(".X\n"));
      Dune::Orvo::setCursor(current);
      SDL_QuitSubSystem(SDL_INIT_VIDEO); // frees the current cursor
    }
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }

} // namespace
