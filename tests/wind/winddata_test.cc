//! \file
//! \brief The wind data reader: accepted and faulty files, and the sampling of the samples at a point.

#include <csignal>
#include <cmath>
#include <ios>
#include <list>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/fem/io/parameter.hh>

#include "support/process.hh"
#include "windbuild/winddata.hh"

namespace
{
  typedef Dune::FieldVector<double, 2> Vec;
  // First holds the position and second the value measured there, in the order of the four numbers
  // on a line of the file.
  typedef std::pair<Vec, Vec> Sample;
  typedef std::vector<Sample> Block;
  typedef Problem::WindSamples<Vec, Vec> Samples;

  // Turns the blocks into plain rows that EXPECT_EQ can compare and print in one go. The empty row
  // ahead of each block keeps the block borders visible: {a}, {b} as two blocks gives {}, a, {},
  // b, while one block gives {}, a, b. An empty list gives no rows at all.
  std::vector<std::vector<double>> flatten(const std::list<Block>& blocks)
  {
    std::vector<std::vector<double>> rows;
    for (const Block& b : blocks)
    {
      rows.push_back({}); // block marker
      for (const Sample& s : b)
        rows.push_back({s.first[0], s.first[1], s.second[0], s.second[1]});
    }
    return rows;
  }

  // gtest's death-test regex: escape what the temporary path may hold
  std::string quoteRegex(const std::string& text)
  {
    std::string out;
    for (char c : text)
    {
      // The backslash is itself in the list, so it gets doubled; "a.b" becomes "a\.b" and matches
      // just that text.
      if (std::string(".[]()*+?{}|^$\\").find(c) != std::string::npos)
        out += '\\';
      out += c;
    }
    return out;
  }

  struct GoodFile
  {
    // Becomes the last part of the test's name, so it must be unique within the suite and hold
    // just letters and digits.
    const char* name;
    const char* text;
    std::vector<std::vector<double>> rows; // {} starts a block
  };

  class ReadGoodFile : public ::testing::TestWithParam<GoodFile>
  {
  };

  TEST_P(ReadGoodFile, GivesBlocksInFileOrder)
  {
    OrvoTest::TempDir dir;
    OrvoTest::writeFile(dir / "wind.dat", GetParam().text);
    // Blocks left over from before would show up in the comparison as three extra {} rows.
    std::list<Block> blocks(3); // emptied first
    Problem::readField(blocks, dir / "wind.dat");
    EXPECT_EQ(flatten(blocks), GetParam().rows);
  }

  // Empty lines separate blocks but never make one: a run of them counts once, and leading or
  // trailing ones leave no marker. What follows the fourth number is ignored as long as it does
  // not itself start as a number, so "word 5" passes because the word comes before the 5. The
  // carriage return of a Windows line end falls under the same tolerance.
  INSTANTIATE_TEST_SUITE_P(
      WindData, ReadGoodFile,
      ::testing::Values(
          GoodFile{"OneSample", "0.5 0.5 1 2\n", {{}, {0.5, 0.5, 1, 2}}},
          GoodFile{"NoFinalNewline", "1 2 3 4\n5 6 7 8", {{}, {1, 2, 3, 4}, {5, 6, 7, 8}}},
          GoodFile{
              "BlocksAndRepeatedEmptyLines", "\n\n1 2 3 4\n\n\n\n5 6 7 8\n\n", {{}, {1, 2, 3, 4}, {}, {5, 6, 7, 8}}},
          GoodFile{"TextBehindFourthNumber", "1 2 3 4 word 5\n1 2 3 4abc\n", {{}, {1, 2, 3, 4}, {1, 2, 3, 4}}},
          GoodFile{"WindowsLineEnds", "1 2 3 4\r\n5 6 7 8\r\n", {{}, {1, 2, 3, 4}, {5, 6, 7, 8}}},
          GoodFile{"AllWhiteSpaceAndNumberForms", " \t-1e-1\v+2\f.5 3E2 \n", {{}, {-0.1, 2, 0.5, 300}}},
          GoodFile{"EmptyFile", "", {}}, GoodFile{"OnlyEmptyLines", "\n\n\n", {}}),
      [](const ::testing::TestParamInfo<GoodFile>& info) { return std::string(info.param.name); });

