#ifndef WINDBUILD_WINDDATA_HH
#define WINDBUILD_WINDDATA_HH

//! \file
//! \brief The wind data file: its reader, the samples it holds and the sampling of them at a point.
//!
//! A wind data file holds one sample a line, four numbers: position x, y and velocity vx, vy. Its second
//! axis points down: a sample at y lies at 1 - y on the grid, and its second velocity component is -vy.
//! An empty line ends a sample block; blocks are joined in file order.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <limits>
#include <list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <dune/common/exceptions.hh>
#include <dune/common/fvector.hh>
#include <dune/fem/io/io.hh>
#include <dune/fem/io/linereader.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/io/streamtext.hh>

namespace Problem
{

  namespace Impl
  {
    // A wind data file of 1000 x 1000 samples written at full precision is about 100 MB; these bounds
    // only stop a device or a pipe named as one from growing memory without end.
    constexpr std::size_t maxLineLength = std::size_t(1) << 20;   // characters
    constexpr std::size_t maxFileLength = std::size_t(256) << 20; // characters

    [[noreturn]] inline void cannotOpen(const std::string& path)
    {
      std::cerr << "Error: Cannot open \"" << path << "\"." << std::endl;
      std::abort();
    }

    [[noreturn]] inline void faultyFile(const std::string& path)
    {
      std::cerr << "File \"" << path << "\" is faulty." << std::endl;
      std::abort();
    }

    [[noreturn]] inline void tooLarge(const std::string& path)
    {
      std::cerr << "File \"" << path << "\" is too large: it holds a line longer than " << maxLineLength
                << " characters or more than " << maxFileLength << " characters." << std::endl;
      std::abort();
    }

    // Number of the n samples whose squared distance (formed as the reach test forms it) is below
    // inside; border receives the number between inside and outside, which need the exact test.
    // Compiled also for wider vectors, chosen at run time where the processor has them.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    __attribute__((target_clones("avx2", "default")))
#endif
    inline int
    countInside(const double* px, const double* py, int n, double x0, double x1, double inside, double outside,
                int& border)
    {
      int in = 0, edge = 0;
      for (int k = 0; k < n; ++k)
      {
        const double dy = (py[k] + x1) - 1.0;
        const double dx = x0 - px[k];
        const double d2 = dy * dy + dx * dx;
        in += d2 < inside;
        edge += (d2 >= inside) & (d2 <= outside);
      }
      border = edge;
      return in;
    }

    // flag[k] = whether sample k's squared distance is below inside; returns how many lie between
    // inside and outside, whose flags the exact test must then decide
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
    __attribute__((target_clones("avx2", "default")))
#endif
    inline int
    markInside(const double* px, const double* py, int n, double x0, double x1, double inside, double outside,
               std::uint8_t* flag)
    {
      int edge = 0;
      for (int k = 0; k < n; ++k)
      {
        const double dy = (py[k] + x1) - 1.0;
        const double dx = x0 - px[k];
        const double d2 = dy * dy + dx * dx;
        flag[k] = d2 < inside;
        edge += (d2 >= inside) & (d2 <= outside);
      }
      return edge;
    }
  } // namespace Impl

  //! How reading wind data ended.
  enum class WindDataRead
  {
    complete,   //!< every line read
    faultyLine, //!< a non-empty line that does not begin with exactly four numbers
    tooLarge,   //!< a line or the whole past its bound
    readError   //!< the source failed to deliver its characters
  };

  //! Reads wind data from source into blocks (emptied first), one block per run of sample lines, and tells
  //! how the reading ended. It stops at the first faulty line, past a bound or at a failed read, with the
  //! samples before that point in blocks. It prints nothing and ends nothing: readField decides that.
  template <class Block>
  WindDataRead parseWindData(std::streambuf& source, std::list<Block>& blocks,
                             std::size_t maxLineLength = Impl::maxLineLength,
                             std::size_t maxLength = Impl::maxFileLength)
  {
    typedef typename Block::value_type Sample;
    blocks.clear();

    Dune::BoundedLineReader reader(source, maxLineLength, maxLength);
    Block current;
    std::string line;
    WindDataRead result = WindDataRead::complete;
    while (reader.next(line))
    {
      if (line.empty())
      {
        if (!current.empty())
        {
          blocks.push_back(std::move(current));
          current = Block();
        }
        continue;
      }

      const char* pos = line.data();
      const char* const end = pos + line.size();
      double value[4];
      int count = 0;
      double extra;
      while (count < 4 && Dune::readStreamNumber(pos, end, value[count]))
        ++count;
      // a fifth number behind the fourth makes the line faulty; other text there is ignored
      if (count != 4 || Dune::readStreamNumber(pos, end, extra))
      {
        result = WindDataRead::faultyLine;
        break;
      }

      Sample sample;
      sample.first[0] = value[0];
      sample.first[1] = value[1];
      sample.second[0] = value[2];
      sample.second[1] = value[3];
      current.push_back(sample);
    }
    if (reader.state() == Dune::ReadState::tooLarge)
      result = WindDataRead::tooLarge;
    else if (reader.state() == Dune::ReadState::readError)
      result = WindDataRead::readError;

    if (!current.empty())
      blocks.push_back(std::move(current));
    return result;
  }

