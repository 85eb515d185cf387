//! \file
//! \brief TextParser: markup to exact debug prints of the boxes, every error and warning text,
//!        macros, file inclusion and the bounds of nested parses.

#include <sys/resource.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/orvo/text/parser.hh>

#include "textcheck.hh"

namespace
{
  using Dune::Orvo::BoxList;
  using Dune::Orvo::TextParser;

  // the measures of a box that was never aligned
#define UNALIGNED "[ 0 x (0, 0) + 0 ]\n"

  //! the debug print of a flat list, a line break as the separator line; frees the boxes
  std::string dump(BoxList& boxes)
  {
    // A null entry in the list stands for a line break, so it prints as the separator and is not
    // dereferenced. That is why "a\\\\b" shows a dashed line between its two text boxes.
    std::ostringstream out;
    for (Dune::Orvo::BoxInterface* box : boxes)
    {
      if (box)
        box->print(out, Dune::Indent());
      else
        out << "----------------\n";
      // The list holds plain pointers, so whoever takes it must free the boxes; deleting the null
      // entry of a line break does nothing. Only the top-level entries are deleted here.
      delete box;
    }
    // The pointers are dangling by now. Clearing the list keeps a caller that reuses or dumps it
    // again from touching freed boxes.
    boxes.clear();
    return out.str();
  }

  // Uses a fresh parser and the one-argument call, so no macro of one call is known in the next.
  // An exception from the parser passes straight through to the caller; the error tests rely on
  // that.
  std::string parseAndDump(const std::string& markup)
  {
    std::istringstream in(markup);
    BoxList boxes = TextParser()(in);
    return dump(boxes);
  }

  class TextParserTest : public ::testing::Test
  {
  protected:
    // The parameter table is static and shared by the whole process, so it is emptied before each
    // test and filled with just two colours: "sky" with three numbers, and "odd" with two, which
    // the test of a malformed named colour needs.
    void SetUp() override
    {
      installation = &OrvoTest::Installation::instance();
      Dune::Parameter::clear();
      Dune::Parameter::append("color.sky", "0.25 0.5 1");
      Dune::Parameter::append("color.odd", "1 2");
    }
    // Null until SetUp has run. It points at the shared instance and is not deleted by the
    // fixture.
    OrvoTest::Installation* installation = nullptr;
  };

  // --- markup to boxes --------------------------------------------------------------------------

  struct PrintCase
  {
    // Becomes the suffix of the test's name, so it must consist of letters and digits and be
    // unique within its table.
    const char* name;
    std::string markup;
    std::string print;
  };
  // Found by GoogleTest through argument-dependent lookup; a failing case is then reported by its
  // name instead of by a dump of the struct's contents.
  void PrintTo(const PrintCase& c, std::ostream* os)
  {
    *os << c.name;
  }

  // Deriving from TextParserTest as well makes SetUp run before every case, so the colour cases
  // find "sky" in the table.
  class TextParserPrint : public TextParserTest, public ::testing::WithParamInterface<PrintCase>
  {
  };

  TEST_P(TextParserPrint, GivesTheBoxes)
  {
    EXPECT_EQ(parseAndDump(GetParam().markup), GetParam().print);
  }

