//! \file
//! \brief Words and numbers read without a stream give what formatted stream input gives, bit for bit.

#include <cstring>
#include <ios>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include <dune/common/fvector.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/io/streamtext.hh>

namespace
{
  // texts at the edges of the number grammar, of the conversion and of the white space
  const char* const texts[] = {"",
                               " ",
                               "1",
                               "-0",
                               "+.5",
                               "-.5e-3",
                               "5.",
                               ".",
                               "+",
                               "-",
                               "e5",
                               ".e5",
                               "1e",
                               "1e+",
                               "1E-",
                               "1.e5",
                               "1e5e3",
                               "1e5.5",
                               "1..2",
                               "1.2.3",
                               "00012.50",
                               "0x1p3",
                               "inf",
                               "nan",
                               "-infinity",
                               "1,5",
                               "12abc",
                               "1e400",
                               "-1e400",
                               "3.5e38",
                               "3.4028235e38",
                               "1e-400",
                               "4.9e-324",
                               "2.4703282292062328e-324",
                               "1e-46",
                               "9007199254740993",
                               "0.1000000000000000055511151231257827021181583404541015625",
                               "1234567890123456789012345678901234567890123456789012345678901234567890e-60",
                               " \t\v\f\r\n7.25 \t",
                               "7 8",
                               "1 2 x",
                               "word",
                               " two words ",
                               "\xe2\x82\xac"};

  // Runs one text through both readers and compares success, value and end position. Both numbers
  // start at -7, which no text in the table spells, so a refused read that still wrote something
  // is noticed.
  template <class Number>
  void expectSameNumber(const std::string& text)
  {
    std::istringstream in(text);
    Number expected = Number(-7);
    const bool streamRead = bool(in >> expected);
    // The buffer is asked for the position because tellg() gives -1 once the stream has met the
    // end of its text. For "7 8" the end is 1, for "5." it is 2.
    const std::streamoff streamEnd = in.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);

    const char* pos = text.data();
    Number got = Number(-7);
    const bool read = Dune::readStreamNumber(pos, text.data() + text.size(), got);
    EXPECT_EQ(read, streamRead) << text;
    if (read && streamRead)
    {
      // Comparing bytes tells -0 from 0, which == would call equal, and catches a difference in
      // the last bit.
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof(Number)), 0) << text << ": " << got << " vs " << expected;
      EXPECT_EQ(pos - text.data(), streamEnd) << text;
    }
    if (!read)
    {
      // A refused read must leave the caller's number alone. The stream's number is no model here,
      // since >> stores 0 or the largest finite value when it fails, as for "1e400".
      EXPECT_EQ(got, Number(-7)) << text;
    }
  }

  // the parameter table's parse: one value and only white space around it
  template <class Value>
  void expectSameParse(const std::string& text)
  {
    // The second >> skips white space and succeeds if anything else is left, so "7 8" is refused
    // as a double while "7.25" between blanks and tabs is accepted. The values are compared when
    // both sides accept.
    std::istringstream in(text);
    Value expected{};
    char rest;
    const bool streamParsed = (in >> expected) && !(in >> rest);
    Value got{};
    const bool parsed = Dune::ParameterImpl::Parser<Value>::parse(text, got);
    EXPECT_EQ(parsed, streamParsed) << text;
    if (parsed && streamParsed)
    {
      EXPECT_EQ(std::memcmp(&got, &expected, sizeof(Value)), 0) << text;
    }
  }

  TEST(StreamText, NumbersAsStreamInputReadsThem)
  {
    for (const char* t : texts)
    {
      expectSameNumber<double>(t);
      expectSameNumber<float>(t);
    }
  }

  TEST(StreamText, ParameterParsesAsStreamInput)
  {
    for (const char* t : texts)
    {
      expectSameParse<double>(t);
      expectSameParse<float>(t);
      // Two components need exactly two numbers: "7 8" is accepted, "1" is too short and "1 2 x"
      // has a rest.
      expectSameParse<Dune::FieldVector<double, 2>>(t);
      // The suffix supplies the last two components, so "1" becomes the vector 1 1 2, the empty
      // text stays one number short and "7 8" has one too many.
      expectSameParse<Dune::FieldVector<float, 3>>(std::string(t) + " 1 2");

      std::istringstream in(t);
      std::string word;
      char rest;
      const bool streamParsed = (in >> word) && !(in >> rest);
      // The start value shows that a refused text, such as " two words ", leaves the string as it
      // was.
      std::string got = "unchanged";
      EXPECT_EQ(Dune::ParameterImpl::Parser<std::string>::parse(t, got), streamParsed) << t;
      EXPECT_EQ(got, streamParsed ? word : std::string("unchanged")) << t;
    }
  }

} // namespace