  //! Reads the wind data file at path into blocks (emptied first), one block per run of sample lines.
  //! A file that cannot be opened, a non-empty line that does not begin with exactly four numbers, or a
  //! file past the bounds ends the process with a message and abort().
  //! \throws Dune::IOError "Unable to read file: " + path when reading the file fails
  template <class Block>
  void readField(std::list<Block>& blocks, const std::string& path)
  {
    blocks.clear();

    // a directory opens as a stream but cannot be read as a file
    std::ifstream in(path.c_str());
    if (!in || Dune::directoryExists(path))
      Impl::cannotOpen(path);

    switch (parseWindData(*in.rdbuf(), blocks))
    {
    case WindDataRead::faultyLine:
      Impl::faultyFile(path);
    case WindDataRead::tooLarge:
      Impl::tooLarge(path);
    case WindDataRead::readError:
      DUNE_THROW(Dune::IOError, "Unable to read file: " << path);
    case WindDataRead::complete:
      break;
    }
  }

  //! The wind samples in file order with the sampling radius, and a bucket index over their grid
  //! positions. Every query gives exactly what a scan of all samples in file order gives: the buckets
  //! only narrow the candidates, the test is the same, and the sums run in file order.
  template <class Position, class Velocity>
  class WindSamples
  {
  public:
    typedef std::pair<Position, Velocity> Sample;

    WindSamples() = default;

    WindSamples(std::vector<Sample> samples, double radius) : points(std::move(samples)), samplingRadius(radius)
    {
      buildIndex();
    }

    //! all samples, blocks joined in file order, positions and velocities as written in the file
    std::vector<Sample> points;
    //! a sample is within reach of a point when it is strictly closer than this
    double samplingRadius = 0.0;

    //! the reach test of a sample at data position (px, py) for the grid point x
    static bool withinReach(double radius, double px, double py, const Position& x)
    {
      const double dy = (py + x[1]) - 1.0;
      const double dx = x[0] - px;
      return radius > std::sqrt(dy * dy + dx * dx);
    }

    //! number of samples within reach of the grid point x
    int count(const Position& x) const
    {
      int n = 0;
      forCandidates(x,
                    [&](int begin, int end)
                    {
                      int border = 0;
                      int inside = Impl::countInside(px_.data() + begin, py_.data() + begin, end - begin, x[0], x[1],
                                                     reach_.inside, reach_.outside, border);
                      if (border > 0)
                      {
                        inside = 0;
                        for (int k = begin; k < end; ++k)
                          inside += reach_.within(px_[k], py_[k], x);
                      }
                      n += inside;
                    });
      return n;
    }

    //! mean velocity of the samples within reach of x, second component negated; (0, 0) if none
    void mean(const Position& x, Velocity& value) const
    {
      // sum in file order, as a scan of all samples would
      double sum0 = 0.0, sum1 = 0.0;
      int n = 0;
      auto add = [&](int i)
      {
        sum0 = sum0 + points[i].second[0];
        sum1 = sum1 - points[i].second[1];
      };

      // the hits' file positions, candidates tested in vector-friendly passes
      int* hits = scratch_.data();
      std::uint8_t* flag = flags_.data();
      forCandidates(x,
                    [&](int begin, int end)
                    {
                      const int length = end - begin;
                      if (Impl::markInside(px_.data() + begin, py_.data() + begin, length, x[0], x[1], reach_.inside,
                                           reach_.outside, flag) > 0)
                        for (int j = 0; j < length; ++j)
                          flag[j] = reach_.within(px_[begin + j], py_[begin + j], x);
                      for (int j = 0; j < length; ++j)
                      {
                        hits[n] = order_[begin + j];
                        n += flag[j];
                      }
                    });

      if (n > 1 && bits_.size() <= 4 * std::size_t(n))
      {
        // a bitmap over the file positions, walked in order: cheaper than sorting many hits
        std::uint64_t* bits = bits_.data();
        for (int j = 0; j < n; ++j)
          bits[hits[j] >> 6] |= std::uint64_t(1) << (hits[j] & 63);
        for (std::size_t w = 0; w < bits_.size(); ++w)
        {
          for (std::uint64_t word = bits[w]; word != 0; word &= word - 1)
            add(int(w << 6) + __builtin_ctzll(word));
          bits[w] = 0;
        }
      }
      else
      {
        std::sort(hits, hits + n);
        for (int j = 0; j < n; ++j)
          add(hits[j]);
      }

      if (n > 0)
      {
        value[0] = sum0 / n;
        value[1] = sum1 / n;
      }
      else
        value = 0.0;
    }

