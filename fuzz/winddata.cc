// Fuzz target: the wind data file reader and the sampling of the samples it gives.
// The input is the file "in.dat". The target parses it on its own first: a file with a faulty line must
// end the reader with its message and abort() (run in a child); any other file must give exactly the
// samples found here, block by block. The indexed sampling must then agree with a plain scan.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <list>
#include <sstream>
#include <string>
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

  bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // One decimal number at pos (after white space): sign, digits, fraction, exponent, taken greedily as
  // formatted stream input does; it fails when the taken text is no complete finite number.
  bool readNumber(const std::string& line, std::size_t& pos, double& value)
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
    const std::string token = line.substr(begin, p - begin);
    value = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(value))
      return false;
    pos = p;
    return true;
  }

  // false when the file is faulty; faultyLine is then the offset of the first faulty line
  bool parse(const std::string& text, std::list<Block>& blocks, std::size_t& faultyLine)
  {
    std::istringstream in(text);
    Block current;
    for (std::string line; faultyLine = std::size_t(in.tellg()), std::getline(in, line);)
    {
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
        return false;
      current.push_back(Sample(Vec{ v[0], v[1] }, Vec{ v[2], v[3] }));
    }
    if (!current.empty())
      blocks.push_back(current);
    return true;
  }

  bool same(double a, double b) { return (a == b && std::signbit(a) == std::signbit(b)) || (a != a && b != b); }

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
      value = Vec{ sum0 / n, sum1 / n };
    else
      value = 0.0;
  }

  void checkSampling(const std::vector<Sample>& points, double radius)
  {
    typedef Problem::WindSamples<Vec, Vec> Samples;
    const Samples samples(points, radius);
    std::vector<Vec> queries = { Vec{ 0.5, 0.5 }, Vec{ 0.0, 0.0 }, Vec{ 1.0, 1.0 }, Vec{ -3.0, 7.0 } };
    for (std::size_t k = 0; k < points.size() && k < 16; ++k)
    {
      const Vec at{ points[k].first[0], 1.0 - points[k].first[1] };
      queries.push_back(at);
      queries.push_back(Vec{ at[0] + radius, at[1] });
      queries.push_back(Vec{ at[0], at[1] - radius });
      queries.push_back(Vec{ at[0] - 0.5 * radius, at[1] + 0.5 * radius });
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
  OrvoFuzz::writeFile("in.dat", data, size);

  std::list<Block> expected;
  std::size_t faultyLine = 0;
  std::string file = "in.dat";
  if (!parse(text, expected, faultyLine))
  {
    // The abort runs in a child for one faulty file in 16 (forks are slow); the lines before the
    // faulty one are read in this process, where they must give the samples found so far.
    if (std::hash<std::string>()(text) % 16 == 0)
      OrvoFuzz::expectAbort(
        [] {
          std::list<Block> blocks;
          Problem::readField(blocks, "in.dat");
        },
        "File \"in.dat\" is faulty.\n");
    file = "pre.dat";
    OrvoFuzz::writeFile(file, data, faultyLine);
    expected.clear();
    if (!parse(text.substr(0, faultyLine), expected, faultyLine))
      OrvoFuzz::fault("the lines before the first faulty one are faulty");
  }

  std::list<Block> blocks;
  OrvoFuzz::documentedOutcome([&] { Problem::readField(blocks, file); });
  bool equal = blocks.size() == expected.size();
  for (auto b = blocks.begin(), e = expected.begin(); equal && b != blocks.end(); ++b, ++e)
  {
    equal = b->size() == e->size();
    for (std::size_t k = 0; equal && k < b->size(); ++k)
      for (int i = 0; i < 2; ++i)
        equal = equal && same((*b)[k].first[i], (*e)[k].first[i]) && same((*b)[k].second[i], (*e)[k].second[i]);
  }
  if (!equal)
    OrvoFuzz::fault("the reader gave other samples than the file holds");

  std::vector<Sample> points;
  for (const Block& b : blocks)
    points.insert(points.end(), b.begin(), b.end());
  static const double radii[] = { 0.1, 0.25, 1e-3, 10.0, 0.0, -1.0, 1e300, 3e-12 };
  checkSampling(points, radii[size > 0 ? data[0] % 8 : 0]);
  return 0;
}