  // How bytes split into words and where a command ends. UNALIGNED is a literal, so it joins with
  // the text before it. The UTF-8 case breaks its literal before the "e" because a hex escape
  // swallows every hex digit that follows: "\x9fe" would be one escape. In the last case the
  // backslash does not protect the brace, so the first group is "a\\", the second "1", and "b}" is
  // left over as a word.
  const PrintCase wordCases[] = {
      {"Empty", "", ""},
      {"OnlyBlanks", " \t\r\n  \n", ""},
      {"TwoBlanksBetweenWords", "  a  b ", "TextBox( a )" UNALIGNED "TextBox( b )" UNALIGNED},
      {"DoubledBackslashBreaks", "a\\\\b", "TextBox( a )" UNALIGNED "----------------\nTextBox( b )" UNALIGNED},
      {"BracesHashPercentAreWordBytes", "{x} #y% z}",
       "TextBox( {x} )" UNALIGNED "TextBox( #y% )" UNALIGNED "TextBox( z} )" UNALIGNED},
      {"MultiByteAndControlBytesStayInTheWord",
       "Gr\xc3\xbc\xc3\x9f"
       "e\fx\x01y",
       "TextBox( Gr\xc3\xbc\xc3\x9f"
       "e\fx\x01y )" UNALIGNED},
      {"CommandEndsAtABlank", "\\bf a", "BoldBox()" UNALIGNED "TextBox( a )" UNALIGNED},
      {"CommandEndsAtAnUpperCaseLetter", "\\bfA", "BoldBox()" UNALIGNED "TextBox( A )" UNALIGNED},
      {"GroupAfterABlankIsAWord", "\\bf {a}", "BoldBox()" UNALIGNED "TextBox( {a} )" UNALIGNED},
      {"CommandEndsTheWordBeforeIt", "a\\it\\hfill b",
       "TextBox( a )" UNALIGNED "ItalicBox()" UNALIGNED "HorizontalFillBox()" UNALIGNED "TextBox( b )" UNALIGNED},
      {"BackslashInAnArgumentDoesNotEscape", "\\font{a\\}{1}b}",
       "FontBox( a\\, 1)" UNALIGNED "TextBox( b} )" UNALIGNED},
  };
  // The lambda names each case after its entry; without it the cases would only be numbered. The
  // other tables of this fixture and the error table do the same.
  INSTANTIATE_TEST_SUITE_P(Words, TextParserPrint, ::testing::ValuesIn(wordCases),
                           [](const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

  // One print per command that makes a box. Contents of a container are indented by two blanks a
  // level. A colour gets a fourth component of 1 that the markup does not give, and one trailing
  // comma is accepted: "0,1,0," is still three numbers, whereas an empty piece in the middle is an
  // error, as the error table shows. \\absolute takes three arguments, or four with the anchors
  // first, and wraps its content in an MBox either way.
  const PrintCase boxCases[] = {
      {"Leading", "\\leading{ 1.5 }", "LeadingBox( 1.5 )" UNALIGNED},
      {"FontNameAsWritten", "\\font{Serif Bold}{ 12 }", "FontBox( Serif Bold, 12)" UNALIGNED},
      {"ColorNumbers", "\\color{1,0,0}", "ColorBox( 1 0 0 1)" UNALIGNED},
      {"ColorNumbersWithBlanks", "\\color{1, 0.5 ,0}", "ColorBox( 1 0.5 0 1)" UNALIGNED},
      {"ColorTrailingComma", "\\color{0,1,0,}", "ColorBox( 0 1 0 1)" UNALIGNED},
      {"ColorOutOfRangeKept", "\\color{-1,2,300}", "ColorBox( -1 2 300 1)" UNALIGNED},
      {"ColorNamed", "\\color{sky}", "ColorBox( 0.25 0.5 1 1)" UNALIGNED},
      {"ColorUnknownNameIsBlack", "\\color{nosuchcolour}", "ColorBox( 0 0 0 1)" UNALIGNED},
      {"Glue", "\\glue{a \\bf b}",
       "GlueBox" UNALIGNED "  TextBox( a )" UNALIGNED "  BoldBox()" UNALIGNED "  TextBox( b )" UNALIGNED},
      {"MBoxNested", "\\mbox{a\\glue{b}}",
       "MBox" UNALIGNED "  TextBox( a )" UNALIGNED "  GlueBox" UNALIGNED "    TextBox( b )" UNALIGNED},
      {"ButtonNameAsWritten", "\\button{go {on}}{a \\color{1,0,0}b}",
       "ButtonBox( go {on} )" UNALIGNED "  TextBox( a )" UNALIGNED "  ColorBox( 1 0 0 1)" UNALIGNED
       "  TextBox( b )" UNALIGNED},
      {"AbsoluteThreeArguments", "\\absolute{1.5}{-2}{a}",
       "AbsoluteBox( 1.5 -2 )" UNALIGNED "  MBox" UNALIGNED "    TextBox( a )" UNALIGNED},
      {"AbsoluteWithAnchors", "\\absolute{rb}{3}{4}{a b}",
       "AbsoluteBox( 3 4 )" UNALIGNED "  MBox" UNALIGNED "    TextBox( a )" UNALIGNED "    TextBox( b )" UNALIGNED},
      {"ParBox", "\\parbox{10}{a\\\\b}",
       "ParBox[ 10 x (0, 0) + 0 ]\n  TextBox( a )" UNALIGNED "  ----------------\n  TextBox( b )" UNALIGNED},
  };
  INSTANTIATE_TEST_SUITE_P(Commands, TextParserPrint, ::testing::ValuesIn(boxCases),
                           [](const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

  // Macro expansion and the conditions. A placeholder is a hash and exactly one digit: "#10" with
  // arguments a and b is "#1" followed by "0", hence "b0". Inserted text is not searched for
  // placeholders again, so passing "#1" yields the word "#1". \\advance reads the body as a number
  // and writes it back plainly: 007 becomes 8, then 9. \\ifeq compares the bodies as text, so 1
  // and 01 differ. Built-in commands win over macros of the same name, and \\ifdef looks at macros
  // only.
  const PrintCase macroCases[] = {
      {"Placeholders", "\\def{and}{#0 and #1}\\and{a}{b}",
       "TextBox( a )" UNALIGNED "TextBox( and )" UNALIGNED "TextBox( b )" UNALIGNED},
      {"OneDigitPlaceholders", "\\def{x}{#10}\\x{a}{b}", "TextBox( b0 )" UNALIGNED},
      {"BodyWithoutPlaceholdersIgnoresArguments", "\\def{x}{plain}\\x{a}{b}", "TextBox( plain )" UNALIGNED},
      {"EmptyBody", "\\def{x}{}\\x", ""},
      {"ArgumentTextIsNotScannedAgain", "\\def{x}{#0}\\x{#1}", "TextBox( #1 )" UNALIGNED},
      {"PlaceholderInsideACommandsGroup", "\\def{x}{\\glue{#0}}\\x{a}", "GlueBox" UNALIGNED "  TextBox( a )" UNALIGNED},
      {"WordsEndAtTheExpansionsBorders", "\\def{x}{b}a\\x{}c",
       "TextBox( a )" UNALIGNED "TextBox( b )" UNALIGNED "TextBox( c )" UNALIGNED},
      {"CommandsBeforeMacros", "\\def{bf}{word}\\bf", "BoldBox()" UNALIGNED},
      {"EmptyNameMacro", "\\def{}{e}a\\ b", "TextBox( a )" UNALIGNED "TextBox( e )" UNALIGNED "TextBox( b )" UNALIGNED},
      {"DefReplaces", "\\def{x}{1}\\def{x}{2}\\x", "TextBox( 2 )" UNALIGNED},
      {"Undef", "\\def{x}{1}\\undef{x}\\undef{y}\\ifdef{x}{yes}{no}", "TextBox( no )" UNALIGNED},
      {"IfDefOnACommandTakesTheElse", "\\ifdef{bf}{yes}{no}", "TextBox( no )" UNALIGNED},
      {"IfDefOnAnEmptyMacro", "\\def{x}{}\\ifdef{x}{yes}", "TextBox( yes )" UNALIGNED},
      {"IfDefWithoutElse", "\\ifdef{x}{yes}", ""},
      {"IfEqEqual", "\\def{a}{1}\\def{b}{1}\\ifeq{a}{b}{same}", "TextBox( same )" UNALIGNED},
      {"IfEqComparesBytes", "\\def{a}{1}\\def{b}{01}\\ifeq{a}{b}{same}", ""},
      {"IfEqElse", "\\def{a}{1}\\def{b}{01}\\ifeq{a}{b}{same}{other}", "TextBox( other )" UNALIGNED},
      {"AdvanceNegative", "\\def{n}{-1}\\advance{n}\\n", "TextBox( 0 )" UNALIGNED},
      {"AdvanceBlanks", "\\def{n}{ 5 }\\advance{n}\\n", "TextBox( 6 )" UNALIGNED},
      {"AdvanceLeadingZeros", "\\def{n}{007}\\advance{n}\\advance{n}\\n", "TextBox( 9 )" UNALIGNED},
      {"DefinitionInAGroupHoldsAfterIt", "\\glue{\\def{x}{in}}\\x", "GlueBox" UNALIGNED "TextBox( in )" UNALIGNED},
      {"DefinitionInABodyHoldsAfterIt", "\\def{m}{\\def{x}{y}}\\m\\x", "TextBox( y )" UNALIGNED},
      {"ConditionsParseIntoTheList", "a\\ifdef{q}{}{b \\\\}c",
       "TextBox( a )" UNALIGNED "TextBox( b )" UNALIGNED "----------------\nTextBox( c )" UNALIGNED},
  };
  INSTANTIATE_TEST_SUITE_P(Macros, TextParserPrint, ::testing::ValuesIn(macroCases),
                           [](const ::testing::TestParamInfo<PrintCase>& info) { return info.param.name; });

  // With a macro table passed in, definitions land in the caller's table; without one they last
  // for that single call, even on the same parser object.
  TEST_F(TextParserTest, MacrosOfTheOneArgumentFormAreGone)
  {
    TextParser parser;
    TextParser::Macros macros;
    std::istringstream first("\\def{x}{1}");
    BoxList boxes = parser(first, macros);
    EXPECT_EQ(macros.at("x"), "1");
    std::istringstream second("\\def{y}{2}");
    // Overwriting the list loses no box, because the first two texts hold nothing but a
    // definition.
    boxes = parser(second);
    std::istringstream third("\\ifdef{y}{defined}{gone}");
    boxes = parser(third);
    EXPECT_EQ(dump(boxes), "TextBox( gone )" UNALIGNED);
  }

  // The path is the images directory followed directly by the third argument. The first two
  // arguments show up as the measures: 2 as the width and 3, blanks stripped, as the height.
  TEST_F(TextParserTest, ImageBuildsItsPathInTheImagesDirectory)
  {
    EXPECT_EQ(parseAndDump("\\image{2}{ 3 }{pic.ppm}"),
              "ImageBox( " + installation->images + "pic.ppm )[ 2 x (3, 0) + 0 ]\n");
  }

  // "odd" holds only two numbers. The failure comes from the parameter table with its own
  // exception type, not from the check that counts the pieces of a colour written out in the
  // markup.
  TEST_F(TextParserTest, NamedColourThatIsNotThreeNumbersIsTheTablesError)
  {
    EXPECT_THROW(parseAndDump("\\color{odd}"), Dune::ParameterInvalid);
  }

  // --- reading a command and a number -----------------------------------------------------------

  TEST(TextParserCommand, ReturnsTheByteAfterIt)
  {
    // The input starts after the backslash that introduces the command, as parseCommand expects
    // it.
    struct Case
    {
      std::string input;
      std::string name;
      std::vector<std::string> arguments;
      // An int rather than a char, so that the byte 0xff and EOF stay distinct; the case
      // "it{}\xff" would otherwise look like the end of the input.
      int next;
    };
    // A second backslash at the start is the command "newline" and ends the name at once, so "\\x"
    // leaves the x unread as text. Names are lower-case letters: "Bf" has an empty name and hands
    // back the B. An empty group counts as one empty argument, not as none, and a blank before a
    // group keeps it from being an argument.
    const Case cases[] = {
        {"bf{x}{y{z}} w", "bf", {"x", "y{z}"}, ' '},
        {"\\x", "newline", {}, 'x'},
        {"\\{a}", "newline", {"a"}, EOF},
        {"abc", "abc", {}, EOF},
        {"Bf", "", {}, 'B'},
        {"", "", {}, EOF},
        {"it{}\xff", "it", {""}, 0xff},
        {"x {a}", "x", {}, ' '},
    };
    for (const Case& c : cases)
    {
      std::istringstream in(c.input);
      // Both outputs start with old content, so a version that appended to them, or left them
      // alone when there is no name or no group, would fail here.
      std::string name = "stale";
      TextParser::Arguments arguments = {"stale"};
      EXPECT_EQ(TextParser::parseCommand(in, name, arguments), c.next) << c.input;
      EXPECT_EQ(name, c.name) << c.input;
      EXPECT_EQ(arguments, c.arguments) << c.input;
    }
  }

  TEST(TextParserValue, ReadsOneWholeNumber)
  {
    // Blanks around the number are allowed, and the float form also takes exponents and a missing
    // leading zero.
    EXPECT_EQ(TextParser::parseValue<int>("12"), 12);
    EXPECT_EQ(TextParser::parseValue<int>("  -12 \t"), -12);
    EXPECT_EQ(TextParser::parseValue<float>(" 1e2 "), 100.0f);
    EXPECT_EQ(TextParser::parseValue<float>("-.5"), -0.5f);
    // For an int the whole text must be a decimal integer: "1e2" and "12.5" are refused although
    // they start with digits, and 99999999999 does not fit 32 bits. The message quotes the text as
    // given, blanks included.
    for (const std::string text : {"12px", "", " ", "1,5", "0x10", "1e2", "12.5", "99999999999"})
      EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText([&] { TextParser::parseValue<int>(text); }),
                                        "Dune::InvalidStateException", "parseValue", "dune/orvo/text/parser.cc",
                                        "Invalid Parameter (" + text + ")."));
    // "1e99" is well formed but beyond the largest float, about 3.4e38; it is refused instead of
    // turning into infinity, just as the words "inf" and "nan" are.
    for (const std::string text : {"12px", "", "1,5", "inf", "nan", "1e99", "1e"})
      EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText([&] { TextParser::parseValue<float>(text); }),
                                        "Dune::InvalidStateException", "parseValue", "dune/orvo/text/parser.cc",
                                        "Invalid Parameter (" + text + ")."));
  }