  private:
    // The reach test with the square root only near the radius: away from it the squared distance
    // decides the same way (margins far above the rounding of r^2 and of the root).
    struct ReachTest
    {
      double radius = 0.0, inside = -1.0, outside = std::numeric_limits<double>::infinity();

      explicit ReachTest(double r = 0.0) : radius(r)
      {
        if (r > 1e-150 && r < 1e150)
        {
          inside = r * r * (1.0 - 1e-10);
          outside = r * r * (1.0 + 1e-10);
        }
      }

      //! the squared distance exactly as the reach test forms it
      static double distance2(double px, double py, const Position& x)
      {
        const double dy = (py + x[1]) - 1.0;
        const double dx = x[0] - px;
        return dy * dy + dx * dx;
      }

      bool within(double px, double py, const Position& x) const
      {
        const double d2 = distance2(px, py, x);
        const bool in = d2 < inside;
        if (__builtin_expect(!in && !(d2 > outside), 0))
          return radius > std::sqrt(d2);
        return in;
      }
    };

    // Calls f(begin, end) for the ranges of bucket-ordered samples whose buckets meet the square of
    // half side radius (slightly padded) around x. Samples outside that square cannot be within reach.
    template <class RangeVisitor>
    void forCandidates(const Position& x, RangeVisitor&& f) const
    {
      if (!(samplingRadius > 0.0) || points.empty() || !std::isfinite(x[0]) || !std::isfinite(x[1]))
        return;
      if (nx_ == 0)
      {
        f(0, int(points.size()));
        return;
      }
      // the pad covers the rounding of the reach test against the flipped bucket coordinate
      const double reach = samplingRadius + 1e-9 * (samplingRadius + 1.0 + std::abs(x[0]) + std::abs(x[1]) + extent_);
      int ix0, ix1, iy0, iy1;
      if (!cellRange(x[0] - reach, x[0] + reach, x0_, xmax_, hx_, nx_, ix0, ix1) ||
          !cellRange(x[1] - reach, x[1] + reach, y0_, ymax_, hy_, ny_, iy0, iy1))
        return;
      for (int iy = iy0; iy <= iy1; ++iy)
        f(start_[iy * nx_ + ix0], start_[iy * nx_ + ix1 + 1]);
    }

    static int cellOf(double c, double origin, double h, int n)
    {
      const double t = std::floor((c - origin) / h);
      if (!(t >= 0.0))
        return 0;
      if (t >= double(n - 1))
        return n - 1;
      return int(t);
    }

    static bool cellRange(double lo, double hi, double origin, double max, double h, int n, int& first, int& last)
    {
      if (hi < origin || lo > max)
        return false;
      first = cellOf(lo, origin, h, n);
      last = cellOf(hi, origin, h, n);
      return true;
    }

