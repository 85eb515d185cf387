// Binary stream reads whose stored length the file cannot hold: a read error, never an allocation of that length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <dune/fem/io/streams/binarystreams.hh>

#include "support/process.hh"

namespace
{
  // Writes short byte strings to a temporary file and reads them back through BinaryFileInStream
  // as a string or a vector of doubles. When the stored length is cut off or claims more than the
  // bytes behind it, the read has to throw StreamError. A second, plain test reads lengths that
  // fit exactly, so a length check that became too strict would show up as well.
  struct LengthCase
  {
    const char* name;
    std::string bytes;
    bool asString; // read a string, else a vector of doubles
  };

  class StoredLength : public ::testing::TestWithParam<LengthCase>
  {
  };

  TEST_P(StoredLength, TooLongForTheFileIsAStreamError)
  {
    const LengthCase c = GetParam();
    OrvoTest::TempDir dir;
    OrvoTest::writeFile(dir / "f", c.bytes);
    Dune::Fem::BinaryFileInStream in(dir / "f");
    std::string s;
    std::vector<double> v;
    if (c.asString)
      EXPECT_THROW(in >> s, Dune::Fem::StreamError);
    else
      EXPECT_THROW(in >> v, Dune::Fem::StreamError);
  }

  // The explicit sizes are needed because the bytes hold zeros, at which a plain C string would
  // end. A string length takes four bytes, a vector count eight: in stringLongerThanFile the
  // length is 5 with four bytes behind it, in vectorCountAboveFileSize 9 doubles would need 72
  // bytes and 8 are there.
  INSTANTIATE_TEST_SUITE_P(Files, StoredLength,
                           ::testing::Values(
                               // a truncated length reads as 0xFFFFFFFF: 4 GiB were allocated and filled before
                               LengthCase{"truncatedStringLength", std::string("\x01", 1), true},
                               LengthCase{"stringLongerThanFile",
                                          std::string("\x05\x00\x00\x00"
                                                      "abcd",
                                                      8),
                                          true},
                               LengthCase{"hugeStringLength",
                                          std::string("\xfe\xff\xff\xff"
                                                      "x",
                                                      5),
                                          true},
                               LengthCase{"truncatedVectorCount", std::string("\x01\x00", 2), false},
                               LengthCase{"vectorCountAboveFileSize",
                                          std::string("\x09\x00\x00\x00\x00\x00\x00\x00"
                                                      "12345678",
                                                      16),
                                          false}),
                           [](const ::testing::TestParamInfo<LengthCase>& info)
                           { return std::string(info.param.name); });

  TEST(StoredLength, ExactLengthsStillRead)
  {
    OrvoTest::TempDir dir;
    // Eleven bytes: the length 3, its three characters, then a zero length for an empty string.
    OrvoTest::writeFile(dir / "f", std::string("\x03\x00\x00\x00"
                                               "abc"
                                               "\x00\x00\x00\x00",
                                               11));
    Dune::Fem::BinaryFileInStream in(dir / "f");
    std::string s = "x", empty = "x";
    in >> s >> empty;
    EXPECT_EQ(s, "abc");
    EXPECT_EQ(empty, "");
    // Taking the last byte does not set eof; it takes a read beyond the end to do that.
    EXPECT_FALSE(in.eof());
  }

} // namespace