  // --- errors -----------------------------------------------------------------------------------

  struct ErrorCase
  {
    const char* name;
    std::string markup;
    // The function the exception text names as its origin. It tells apart checks that could give
    // similar messages, such as the fixed argument counts of checkNumArgs and the variable ones of
    // execute.
    std::string function;
    std::string message;
    // The default fits every entry but the two bad anchor letters, which the constructor of
    // AbsoluteBox refuses in its own source file.
    std::string file = "dune/orvo/text/parser.cc";
  };
  void PrintTo(const ErrorCase& c, std::ostream* os)
  {
    *os << c.name;
  }

  class TextParserError : public TextParserTest, public ::testing::WithParamInterface<ErrorCase>
  {
  };

  // The whole form of the exception text is compared, so a reworded message or a check moved to
  // another function needs its entry changed here.
  TEST_P(TextParserError, EndsTheParse)
  {
    const ErrorCase& c = GetParam();
    const std::string what = OrvoTest::thrownText([&] { parseAndDump(c.markup); });
    EXPECT_TRUE(OrvoTest::hasDuneForm(what, "Dune::InvalidStateException", c.function, c.file, c.message));
  }

  // Must stay above errorCases: both are initialised at run time, in the order of their
  // definitions, and the table copies this string.
  const std::string wrong10 = "Wrong number of arguments (1, should be 0).";