  struct BadFile
  {
    const char* name;
    const char* text;
  };

  class ReadFaultyFile : public ::testing::TestWithParam<BadFile>
  {
  };

  // The reading runs in a child process, which must die by abort; the test process lives on and
  // its own list stays empty. With ^ and $ the pattern has to match the whole error output, so an
  // additional message fails the test as well.
  TEST_P(ReadFaultyFile, AbortsWithMessage)
  {
    OrvoTest::TempDir dir;
    const std::string path = dir / "wind.dat";
    OrvoTest::writeFile(path, GetParam().text);
    std::list<Block> blocks;
    EXPECT_EXIT(Problem::readField(blocks, path), ::testing::KilledBySignal(SIGABRT),
                "^File \"" + quoteRegex(path) + "\" is faulty\\.\n$");
  }

  // These mark the limits of what the good files allow. A fifth number is a fault even with
  // letters glued to it. A line of blanks, or one with a lone carriage return, is not an empty
  // line and therefore lacks its numbers. "1,5" stops being a number at the comma, and 1e400 lies
  // beyond the range of double. Good blocks ahead of a bad line do not save the file.
  INSTANTIATE_TEST_SUITE_P(
      WindData, ReadFaultyFile,
      ::testing::Values(BadFile{"ThreeNumbers", "1 2 3\n"}, BadFile{"FiveNumbers", "1 2 3 4 5\n"},
                        BadFile{"FifthNumberGlued", "1 2 3 4 5x\n"}, BadFile{"BlanksOnly", "1 2 3 4\n   \n"},
                        BadFile{"CarriageReturnSeparator", "1 2 3 4\r\n\r\n5 6 7 8\r\n"},
                        BadFile{"DecimalComma", "1,5 2 3 4\n"}, BadFile{"NotANumber", "nan 1 2 3\n"},
                        BadFile{"LeadingWord", "x 1 2 3 4\n"}, BadFile{"Overflow", "1e400 1 2 3\n"},
                        BadFile{"FaultyAfterGoodBlocks", "1 2 3 4\n\n5 6 7 8\n9 9\n"}),
      [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

  TEST(WindData, UnreadableFileAbortsWithMessage)
  {
    OrvoTest::TempDir dir;
    std::list<Block> blocks;
    const std::string missing = dir / "missing.dat";
    EXPECT_EXIT(Problem::readField(blocks, missing), ::testing::KilledBySignal(SIGABRT),
                "^Error: Cannot open \"" + quoteRegex(missing) + "\"\\.\n$");
    // a directory opens but fails on the first read: treated like a file that cannot be opened
    EXPECT_EXIT(Problem::readField(blocks, dir.path()), ::testing::KilledBySignal(SIGABRT),
                "^Error: Cannot open \"" + quoteRegex(dir.path()) + "\"\\.\n$");
  }

  // Serves text, then fails the way a file buffer fails a read (EIO): by throwing std::ios_base::failure.
  class FailingBuffer : public std::streambuf
  {
  public:
    explicit FailingBuffer(const std::string& text) : text_(text)
    {
      // The get area points into the member, not into the argument, which may be a temporary
      // string that is gone once the constructor returns.
      setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  protected:
    // Called when the get area is used up, so the reader receives the full text before the
    // failure.
    int_type underflow() override { throw std::ios_base::failure("read error"); }

  private:
    std::string text_;
  };

  struct ParseCase
  {
    const char* name;
    const char* text;
    // Both bounds are inclusive but count differently. maxLine is the length of a line without its
    // newline: "1 2 3 4" has 7 characters and passes a bound of 7. maxLength counts the whole
    // input with newlines: two such lines make 16.
    std::size_t maxLine, maxLength;
    bool failAtEnd; // the source fails instead of ending
    Problem::WindDataRead outcome;
    std::vector<std::vector<double>> rows; // the samples before the point where reading stopped
  };

  class ParseWindData : public ::testing::TestWithParam<ParseCase>
  {
  };

  TEST_P(ParseWindData, TellsHowTheReadingEndedAndKeepsTheSamplesBefore)
  {
    const ParseCase& c = GetParam();
    std::stringbuf plain(c.text);
    FailingBuffer failing(c.text);
    std::list<Block> blocks(2); // emptied first
    // The cast gives both arms of the conditional a common type; the two buffer classes do not
    // convert to each other.
    EXPECT_EQ(Problem::parseWindData(c.failAtEnd ? static_cast<std::streambuf&>(failing) : plain, blocks, c.maxLine,
                                     c.maxLength),
              c.outcome);
    EXPECT_EQ(flatten(blocks), c.rows);
  }

  using Problem::WindDataRead;

  // Reading stops at the first problem, so "5 6 7 8" behind the faulty line is missing from the
  // expected rows. In LinePastTheBound a single trailing blank makes 8 characters against a bound
  // of 7, and in FilePastTheBound one more empty line makes 17 against 16. Samples finished before
  // the stop are kept, also when the source fails right after them.
  INSTANTIATE_TEST_SUITE_P(
      WindData, ParseWindData,
      ::testing::Values(
          ParseCase{"Complete",
                    "1 2 3 4\n\n5 6 7 8",
                    100,
                    100,
                    false,
                    WindDataRead::complete,
                    {{}, {1, 2, 3, 4}, {}, {5, 6, 7, 8}}},
          ParseCase{
              "FaultyLine", "1 2 3 4\n1 2 3\n5 6 7 8\n", 100, 100, false, WindDataRead::faultyLine, {{}, {1, 2, 3, 4}}},
          ParseCase{"LineAtTheBound",
                    "1 2 3 4\n5 6 7 8\n",
                    7,
                    100,
                    false,
                    WindDataRead::complete,
                    {{}, {1, 2, 3, 4}, {5, 6, 7, 8}}},
          ParseCase{
              "LinePastTheBound", "1 2 3 4\n5 6 7 8 \n", 7, 100, false, WindDataRead::tooLarge, {{}, {1, 2, 3, 4}}},
          ParseCase{"FileAtTheBound",
                    "1 2 3 4\n5 6 7 8\n",
                    100,
                    16,
                    false,
                    WindDataRead::complete,
                    {{}, {1, 2, 3, 4}, {5, 6, 7, 8}}},
          ParseCase{"FilePastTheBound",
                    "1 2 3 4\n5 6 7 8\n\n",
                    100,
                    16,
                    false,
                    WindDataRead::tooLarge,
                    {{}, {1, 2, 3, 4}, {5, 6, 7, 8}}},
          ParseCase{"FailingRead",
                    "1 2 3 4\n\n5 6 7 8\n",
                    100,
                    100,
                    true,
                    WindDataRead::readError,
                    {{}, {1, 2, 3, 4}, {}, {5, 6, 7, 8}}}),
      [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

  // Both samples sit at the queried point, as the flip maps 0.5 to itself. The mean is (1 + 3) / 2
  // = 2 and -(2 + 4) / 2 = -3, and the count of 2 shows that the two blocks were joined. Exit code
  // 0 further requires that a later instance() returns the same object.
  TEST(WindData, ReaderTakesItsKeysAndJoinsBlocks)
  {
    OrvoTest::TempDir dir;
    OrvoTest::writeFile(dir / "wind.dat", "0.5 0.5 1 2\n\n0.5 0.5 3 4\n");
    // in a child: the singleton lives once per process
    EXPECT_EXIT(
        {
          try
          {
            // Neither key is set yet, and the expected text names the input file, so that key has
            // to be looked up first. A call that does not throw prints nothing here, and the
            // pattern then fails.
            Problem::WindDataReader::instance();
          }
          catch (const Dune::ParameterNotFound& e)
          {
            std::cerr << e.what();
          }
          Dune::Parameter::append("windbuild.inputfile", dir / "wind.dat");
          try
          {
            // A failed construction must not leave a half-made singleton behind: this call has to
            // try again, and now gets as far as the radius.
            Problem::WindDataReader::instance();
          }
          catch (const Dune::ParameterNotFound& e)
          {
            std::cerr << "|" << e.what();
          }
          Dune::Parameter::append("windbuild.radius", "0.1");
          const auto& reader = Problem::WindDataReader::instance();
          Vec v;
          reader.mean(Vec{0.5, 0.5}, v);
          std::cerr << "|" << reader.points.size() << " " << reader.samplingRadius << " " << v[0] << " " << v[1];
          std::exit(&reader == &Problem::WindDataReader::instance() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0),
        "Parameter 'windbuild.inputfile' not found\\.\\|.*Parameter 'windbuild.radius' not found\\.\\|2 0.1 2 -3$");
  }

  // Plain scan over all samples in file order: what the index must reproduce bit for bit.
  void scan(const Samples& s, const Vec& x, int& n, Vec& value)
  {
    double sum0 = 0, sum1 = 0;
    n = 0;
    for (const Sample& p : s.points)
    {
      // The second axis of the samples runs the other way: a sample at y = 0.3 is met at x[1] =
      // 0.7, where 0.3 + 0.7 - 1 gives 0. Keep the order of these operations, since regrouping
      // them changes the rounding and can move a sample across the radius.
      const double dy = (p.first[1] + x[1]) - 1.0, dx = x[0] - p.first[0];
      // Strictly greater, so a sample exactly at the radius is out, and a radius of zero or below
      // finds nothing. A NaN distance compares false and is out too.
      if (s.samplingRadius > std::sqrt(dy * dy + dx * dx))
      {
        // Floating-point sums depend on their order, so an index that adds up the same samples in
        // another order may differ in the last bits.
        sum0 = sum0 + p.second[0];
        // Subtracted because the flipped axis also turns the sign of the second component.
        sum1 = sum1 - p.second[1];
        ++n;
      }
    }
    // Without a sample in reach the value is zero instead of 0 / 0.
    value = n > 0 ? Vec{sum0 / n, sum1 / n} : Vec{0.0, 0.0};
  }

  struct PointCase
  {
    const char* name;
    std::vector<std::vector<double>> samples; // x, y, vx, vy as in the file
    double radius;
    Vec at;
    int count;
    Vec value;
  };

  class SampleAtPoint : public ::testing::TestWithParam<PointCase>
  {
  };

  TEST_P(SampleAtPoint, GivesCountAndMean)
  {
    const PointCase& c = GetParam();
    std::vector<Sample> points;
    for (const auto& r : c.samples)
      points.push_back({Vec{r[0], r[1]}, Vec{r[2], r[3]}});
    const Samples samples(points, c.radius);
    // Starts with 7 in both components, so the cases without samples show that mean() writes the
    // zeros itself.
    Vec v(7.0);
    samples.mean(c.at, v);
    EXPECT_EQ(samples.count(c.at), c.count);
    EXPECT_EQ(v, c.value);
  }

  // The expected values are compared exactly. ExactlyAtRadius uses 0.75 - 0.5 = 0.25, which binary
  // numbers hold without rounding, so the tie is a true one. UnweightedMean has samples at
  // distances 0 and 0.05 and expects (1 + 3) / 2 = 2; weighting by distance would pull this
  // towards 1.
  INSTANTIATE_TEST_SUITE_P(
      WindData, SampleAtPoint,
      ::testing::Values(PointCase{"SampleAtItsPoint", {{0.5, 0.5, 1, 2}}, 0.1, {0.5, 0.5}, 1, {1, -2}},
                        PointCase{"OutOfReach", {{0.5, 0.5, 1, 2}}, 0.1, {0.5, 0.7}, 0, {0, 0}},
                        PointCase{"SecondAxisFlipped", {{0.2, 0.3, 1, 1}}, 0.05, {0.2, 0.7}, 1, {1, -1}},
                        PointCase{"NotAtUnflippedPosition", {{0.2, 0.3, 1, 1}}, 0.05, {0.2, 0.3}, 0, {0, 0}},
                        PointCase{"ExactlyAtRadiusDoesNotCount", {{0.5, 0.5, 1, 2}}, 0.25, {0.75, 0.5}, 0, {0, 0}},
                        PointCase{"UnweightedMean", {{0.5, 0.5, 1, 0}, {0.45, 0.5, 3, 4}}, 0.1, {0.5, 0.5}, 2, {2, -2}},
                        PointCase{"ZeroRadius", {{0.5, 0.5, 1, 2}}, 0.0, {0.5, 0.5}, 0, {0, 0}},
                        PointCase{"NegativeRadius", {{0.5, 0.5, 1, 2}}, -1.0, {0.5, 0.5}, 0, {0, 0}},
                        PointCase{"NoSamples", {}, 0.1, {0.5, 0.5}, 0, {0, 0}},
                        PointCase{"NonFinitePoint", {{0.5, 0.5, 1, 2}}, 0.1, {NAN, 0.5}, 0, {0, 0}}),
      [](const ::testing::TestParamInfo<PointCase>& info) { return std::string(info.param.name); });

  struct Cloud
  {
    const char* name;
    int size;
    double radius;
    double spread;  // samples in [-spread, 1 + spread]^2
    bool onOneLine; // all samples share one second coordinate
    bool farSample; // one sample so far out that the layout falls back to one bucket
  };

  class IndexEqualsScan : public ::testing::TestWithParam<Cloud>
  {
  };

  TEST_P(IndexEqualsScan, BitForBit)
  {
    const Cloud& c = GetParam();
    // The fixed seed repeats the same cloud and the same queries on each run, so a failure can be
    // reproduced.
    std::mt19937_64 rng(42);
    std::uniform_real_distribution<double> pos(-c.spread, 1 + c.spread), vel(-10, 10);
    std::vector<Sample> points;
    for (int k = 0; k < c.size; ++k)
      points.push_back({Vec{pos(rng), c.onOneLine ? 0.25 : pos(rng)}, Vec{vel(rng), vel(rng)}});
    if (c.farSample)
      points.push_back({Vec{1e308, -1e308}, Vec{1, 1}});
    const Samples samples(points, c.radius);

    // Reaches beyond the unit square on all sides, so points outside the samples' extent are asked
    // for as well.
    std::uniform_real_distribution<double> at(-0.2, 1.2);
    int hits = 0;
    for (int q = 0; q < 3000; ++q)
    {
      // random points, and points exactly at a sample's grid position
      const Sample& s = points[q % points.size()];
      // A third of the queries sit on a sample's mirrored position, which gives hits even at a
      // radius of 1e-7, where random points would hardly ever score. With the far sample, q = 2001
      // picks it (2001 % 1001 = 1000) and sends a query out to 1e308.
      const Vec x = q % 3 == 0 ? Vec{s.first[0], 1.0 - s.first[1]} : Vec{at(rng), at(rng)};
      int n;
      Vec expected, got;
      scan(samples, x, n, expected);
      samples.mean(x, got);
      ASSERT_EQ(samples.count(x), n) << x;
      ASSERT_EQ(got[0], expected[0]) << x;
      ASSERT_EQ(got[1], expected[1]) << x;
      hits += n;
    }
    // If nothing were ever in reach, the comparisons above would just match zeros with zeros.
    if (c.radius > 0.01)
    {
      EXPECT_GT(hits, 0);
    }
  }

  // RadiusWiderThanData puts all 500 samples in reach of each random point, since no distance
  // there exceeds about 1.7, which makes it the hardest check on the order of summation.
  // SamplesOnOneLine gives the data no extent along the second axis.
  INSTANTIATE_TEST_SUITE_P(WindData, IndexEqualsScan,
                           ::testing::Values(Cloud{"Typical", 5000, 0.05, 0.0, false, false},
                                             Cloud{"TinyRadius", 2000, 1e-7, 0.0, false, false},
                                             Cloud{"RadiusWiderThanData", 500, 3.0, 0.0, false, false},
                                             Cloud{"SamplesAroundTheSquare", 3000, 0.08, 0.5, false, false},
                                             Cloud{"SamplesOnOneLine", 1000, 0.05, 0.0, true, false},
                                             Cloud{"FarSample", 1000, 0.05, 0.0, false, true}),
                           [](const ::testing::TestParamInfo<Cloud>& info) { return std::string(info.param.name); });

} // namespace
