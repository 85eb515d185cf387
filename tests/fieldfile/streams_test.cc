// Byte layout of the binary streams, reading past the end, and open and write failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <dune/fem/io/streams/binarystreams.hh>

#include "support/exceptiontext.hh"
#include "support/process.hh"

namespace
{
  // Fixes the binary format byte by byte and checks that what is written can be read back. Output
  // goes through BinaryFileOutStream to a file in a temporary directory, and that file is then
  // compared as raw bytes or read again with BinaryFileInStream. Written data may sit in a buffer
  // until the stream is closed or destroyed, so the tests end the stream's life or close it before
  // they look at the file or expect a write failure.
  std::string bytes(std::initializer_list<int> list)
  {
    std::string s;
    for (int b : list)
      s += char(b);
    return s;
  }

  using OrvoTest::endsWith;
  using OrvoTest::messageOf;

  // Each case writes to the same file name, so opening the stream has to replace what the case
  // before left. A string carries a four-byte length and a vector an eight-byte count, while
  // writeDoubles stores the bare values without a count.
  TEST(BinaryStreams, PrimitivesAreLittleEndianWithoutPadding)
  {
    struct Case
    {
      const char* name;
      std::function<void(Dune::Fem::BinaryFileOutStream&)> write;
      std::string expected;
    } cases[] = {
        {"int", [](auto& out) { out << -2; }, bytes({0xFE, 0xFF, 0xFF, 0xFF})},
        {"unsigned", [](auto& out) { out << 0x01020304u; }, bytes({4, 3, 2, 1})},
        {"unsigned long", [](auto& out) { out << 0x0102030405060708ul; }, bytes({8, 7, 6, 5, 4, 3, 2, 1})},
        {"double", [](auto& out) { out << 1.0; }, bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F})},
        {"float", [](auto& out) { out << -2.0f; }, bytes({0, 0, 0, 0xC0})},
        {"char bool", [](auto& out) { out << 'A' << true; }, bytes({65, 1})},
        {"string", [](auto& out) { out << std::string("ab"); }, bytes({2, 0, 0, 0, 'a', 'b'})},
        {"vector", [](auto& out) { out << std::vector<int>{7}; }, bytes({1, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0})},
        {"doubles",
         [](auto& out)
         {
           const double v[2] = {1.0, -0.5};
           out.writeDoubles(v, 2);
         },
         bytes({0, 0, 0, 0, 0, 0, 0xF0, 0x3F, 0, 0, 0, 0, 0, 0, 0xE0, 0xBF})},
    };
    OrvoTest::TempDir dir;
    for (const Case& c : cases)
    {
      {
        Dune::Fem::BinaryFileOutStream out(dir / "f");
        c.write(out);
        out.close();
      }
      EXPECT_EQ(OrvoTest::readFile(dir / "f"), c.expected) << c.name;
    }
  }

  TEST(BinaryStreams, LargeWritesKeepTheBytesAndReadBack)
  {
    OrvoTest::TempDir dir;
    std::vector<double> values(20000);
    // Steps of 0.1 give values with full mantissas, so a lost or shifted byte shows up in the
    // exact comparisons below.
    for (std::size_t i = 0; i < values.size(); ++i)
      values[i] = 0.1 * double(i) - 3.0;
    {
      Dune::Fem::BinaryFileOutStream out(dir / "f");
      out << 5;
      for (std::size_t i = 0; i < 100; ++i)
        out << values[i];
      out.writeDoubles(values.data(), values.size());
      out << std::string("end");
    } // the destructor writes what is buffered
    // The int takes 4 bytes, the 100 single and 20000 block doubles 8 each, and the string 4 for
    // its length plus 3: 160811 in all.
    EXPECT_EQ(OrvoTest::readFile(dir / "f").size(), 4 + 8 * 20100 + 4 + 3u);

    Dune::Fem::BinaryFileInStream in(dir / "f");
    EXPECT_EQ(in.readInt(), 5);
    for (std::size_t i = 0; i < 100; ++i)
      ASSERT_EQ(in.readDouble(), values[i]);
    std::vector<double> back(values.size());
    in.readDoubles(back.data(), back.size());
    EXPECT_EQ(back, values);
    EXPECT_EQ(in.readString(), "end");
    EXPECT_FALSE(in.eof());
    EXPECT_EQ(in.remaining(), 0u);
  }

  TEST(BinaryStreams, ReadingPastTheEndGivesOnesAndIsNoError)
  {
    OrvoTest::TempDir dir;
    OrvoTest::writeFile(dir / "f", bytes({1, 0}));
    Dune::Fem::BinaryFileInStream in(dir / "f");
    // The file has two bytes, 1 and 0. The two missing high bytes are filled with 0xFF, which
    // gives 0xFFFF0001 in little-endian order.
    EXPECT_EQ(in.readUnsignedInt(), 0xFFFF0001u);
    EXPECT_TRUE(in.eof());
    // With nothing left, four bytes of 0xFF make the int -1.
    EXPECT_EQ(in.readInt(), -1);
    // a vector count that cannot fit in the file is a read error, not an allocation
    Dune::Fem::BinaryFileInStream in2(dir / "f");
    std::vector<double> v;
    EXPECT_TRUE(endsWith(messageOf([&] { in2 >> v; }), "]: Unable to read from stream."));
  }

  TEST(BinaryStreams, OpenAndWriteFailures)
  {
    OrvoTest::TempDir dir;
    const std::string missing = dir / "no/such/file";
    const std::string outMessage = messageOf([&] { Dune::Fem::BinaryFileOutStream out(missing); });
    EXPECT_TRUE(endsWith(outMessage, "]: Unable to open file: " + missing)) << outMessage;
    // rfind with start position 0 can match at the very beginning only, so this tests the prefix
    // of the text.
    EXPECT_EQ(outMessage.rfind("IOError [", 0), 0u) << outMessage;
    const std::string inMessage = messageOf([&] { Dune::Fem::BinaryFileInStream in(missing); });
    EXPECT_TRUE(endsWith(inMessage, "]: Unable to open file: " + missing)) << inMessage;

    // a full device: the failure shows when the buffer reaches the file
    Dune::Fem::BinaryFileOutStream full("/dev/full");
    // Eight bytes stay in the buffer, so this line does not throw; close() has to hand them to the
    // device and report the failure.
    full << 1.0;
    try
    {
      full.close();
      FAIL() << "no exception";
    }
    catch (const Dune::Fem::StreamError& e)
    {
      EXPECT_TRUE(endsWith(e.what(), "]: Unable to write to stream.")) << e.what();
    }
  }

} // namespace