  // Several entries fix which of two errors is reported first. "\\parbox{w}" has a bad count and a
  // bad number, and the count wins; "\\absolute{l}{x}{2}{a}" has a bad coordinate and a lone
  // anchor, and the coordinate wins. In "\\glue{a{b}" the only closing brace ends the inner group,
  // so the outer one stays open. 2147483647 is a valid int, so parseValue accepts it; execute
  // refuses it because adding one would overflow. The two macros that call themselves end at the
  // nesting limit, with or without a group in between.
  const ErrorCase errorCases[] = {
      {"LongerName", "\\bfx", "operator()", "Invalid command 'bfx' encountered."},
      {"UpperCaseAfterBackslash", "\\Bf", "operator()", "Invalid command '' encountered."},
      {"DigitAfterBackslash", "\\1", "operator()", "Invalid command '' encountered."},
      {"BackslashLast", "a\\", "operator()", "Invalid command '' encountered."},
      {"BoldWithAGroup", "\\bf{}", "checkNumArgs", wrong10},
      {"ItalicWithAGroup", "\\it{}", "checkNumArgs", wrong10},
      {"FillWithAGroup", "\\hfill{}", "checkNumArgs", wrong10},
      {"NewlineWithAGroup", "\\\\{}", "checkNumArgs", wrong10},
      {"DefOneArgument", "\\def{a}", "checkNumArgs", "Wrong number of arguments (1, should be 2)."},
      {"UndefTwoArguments", "\\undef{a}{b}", "checkNumArgs", "Wrong number of arguments (2, should be 1)."},
      {"InputNoArgument", "\\input", "checkNumArgs", "Wrong number of arguments (0, should be 1)."},
      {"ImageTwoArguments", "\\image{1}{2}", "checkNumArgs", "Wrong number of arguments (2, should be 3)."},
      {"ButtonOneArgument", "\\button{a}", "checkNumArgs", "Wrong number of arguments (1, should be 2)."},
      {"FontOneArgument", "\\font{F}", "checkNumArgs", "Wrong number of arguments (1, should be 2)."},
      {"CountBeforeNumbers", "\\parbox{w}", "checkNumArgs", "Wrong number of arguments (1, should be 2)."},
      {"Unterminated", "\\glue{a{b}", "parseCommand", "unterminated argument."},
      {"UnterminatedSecondGroup", "\\def{a}{", "parseCommand", "unterminated argument."},
      {"TooFewMacroArguments", "\\def{and}{#0 and #1}\\and{a}", "operator()",
       "Macro and called with too few arguments."},
      {"HashAtTheEndOfABody", "\\def{x}{a#}\\x", "operator()", "Macro x invalid."},
      {"DoubledHash", "\\def{x}{##0}\\x{a}", "operator()", "Macro x invalid."},
      {"HashBeforeALetter", "\\def{x}{#a}\\x{a}", "operator()", "Macro x invalid."},
      {"LeadingUnit", "\\leading{12px}", "parseValue", "Invalid Parameter (12px)."},
      {"FontSizeFraction", "\\font{F}{12.5}", "parseValue", "Invalid Parameter (12.5)."},
      {"ImageWidth", "\\image{a}{b}{f}", "parseValue", "Invalid Parameter (a)."},
      {"ImageHeight", "\\image{1}{b}{f}", "parseValue", "Invalid Parameter (b)."},
      {"ParBoxWidth", "\\parbox{w}{a}", "parseValue", "Invalid Parameter (w)."},
      {"ColorTwoPieces", "\\color{1,0}", "execute", "Invalid Number of Arguements"},
      {"ColorEmpty", "\\color{}", "execute", "Invalid Number of Arguements"},
      {"ColorFourPieces", "\\color{1,0,0,1}", "execute", "Invalid Number of Arguements"},
      {"ColorEmptyPiece", "\\color{1,,0}", "parseValue", "Invalid Parameter ()."},
      {"IfDefOneArgument", "\\ifdef{x}", "execute", "Wrong number of arguments (1)."},
      {"IfDefFourArguments", "\\ifdef{x}{a}{b}{c}", "execute", "Wrong number of arguments (4)."},
      {"IfEqTwoArguments", "\\ifeq{a}{b}", "execute", "Wrong number of arguments (2)."},
      {"IfEqFirstUndefined", "\\ifeq{a}{b}{c}", "execute", "Macro a not defined."},
      {"IfEqSecondUndefined", "\\def{a}{}\\ifeq{a}{b}{c}", "execute", "Macro b not defined."},
      {"AdvanceUndefined", "\\advance{n}", "execute", "Macro n not defined."},
      {"AdvanceNotANumber", "\\def{n}{5a}\\advance{n}", "parseValue", "Invalid Parameter (5a)."},
      {"AdvanceBeyondInt", "\\def{n}{2147483647}\\advance{n}", "execute", "Invalid Parameter (2147483647)."},
      {"AbsoluteTwoArguments", "\\absolute{1}{2}", "execute", "Wrong number of arguments (2)."},
      {"AbsoluteFiveArguments", "\\absolute{lt}{1}{2}{a}{b}", "execute", "Wrong number of arguments (5)."},
      {"AbsoluteBadXBeforeAnchors", "\\absolute{l}{x}{2}{a}", "parseValue", "Invalid Parameter (x)."},
      {"AbsoluteOneAnchor", "\\absolute{l}{1}{2}{a}", "execute", "Invalid relative position: 'l'."},
      {"AbsoluteHorizontalAnchor", "\\absolute{xt}{1}{2}{a}", "AbsoluteBox",
       "AbsoluteBox: Invalid horizontal relative position: 'x'.", "dune/orvo/text/box.cc"},
      {"AbsoluteVerticalAnchor", "\\absolute{rr}{1}{2}{a}", "AbsoluteBox",
       "AbsoluteBox: Invalid vertical relative position: 'r'.", "dune/orvo/text/box.cc"},
      {"ErrorInsideAGroup", "\\mbox{a \\glue{\\nope}}", "operator()", "Invalid command 'nope' encountered."},
      {"SelfCallingMacro", "\\def{a}{x\\a}\\a", "operator()", "Markup nested more than 256 levels deep."},
      {"SelfNestingGroup", "\\def{a}{\\glue{\\a}}\\a", "operator()", "Markup nested more than 256 levels deep."},
  };
  INSTANTIATE_TEST_SUITE_P(Markup, TextParserError, ::testing::ValuesIn(errorCases),
                           [](const ::testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

  // The form with a caller's list appends to it as it goes, so boxes made before the exception
  // survive and the caller must free them; dump does that here. The failed \\advance leaves the
  // body "5a" as it was, and "c" is not reached.
  TEST_F(TextParserTest, ErrorKeepsWhatCameBeforeIt)
  {
    TextParser parser;
    TextParser::Macros macros;
    BoxList boxes;
    std::istringstream in("a \\def{n}{5a}\\ifdef{n}{b}\\advance{n} c");
    EXPECT_THROW(parser(in, macros, boxes), Dune::InvalidStateException);
    EXPECT_EQ(macros.at("n"), "5a");
    EXPECT_EQ(dump(boxes), "TextBox( a )" UNALIGNED "TextBox( b )" UNALIGNED);
  }

  TEST_F(TextParserTest, RepetitionBeyondTheBudgetIsRefused)
  {
    // twenty doublings: a million expansions, none nested deeper than twenty-one levels
    std::string markup = "\\def{a}{x}";
    for (char name = 'b'; name <= 'u'; ++name)
      markup += std::string("\\def{") + name + "}{\\" + char(name - 1) + "\\" + char(name - 1) + "}";
    markup += "\\u";
    // The nesting limit of 256 cannot catch this, since the depth stays near twenty; only the
    // total over the whole parse can.
    EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText([&] { parseAndDump(markup); }),
                                      "Dune::InvalidStateException", "operator()", "dune/orvo/text/parser.cc",
                                      "Markup expands beyond 200000 nested parses or 262144 bytes."));

    // an argument that doubles with every call
    EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText([&] { parseAndDump("\\def{d}{\\d{#0#0}}\\d{x}"); }),
                                      "Dune::InvalidStateException", "operator()", "dune/orvo/text/parser.cc",
                                      "Markup expands beyond 200000 nested parses or 262144 bytes."));

    // the bounds belong to one parse: the next one starts afresh
    EXPECT_EQ(parseAndDump("\\def{a}{\\glue{#0}}\\a{\\a{\\a{x}}}"),
              "GlueBox" UNALIGNED "  GlueBox" UNALIGNED "    GlueBox" UNALIGNED "      TextBox( x )" UNALIGNED);
  }

  TEST_F(TextParserTest, RepeatedLongArgumentIsRefusedBeforeTheExpansionIsBuilt)
  {
    // 600 copies of a 1 MiB argument: the expansion alone would take 600 MiB
    std::string body;
    // The body itself is just 1200 bytes long; its size after expansion comes entirely from the
    // argument.
    for (int i = 0; i < 600; ++i)
      body += "#0";
    const std::string markup = "\\def{d}{" + body + "}\\d{" + std::string(1 << 20, 'x') + "}";
    EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText([&] { parseAndDump(markup); }),
                                      "Dune::InvalidStateException", "operator()", "dune/orvo/text/parser.cc",
                                      "Markup expands beyond 200000 nested parses or 262144 bytes."));
    // On Linux ru_maxrss is in KiB and is the peak of the whole process so far, which never falls.
    // The limit is thus 256 MiB for everything run up to here, well below the 600 MiB of a
    // finished expansion; a memory-hungry test placed earlier in the same process would count as
    // well.
    rusage usage;
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 256L * 1024) << "peak resident size in KiB";
  }

  TEST_F(TextParserTest, SmallTextMakesBoundedWorkWhateverItRepeats)
  {
    // texts of at most 64 KiB that repeat themselves, each stopped by the budget; the boxes made before
    // the stop stay in the caller's list, so their number is the work done
    const std::size_t size = 64 * 1024;
    // Repeats the unit as often as fits between head and tail without exceeding 64 KiB. The unit
    // must not be empty, or the loop would not end. A head and tail that are too long by
    // themselves are not cut, hence the size check on each case below.
    const auto fill = [size](const std::string& head, const std::string& unit, const std::string& tail)
    {
      std::string text = head;
      while (text.size() + unit.size() + tail.size() <= size)
        text += unit;
      return text + tail;
    };
    // Both files end by including themselves. Depth alone would let 256 copies through, some 16
    // MiB of text, while four copies of 64 KiB already make up the 262144 bytes of the budget.
    OrvoTest::writeFile(installation->text + "breaks.txt", fill("", "\\\\", "\\input{breaks.txt}"));
    OrvoTest::writeFile(installation->text + "words.txt", fill("", "a ", "\\input{words.txt}"));
    // Twenty-five doublings of three words: \\z would give 3 * 2^25, about a hundred million
    // boxes, from a text of a few hundred bytes.
    std::string doubling = "\\def{a}{x y z}";
    for (char name = 'b'; name <= 'z'; ++name)
      doubling += std::string("\\def{") + name + "}{\\" + char(name - 1) + "\\" + char(name - 1) + "}";
    // The third text spends half its size on a body of 16384 words and the rest on some 16000
    // calls of it. Eight such expansions of 32768 bytes already come to 262144.
    const std::string cases[] = {
        "\\input{breaks.txt}",
        "\\input{words.txt}",
        fill("\\def{m}{" + fill("", "a ", "").substr(0, size / 2) + "}", "\\m", ""),
        doubling + "\\z",
    };
    for (const std::string& markup : cases)
    {
      ASSERT_LE(markup.size(), size);
      TextParser::Macros macros;
      BoxList boxes;
      std::istringstream in(markup);
      // The list is passed in because the parse is meant to throw; the one-argument form would
      // return nothing to count.
      EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText([&] { TextParser()(in, macros, boxes); }),
                                        "Dune::InvalidStateException", "operator()", "dune/orvo/text/parser.cc",
                                        "Markup expands beyond 200000 nested parses or 262144 bytes."))
          << markup.substr(0, 40);
      // a quarter of a million boxes are some 35 MB
      EXPECT_LE(boxes.size(), 250000u) << markup.substr(0, 40);
      // The exception left the boxes with the caller. Line breaks are null entries, which delete
      // accepts.
      for (Dune::Orvo::BoxInterface* box : boxes)
        delete box;
    }

    // a 64 KiB text three groups deep is no repetition and parses whole
    const std::string words = fill("", "a ", "");
    // Even if the 65536 bytes of words are counted once for each of the three groups, that makes
    // about 196608, which stays below the budget of 262144.
    std::istringstream in("\\parbox{100}{\\mbox{\\glue{" + words + "}}}");
    BoxList boxes = TextParser()(in);
    // Fatal on purpose, as front() on an empty list is undefined.
    ASSERT_EQ(boxes.size(), 1u);
    // A cast to a reference throws std::bad_cast when the box is of another type, so a wrong
    // nesting fails the test instead of reading through a wrong pointer.
    const auto& paragraph = dynamic_cast<const Dune::Orvo::ParBox&>(*boxes.front());
    const auto& row = dynamic_cast<const Dune::Orvo::MBox&>(*paragraph.children.front());
    // Every word takes two bytes, a letter and a blank, so 32768 boxes are expected in the
    // innermost group.
    EXPECT_EQ(dynamic_cast<const Dune::Orvo::GlueBox&>(*row.children.front()).children.size(), words.size() / 2);
    // Comes last because paragraph and row refer to objects inside this box.
    delete boxes.front();
  }

  // --- warnings ---------------------------------------------------------------------------------

  TEST_F(TextParserTest, ElevenMacroArgumentsWarnAndExpand)
  {
    ::testing::internal::CaptureStderr();
    // A one-digit placeholder reaches ten arguments, #0 to #9. Here #0 is "a" and #9 is the tenth
    // argument, "9", giving "a9"; the eleventh, "10", is dropped with the warning.
    const std::string print = parseAndDump("\\def{m}{#0#9}\\m{a}{1}{2}{3}{4}{5}{6}{7}{8}{9}{10}");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Macro m called with too many arguments.\n");
    EXPECT_EQ(print, "TextBox( a9 )" UNALIGNED);

    ::testing::internal::CaptureStderr();
    // Exactly ten arguments are the boundary and must stay silent. The returned print is not
    // needed, and the boxes are freed by dump anyway.
    parseAndDump("\\def{m}{#0#9}\\m{a}{1}{2}{3}{4}{5}{6}{7}{8}{9}");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }

  // --- input ------------------------------------------------------------------------------------

  TEST_F(TextParserTest, InputParsesAFileOfTheTextDirectory)
  {
    OrvoTest::writeFile(installation->text + "part.txt", "a\\def{z}{zz}\n");
    // The inner file lies in "sub" but names "part.txt" without a path: inclusions are resolved
    // from the text directory, not from the directory of the including file.
    OrvoTest::writeFile(installation->text + "sub/inner.txt", "\\input{part.txt}in");
    ::testing::internal::CaptureStdout();
    // \\z works right after the inclusion because definitions made in an included file go into the
    // same macro table.
    EXPECT_EQ(parseAndDump("\\input{part.txt}\\z \\input{sub/inner.txt}"),
              "TextBox( a )" UNALIGNED "TextBox( zz )" UNALIGNED "TextBox( a )" UNALIGNED "TextBox( in )" UNALIGNED);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  }

  TEST_F(TextParserTest, InputReadsAFileAnewInEachParse)
  {
    // within one parse a file included twice gives its text twice; the next parse sees the file as it is then
    OrvoTest::writeFile(installation->text + "part.txt", "old");
    EXPECT_EQ(parseAndDump("\\input{part.txt}\\input{part.txt}"),
              "TextBox( old )" UNALIGNED "TextBox( old )" UNALIGNED);
    // The new content has the same length as the old one, so a comparison of sizes would not
    // reveal the change.
    OrvoTest::writeFile(installation->text + "part.txt", "new");
    EXPECT_EQ(parseAndDump("\\input{part.txt}"), "TextBox( new )" UNALIGNED);
    // nor does a failed parse leave its files behind
    OrvoTest::writeFile(installation->text + "part.txt", "\\nosuchcommand");
    // The exception leaves in the middle of the included file, and the parse after the next write
    // must still read the file again.
    EXPECT_THROW(parseAndDump("\\input{part.txt}"), Dune::InvalidStateException);
    OrvoTest::writeFile(installation->text + "part.txt", "fixed");
    EXPECT_EQ(parseAndDump("\\input{part.txt}"), "TextBox( fixed )" UNALIGNED);
  }

  //! a symbolic link in the text directory; an old one of that name is replaced
  void linkText(const OrvoTest::Installation& installation, const std::string& target, const std::string& name)
  {
    const std::string path = installation.text + name;
    // symlink fails if the name already exists, which happens when tests share the directory or
    // are repeated. The result of unlink is ignored because usually there is nothing to remove.
    unlink(path.c_str());
    // A fatal assertion only leaves this helper, not the test that called it; the test goes on and
    // then fails at its own expectations.
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0) << name;
  }

  TEST_F(TextParserTest, InputOutsideTheTextDirectoryOrMissingIsReportedAndSkipped)
  {
    const std::string root = installation->root->path();
    OrvoTest::writeFile(installation->text + "part.txt", "a");
    // This file and the one in "text2" exist, so a refusal below cannot be mistaken for a file
    // that is simply missing.
    OrvoTest::writeFile(root + "/secret.txt", "secret");
    OrvoTest::writeFile(root + "/text2/sibling.txt", "sibling");
    OrvoTest::makeDirectories(installation->text + "sub");
    // symbolic links out of the directory: absolute, relative, into a directory sharing its prefix, and up
    linkText(*installation, root + "/secret.txt", "absolute.txt");
    linkText(*installation, "../secret.txt", "relative.txt");
    linkText(*installation, "../text2/sibling.txt", "sibling.txt");
    linkText(*installation, root, "up");
    // "sub/../part.txt" and the absolute path of part.txt both lead to an existing file inside the
    // directory and are refused all the same. "sub" is a directory, not a file. The vector is
    // spelled out because the list mixes literals with std::string values.
    for (const std::string& file : std::vector<std::string>{
             "none.txt", "", "sub", "../secret.txt", "sub/../part.txt", installation->text + "part.txt",
             "/etc/hostname", "..", "absolute.txt", "relative.txt", "sibling.txt", "up/secret.txt"})
    {
      ::testing::internal::CaptureStdout();
      // A refused file is no error of the markup: one line goes to standard output, nothing is
      // thrown, and the text after the command is still parsed.
      EXPECT_EQ(parseAndDump("x\\input{" + file + "} y"), "TextBox( x )" UNALIGNED "TextBox( y )" UNALIGNED);
      EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error: Unable to open input '" + file + "'.\n");
    }
  }

  TEST_F(TextParserTest, InputFollowsSymbolicLinksThatStayInsideTheTextDirectory)
  {
    OrvoTest::writeFile(installation->text + "target.txt", "target");
    OrvoTest::writeFile(installation->text + "linked/inner.txt", "inner");
    // One link names a file and the other a directory, so a link is followed both as the last part
    // of a path and in the middle of it.
    linkText(*installation, "target.txt", "inside.txt");
    linkText(*installation, "linked", "down");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(parseAndDump("\\input{inside.txt}\\input{down/inner.txt}"),
              "TextBox( target )" UNALIGNED "TextBox( inner )" UNALIGNED);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  }

  TEST_F(TextParserTest, SelfIncludingFilesAreBounded)
  {
    // The file is 16 bytes long, so 256 levels of it are only 4096 bytes: the nesting limit ends
    // this one, not the byte budget. In twice.txt the first inclusion is followed all the way down
    // before the second is looked at.
    OrvoTest::writeFile(installation->text + "self.txt", "\\input{self.txt}");
    OrvoTest::writeFile(installation->text + "twice.txt", "\\input{twice.txt}\\input{twice.txt}");
    for (const char* file : {"self.txt", "twice.txt"})
      EXPECT_THROW(parseAndDump(std::string("\\input{") + file + "}"), Dune::InvalidStateException) << file;

    // included text counts against the byte budget: 1 MiB a level ends it long before 256 levels
    OrvoTest::writeFile(installation->text + "long.txt", std::string(1 << 20, ' ') + "\\input{long.txt}");
    // One copy of the file is already four times the budget. Its blanks make no boxes, so the
    // refusal depends on the bytes read and not on what they produce.
    EXPECT_TRUE(OrvoTest::hasDuneForm(OrvoTest::thrownText([&] { parseAndDump("\\input{long.txt}"); }),
                                      "Dune::InvalidStateException", "operator()", "dune/orvo/text/parser.cc",
                                      "Markup expands beyond 200000 nested parses or 262144 bytes."));
  }

} // namespace
