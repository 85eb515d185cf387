// Fuzz target: the wind data file reader and the sampling of the samples it gives.
// The input is the file "in.dat". The target parses it on its own first and checks the reader's own
// classification (Problem::parseWindData, which decides what readField does) against it: the outcome
// (complete, a faulty line, past a bound) and the samples before the point where reading stopped, with the
// real bounds and with small ones taken from the input. A complete file must give the same samples through
// readField; a faulty one must end readField with its message and abort() (checked in a child process for
// the first faulty file and then one in 4096: forks are slow). A source whose read fails part-way must end
// the reading as a read error. The indexed sampling must then agree with a plain scan.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <ios>
#include <list>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <dune/common/fvector.hh>

#include <windbuild/winddata.hh>

#include "support.hh"

namespace
{

  typedef Dune::FieldVector<double, 2> Vec;
  typedef std::pair<Vec, Vec> Sample;
  typedef std::vector<Sample> Block;

  bool isSpace(char c)
  {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\n';
  }

  bool isDigit(char c)
  {
    return c >= '0' && c <= '9';
  }

  // One decimal number at pos (after white space): sign, digits, fraction, exponent, taken greedily as
  // formatted stream input does; it fails when the taken text is no complete finite number.
  bool readNumber(std::string_view line, std::size_t& pos, double& value)
  {
    std::size_t p = pos;
    while (p < line.size() && isSpace(line[p]))
      ++p;
    const std::size_t begin = p;
    if (p < line.size() && (line[p] == '+' || line[p] == '-'))
      ++p;
    std::size_t mantissa = 0;
    while (p < line.size() && isDigit(line[p]))
      ++p, ++mantissa;
    if (p < line.size() && line[p] == '.')
    {
      ++p;
      while (p < line.size() && isDigit(line[p]))
        ++p, ++mantissa;
    }
    bool exponentOk = true;
    if (mantissa > 0 && p < line.size() && (line[p] == 'e' || line[p] == 'E'))
    {
      ++p;
      if (p < line.size() && (line[p] == '+' || line[p] == '-'))
        ++p;
      std::size_t digits = 0;
      while (p < line.size() && isDigit(line[p]))
        ++p, ++digits;
      exponentOk = digits > 0;
    }
    if (mantissa == 0 || !exponentOk)
      return false;
    const std::string token(line.substr(begin, p - begin));
    value = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(value))
      return false;
    pos = p;
    return true;
  }

  // How the reader must end on text with the given bounds, and the blocks it must give up to there: a line
  // is taken when it is at most maxLine long and every character of it, line feed included, lies within
  // the first maxLength; the first faulty line taken ends the reading. A source that fails its read at
  // offset failAt (npos: never) gives only the lines whose line feed lies before it.
  Problem::WindDataRead parse(const std::string& text, std::size_t maxLine, std::size_t maxLength,
                              std::list<Block>& blocks, std::size_t failAt = std::string::npos)
  {
    Block current;
    Problem::WindDataRead outcome =
        failAt <= text.size() ? Problem::WindDataRead::readError : Problem::WindDataRead::complete;
    for (std::size_t begin = 0; begin < text.size();)
    {
      const std::size_t newline = text.find('\n', begin);
      const std::size_t end = newline == std::string::npos ? text.size() : newline;
      const std::size_t last = newline == std::string::npos ? end : end + 1; // characters read for the line
      // the reader meets the failure, a bound or the end first, whichever comes first in the text
      const std::size_t needed = newline == std::string::npos ? end + 1 : last; // the end of the text is read too
      const bool tooLarge = end - begin > maxLine || last > maxLength;
      if (needed > failAt && !(tooLarge && std::min(begin + maxLine + 1, maxLength + 1) <= failAt))
      {
        outcome = Problem::WindDataRead::readError;
        break;
      }
      if (tooLarge)
      {
        outcome = Problem::WindDataRead::tooLarge;
        break;
      }
      const std::string_view line(text.data() + begin, end - begin);
      begin = last;
      if (line.empty())
      {
        if (!current.empty())
          blocks.push_back(current), current.clear();
        continue;
      }
      double v[5];
      std::size_t pos = 0;
      int n = 0;
      while (n < 5 && readNumber(line, pos, v[n]))
        ++n;
      if (n != 4)
      {
        outcome = Problem::WindDataRead::faultyLine;
        break;
      }
      current.push_back(Sample(Vec{v[0], v[1]}, Vec{v[2], v[3]}));
    }
    if (!current.empty())
      blocks.push_back(current);
    return outcome;
  }

  bool sameBlocks(const std::list<Block>& a, const std::list<Block>& b);

  // Serves the first failAt characters of text, then fails the way a file buffer fails a read (EIO).
  class FailingBuffer : public std::streambuf
  {
  public:
    FailingBuffer(const std::string& text, std::size_t failAt) : text_(text.substr(0, failAt))
    {
      setg(text_.data(), text_.data(), text_.data() + text_.size());
    }

  protected:
    int_type underflow() override { throw std::ios_base::failure("read error"); }

  private:
    std::string text_;
  };

  // the reader's classification of text (or of a source failing at failAt) against the model above, which
  // gives expected and its outcome
  Problem::WindDataRead checkClassification(const std::string& text, std::size_t maxLine, std::size_t maxLength,
                                            std::list<Block>& blocks, std::list<Block>& expected,
                                            std::size_t failAt = std::string::npos)
  {
    const Problem::WindDataRead outcome = parse(text, maxLine, maxLength, expected, failAt);
    std::stringbuf plain(text);
    FailingBuffer failing(text, failAt);
    std::streambuf& source = failAt == std::string::npos ? static_cast<std::streambuf&>(plain) : failing;
    const Problem::WindDataRead got = Problem::parseWindData(source, blocks, maxLine, maxLength);
    if (got != outcome || !sameBlocks(blocks, expected))
      OrvoFuzz::fault("bounds " + std::to_string(maxLine) + " / " + std::to_string(maxLength) +
                      ": the reader gave outcome " + std::to_string(int(got)) + " and " +
                      std::to_string(blocks.size()) + " blocks, expected " + std::to_string(int(outcome)) + " and " +
                      std::to_string(expected.size()));
    return outcome;
  }

  bool same(double a, double b)
  {
    return (a == b && std::signbit(a) == std::signbit(b)) || (a != a && b != b);
  }

  bool sameBlocks(const std::list<Block>& a, const std::list<Block>& b)
  {
    bool equal = a.size() == b.size();
    for (auto x = a.begin(), y = b.begin(); equal && x != a.end(); ++x, ++y)
    {
      equal = x->size() == y->size();
      for (std::size_t k = 0; equal && k < x->size(); ++k)
        for (int i = 0; i < 2; ++i)
          equal = equal && same((*x)[k].first[i], (*y)[k].first[i]) && same((*x)[k].second[i], (*y)[k].second[i]);
    }
    return equal;
  }

  // what the sampling must give: all samples in file order, the reach test as written
  void scan(const std::vector<Sample>& points, double radius, const Vec& x, int& n, Vec& value)
  {
    double sum0 = 0.0, sum1 = 0.0;
    n = 0;
    for (const Sample& s : points)
    {
      const double dy = (s.first[1] + x[1]) - 1.0;
      const double dx = x[0] - s.first[0];
      if (radius > std::sqrt(dy * dy + dx * dx))
      {
        sum0 = sum0 + s.second[0];
        sum1 = sum1 - s.second[1];
        ++n;
      }
    }
    if (n > 0)
      value = Vec{sum0 / n, sum1 / n};
    else
      value = 0.0;
  }

  void checkSampling(const std::vector<Sample>& points, double radius)
  {
    typedef Problem::WindSamples<Vec, Vec> Samples;
    const Samples samples(points, radius);
    std::vector<Vec> queries = {Vec{0.5, 0.5}, Vec{0.0, 0.0}, Vec{1.0, 1.0}, Vec{-3.0, 7.0}};
    for (std::size_t k = 0; k < points.size() && k < 16; ++k)
    {
      const Vec at{points[k].first[0], 1.0 - points[k].first[1]};
      queries.push_back(at);
      queries.push_back(Vec{at[0] + radius, at[1]});
      queries.push_back(Vec{at[0], at[1] - radius});
      queries.push_back(Vec{at[0] - 0.5 * radius, at[1] + 0.5 * radius});
    }
    for (const Vec& x : queries)
    {
      int n;
      Vec expected, got;
      scan(points, radius, x, n, expected);
      samples.mean(x, got);
      const int count = samples.count(x);
      if (count != n || !same(got[0], expected[0]) || !same(got[1], expected[1]))
      {
        std::ostringstream what;
        what.precision(17);
        what << "sampling at (" << x[0] << ", " << x[1] << ") with radius " << radius << ": count " << count
             << " mean (" << got[0] << ", " << got[1] << "), a scan gives " << n << " (" << expected[0] << ", "
             << expected[1] << ")";
        OrvoFuzz::fault(what.str());
      }
    }
  }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  OrvoFuzz::initializeMPI();
  OrvoFuzz::scratchDir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);

  // small bounds from the first bytes, a read that fails part-way, then the reader's own bounds
  if (size >= 3)
  {
    std::list<Block> blocks, expected;
    checkClassification(text, data[0] % 64, data[1] % 128 + size / 2, blocks, expected);
    expected.clear();
    checkClassification(text, data[0] % 64 + 16, size, blocks, expected, data[2] % (size + 1));
  }
  std::list<Block> blocks, expected;
  const Problem::WindDataRead outcome =
      checkClassification(text, Problem::Impl::maxLineLength, Problem::Impl::maxFileLength, blocks, expected);
  const bool faulty = outcome != Problem::WindDataRead::complete;

  // the same through the file: readField, or for a faulty file what readField classifies before it aborts
  OrvoFuzz::writeFile("in.dat", data, size);
  std::list<Block> read;
  if (!faulty)
    OrvoFuzz::documentedOutcome([&] { Problem::readField(read, "in.dat"); });
  else
  {
    std::filebuf file;
    if (!file.open("in.dat", std::ios::in))
      OrvoFuzz::fault("cannot read in.dat back");
    Problem::parseWindData(file, read);
    static std::size_t faultyFiles = 0;
    if (faultyFiles++ % 4096 == 0)
      OrvoFuzz::expectAbort(
          []
          {
            std::list<Block> blocks;
            Problem::readField(blocks, "in.dat");
          },
          outcome == Problem::WindDataRead::faultyLine ? "File \"in.dat\" is faulty.\n"
                                                       : "File \"in.dat\" is too large: it holds a line longer than "
                                                         "1048576 characters or more than 268435456 characters.\n");
  }
  if (!sameBlocks(read, expected))
    OrvoFuzz::fault("the reader gave other samples than the file holds");

  std::vector<Sample> points;
  for (const Block& b : read)
    points.insert(points.end(), b.begin(), b.end());
  static const double radii[] = {0.1, 0.25, 1e-3, 10.0, 0.0, -1.0, 1e300, 3e-12};
  checkSampling(points, radii[size > 0 ? data[0] % 8 : 0]);
  return 0;
}