    void buildIndex()
    {
      const int size = int(points.size());
      reach_ = ReachTest(samplingRadius);
      bits_.assign((points.size() + 63) / 64, 0);
      scratch_.assign(points.size(), 0);
      flags_.assign(points.size(), 0);
      nx_ = ny_ = 0;
      px_.clear();
      py_.clear();
      order_.clear();
      start_.clear();
      if (size == 0 || !(samplingRadius > 0.0))
        return;

      // grid positions: the data's second axis is flipped
      double xmin = points[0].first[0], xmax = xmin;
      double ymin = 1.0 - points[0].first[1], ymax = ymin;
      for (const Sample& s : points)
      {
        xmin = std::min(xmin, s.first[0]);
        xmax = std::max(xmax, s.first[0]);
        ymin = std::min(ymin, 1.0 - s.first[1]);
        ymax = std::max(ymax, 1.0 - s.first[1]);
      }

      px_.resize(size);
      py_.resize(size);
      order_.resize(size);
      const double width = xmax - xmin, height = ymax - ymin;
      if (!std::isfinite(width) || !std::isfinite(height))
      {
        // no usable bucket layout: one bucket holding everything (nx_ = 0 scans all)
        for (int k = 0; k < size; ++k)
        {
          px_[k] = points[k].first[0];
          py_[k] = points[k].first[1];
          order_[k] = k;
        }
        return;
      }

      // buckets of a third of the radius, and not many more than there are samples
      const int cap = 2 * int(std::ceil(std::sqrt(double(size)))) + 1;
      const double cellWidth = samplingRadius / 3.0;
      nx_ = std::max(1, std::min(cap, int(std::min(width / cellWidth, double(cap)))));
      ny_ = std::max(1, std::min(cap, int(std::min(height / cellWidth, double(cap)))));
      x0_ = xmin;
      y0_ = ymin;
      xmax_ = xmax;
      ymax_ = ymax;
      extent_ = std::max({std::abs(xmin), std::abs(xmax), std::abs(ymin), std::abs(ymax)});
      hx_ = width > 0.0 ? width / nx_ : 1.0;
      hy_ = height > 0.0 ? height / ny_ : 1.0;

      // counting sort into buckets, stable: each bucket keeps file order
      std::vector<int> cell(size);
      start_.assign(nx_ * ny_ + 1, 0);
      for (int k = 0; k < size; ++k)
      {
        const int ix = cellOf(points[k].first[0], x0_, hx_, nx_);
        const int iy = cellOf(1.0 - points[k].first[1], y0_, hy_, ny_);
        cell[k] = iy * nx_ + ix;
        ++start_[cell[k] + 1];
      }
      for (int c = 0; c < nx_ * ny_; ++c)
        start_[c + 1] += start_[c];
      std::vector<int> next(start_.begin(), start_.end() - 1);
      for (int k = 0; k < size; ++k)
      {
        const int slot = next[cell[k]]++;
        px_[slot] = points[k].first[0];
        py_[slot] = points[k].first[1];
        order_[slot] = k;
      }
    }

    // bucket layout: nx_ by ny_ cells of hx_ by hy_ from (x0_, y0_), in grid coordinates
    int nx_ = 0, ny_ = 0;
    double x0_ = 0.0, y0_ = 0.0, xmax_ = 0.0, ymax_ = 0.0, hx_ = 1.0, hy_ = 1.0, extent_ = 0.0;
    std::vector<int> start_;      // first bucket-ordered sample of each cell, row by row
    std::vector<double> px_, py_; // data positions in bucket order
    std::vector<int> order_;      // file position of each bucket-ordered sample
    ReachTest reach_;
    mutable std::vector<int> scratch_;        // hits of one query, room for all samples
    mutable std::vector<std::uint8_t> flags_; // hit flags of one range of candidates
    mutable std::vector<std::uint64_t> bits_; // one bit per sample, all clear between queries
  };

  //! The samples of the wind data file named by windbuild.inputfile, with the radius windbuild.radius:
  //! one per process, created on first use.
  template <class Position, class Velocity>
  class FileDataReader : public WindSamples<Position, Velocity>
  {
    typedef WindSamples<Position, Velocity> Base;

  public:
    typedef typename Base::Sample Sample;

    static FileDataReader& instance()
    {
      static FileDataReader instance_;
      return instance_;
    }

  private:
    FileDataReader() : Base(load()) {}

    static Base load()
    {
      std::string path;
      Dune::Parameter::get("windbuild.inputfile", path);
      double radius = 0.0;
      Dune::Parameter::get("windbuild.radius", radius);

      std::list<std::vector<Sample>> blocks;
      readField(blocks, path);
      std::vector<Sample> samples;
      for (const std::vector<Sample>& block : blocks)
        samples.insert(samples.end(), block.begin(), block.end());
      return Base(std::move(samples), radius);
    }

    FileDataReader(const FileDataReader&) = delete;
    FileDataReader& operator=(const FileDataReader&) = delete;
  };

  typedef FileDataReader<Dune::FieldVector<double, 2>, Dune::FieldVector<double, 2>> WindDataReader;

} // namespace Problem

#endif
