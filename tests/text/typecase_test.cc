//! \file
//! \brief TypeCase: search path, default font and its measures, the state stack, fallback and cache.

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/orvo/text/typecase.hh>

#include "textcheck.hh"

namespace
{
  using Dune::Orvo::TypeCase;
  using OrvoTest::fontDirectory;

  using TrueTypeFontPointer = Dune::Orvo::TrueTypeFont*;
  // Held as std::string so that the expressions in pathCases can join it with literals. It has to
  // stand before that table: both are initialised at run time, in the order in which they appear.
  const std::string fontDir = fontDirectory;

  // Expects opaque black, style 0 and no leading. The font is left to the caller, because this
  // state can exist without one.
  void expectFreshState(const TypeCase::FontState& state)
  {
    EXPECT_EQ(state.color, (Dune::FieldVector<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(state.style, 0);
    EXPECT_EQ(state.leading, 0.0f);
  }

  // --- search path ------------------------------------------------------------------------------

  struct PathCase
  {
    // Becomes the suffix of the test's name, so it must be unique and hold only characters
    // GoogleTest accepts there.
    const char* name;
    std::string path;
    std::vector<std::string> directories;
  };
  // GoogleTest finds this overload by argument-dependent lookup; without it a failing case would
  // be printed as raw bytes.
  void PrintTo(const PathCase& c, std::ostream* os)
  {
    *os << c.name;
  }

  class TypeCasePath : public ::testing::TestWithParam<PathCase>
  {
  };

  TEST_P(TypeCasePath, KeepsTheNonEmptyPiecesInOrder)
  {
    OrvoTest::setFontParameters(GetParam().path);
    TypeCase fonts;
    fonts.setup();
    // ":/nonexistent::" + fontDir + ":" splits into five pieces, three of them empty, which leaves
    // two directories. A directory that does not exist keeps its place, and a trailing slash is
    // not removed.
    EXPECT_EQ(fonts.searchPath, GetParam().directories);
    ASSERT_EQ(fonts.states.size(), 1u);
    ASSERT_NE(fonts.defaultFont, nullptr);
    EXPECT_EQ(fonts.top().font, fonts.defaultFont);
  }

  const PathCase pathCases[] = {
      {"One", fontDir, {fontDir}},
      {"LeadingColons", "::" + fontDir, {fontDir}},
      {"EmptyPiecesEverywhere", ":/nonexistent::" + fontDir + ":", {"/nonexistent", fontDir}},
      {"TrailingSlash", fontDir + "/", {fontDir + "/"}},
  };

  INSTANTIATE_TEST_SUITE_P(Split, TypeCasePath, ::testing::ValuesIn(pathCases),
                           [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

  TEST(TypeCase, DefaultFontInNoDirectoryThrowsAndLeavesAFreshState)
  {
    // The first two paths yield no directory at all, the third one directory without the font; all
    // must end in the same error.
    for (const std::string path : {":", "::", "/nonexistent"})
    {
      OrvoTest::setFontParameters(path);
      TypeCase fonts;
      const std::string what = OrvoTest::thrownText([&] { fonts.setup(); });
      EXPECT_TRUE(OrvoTest::hasDuneForm(what, "Dune::InvalidStateException", "setFont", "dune/orvo/text/typecase.cc",
                                        "Unable to load default font 'DejaVuSans'."))
          << "path " << path;
      // The state is already on the stack when opening the font fails, so the throw leaves one
      // entry with a null font rather than an empty stack.
      ASSERT_EQ(fonts.states.size(), 1u);
      EXPECT_EQ(fonts.states.back().font, nullptr);
      expectFreshState(fonts.states.back());
    }
  }

  TEST(TypeCase, MissingRequiredKeyIsTheTablesError)
  {
    // With an empty table the lookup of a required key fails inside setup(), and its exception
    // must come through unchanged, not as an InvalidStateException.
    Dune::Parameter::clear();
    TypeCase fonts;
    EXPECT_THROW(fonts.setup(), Dune::ParameterNotFound);
  }

  // --- default measures -------------------------------------------------------------------------

  class TypeCaseDefaultStyle : public ::testing::TestWithParam<int>
  {
  };

  TEST_P(TypeCaseDefaultStyle, MeasuresTheDefaultFontInItsDefaultStyle)
  {
    const int styleKey = GetParam();
    // A negative key leaves defaultstyle out of the table, and the style must then come out as 0.
    const int style = styleKey < 0 ? 0 : styleKey;
    const int size = 16;
    OrvoTest::setFontParameters(fontDir, size, styleKey);
    const OrvoTest::Measure measure(OrvoTest::defaultFontFile(), size);

    TypeCase fonts;
    // Set before setup(), since the leading depends on it. The two factors differ so that a mix-up
    // of horizontal and vertical scale shows.
    fonts.scale = Dune::FieldVector<float, 2>{2.0f, 3.0f};
    fonts.setup();
    // the handle last drew in another style: the blank is still measured in the default one
    TTF_SetFontStyle(fonts.defaultFont->font, style == 1 ? 2 : 1);
    // Measures again while the handle carries a foreign style: bold for the default styles 0 and
    // 2, italic for 1.
    fonts.reset();

    EXPECT_EQ(fonts.spaceWidth, measure.width(" ", style));
    // SDL_ttf gives the descent as a negative number, so subtracting it adds the part below the
    // baseline.
    EXPECT_EQ(fonts.lineHeight, measure.ascent() - measure.descent());
    EXPECT_EQ(fonts.top().style, style);
    // A fifth of the line height, divided by the vertical scale: a height of 18 would give 18 / 3
    // * 0.2 = 1.2. The comparison is exact, so the order of the operations matters.
    EXPECT_EQ(fonts.top().leading, float(fonts.lineHeight) / 3.0f * 0.2f);
    EXPECT_EQ(fonts.top().color, (Dune::FieldVector<float, 4>{0.0f, 0.0f, 0.0f, 1.0f}));
  }

  // A minus sign is not allowed in a test name, hence "Absent" for -1.
  INSTANTIATE_TEST_SUITE_P(Styles, TypeCaseDefaultStyle, ::testing::Values(-1, 0, 1, 2),
                           [](const ::testing::TestParamInfo<int>& info)
                           { return info.param < 0 ? std::string("Absent") : "Style" + std::to_string(info.param); });

  TEST(TypeCase, BoldBlankIsWiderThanTheNormalOne)
  {
    // keeps the default-style test above meaningful for this font and size
    const OrvoTest::Measure measure(OrvoTest::defaultFontFile(), 16);
    EXPECT_NE(measure.width(" ", 1), measure.width(" ", 0));
  }

  // --- the stack --------------------------------------------------------------------------------

  class TypeCaseStack : public ::testing::Test
  {
  protected:
    void SetUp() override
    {
      // A default style other than 0 lets the tests tell a restored default from a merely zeroed
      // state.
      OrvoTest::setFontParameters(fontDir, 16, 2);
      fonts.setup();
    }
    TypeCase fonts;
  };

  TEST_F(TypeCaseStack, SecondSetupOpensNothingAgain)
  {
    const auto path = fonts.searchPath;
    TrueTypeFontPointer first = fonts.defaultFont;
    // The second state must be gone after the next setup(), which starts the stack over but keeps
    // the search path and the cached font.
    fonts.push();
    fonts.setup();
    EXPECT_EQ(fonts.searchPath, path);
    EXPECT_EQ(fonts.states.size(), 1u);
    EXPECT_EQ(fonts.fontCache.size(), 1u);
    EXPECT_EQ(fonts.defaultFont, first);
  }

  TEST_F(TypeCaseStack, PushCopiesAndPopRestores)
  {
    const TypeCase::FontState before = fonts.top();
    fonts.push();
    ASSERT_EQ(fonts.states.size(), 2u);
    // Each field compared below is changed first, so one that pop() failed to restore would be
    // noticed.
    fonts.top().color = Dune::FieldVector<float, 4>{1.0f, 0.0f, 0.0f, 1.0f};
    fonts.top().style = 1;
    fonts.top().leading = 7.0f;
    fonts.setFont({OrvoTest::fontName, 30});
    fonts.pop();
    ASSERT_EQ(fonts.states.size(), 1u);
    EXPECT_EQ(fonts.top().font, before.font);
    EXPECT_EQ(fonts.top().color, before.color);
    EXPECT_EQ(fonts.top().style, before.style);
    EXPECT_EQ(fonts.top().leading, before.leading);
  }

  TEST_F(TypeCaseStack, PopOfTheLastStateSetsUpAgain)
  {
    const float leading = fonts.top().leading;
    fonts.top().style = 0;
    fonts.top().leading = 0.0f;
    fonts.setFont({OrvoTest::fontName, 30});
    // Removing the only state must not leave the stack empty: the defaults return, including style
    // 2 and the computed leading.
    fonts.pop();
    ASSERT_EQ(fonts.states.size(), 1u);
    EXPECT_EQ(fonts.top().font, fonts.defaultFont);
    EXPECT_EQ(fonts.top().style, 2);
    EXPECT_EQ(fonts.top().leading, leading);
  }

  TEST(TypeCase, UseBeforeSetupIsRefusedOrSetsUp)
  {
    OrvoTest::setFontParameters(fontDir);
    TypeCase fonts;
    // push() and top() need an existing state and refuse to work without one, whereas pop()
    // creates it.
    EXPECT_THROW(fonts.push(), Dune::InvalidStateException);
    EXPECT_THROW(fonts.top(), Dune::InvalidStateException);
    fonts.pop(); // an empty stack is set up
    ASSERT_EQ(fonts.states.size(), 1u);
    EXPECT_NE(fonts.top().font, nullptr);
  }

  // --- fonts and fallback -----------------------------------------------------------------------

  TEST_F(TypeCaseStack, MissingFontFallsBackOnceWithAWarning)
  {
    fonts.top().style = 1;
    fonts.top().leading = 3.0f;
    ::testing::internal::CaptureStderr();
    fonts.setFont({"NoSuchFont", 12});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Font 'NoSuchFont' not found, using default font instead.\n");
    EXPECT_EQ(fonts.top().font, fonts.defaultFont);
    EXPECT_EQ(fonts.top().style, 1);
    EXPECT_EQ(fonts.top().leading, 3.0f);

    // Moves away from the default font, so that the second fallback has to select it again. The
    // repeated request stays silent because the first miss was remembered.
    fonts.setFont({OrvoTest::fontName, 20});
    ::testing::internal::CaptureStderr();
    fonts.setFont({"NoSuchFont", 12});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(fonts.top().font, fonts.defaultFont);
  }

  TEST(TypeCase, FontsAreLookedUpAndOpenedOncePerNameAndSize)
  {
    OrvoTest::TempDir extra("orvo-fonts");
    OrvoTest::setFontParameters(extra.path() + ":" + fontDir);
    TypeCase fonts;
    fonts.setup();

    ::testing::internal::CaptureStderr();
    fonts.setFont({"Extra", 10});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Font 'Extra' not found, using default font instead.\n");

    // The font appears only after size 10 was looked up in vain. Size 12 is a new key and finds
    // the file; size 10 keeps the default font it was given before.
    OrvoTest::writeFile(extra / "Extra.ttf", OrvoTest::readFile(OrvoTest::defaultFontFile()));
    ::testing::internal::CaptureStderr();
    fonts.setFont({"Extra", 12});
    TrueTypeFontPointer extra12 = fonts.top().font;
    fonts.setFont({"Extra", 10});
    TrueTypeFontPointer extra10 = fonts.top().font;
    fonts.setFont({"Extra", 12});
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ASSERT_NE(extra12, nullptr);
    EXPECT_NE(extra12, fonts.defaultFont);
    EXPECT_EQ(extra10, fonts.defaultFont);
    EXPECT_EQ(fonts.top().font, extra12);
    // The default font at size 16, "Extra" at 10, which points to the default font, and "Extra" at
    // 12. The repeated requests add nothing.
    EXPECT_EQ(fonts.fontCache.size(), 3u);
  }

} // namespace
