#include <dune/grid/spgrid/dgfparser.hh>

#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include <dune/fem/io/linereader.hh>
#include <dune/grid/io/file/dgfparser/blocks/basic.hh>
#include <dune/grid/io/file/dgfparser/blocks/interval.hh>
#include <dune/grid/io/file/dgfparser/blocks/periodicfacetrans.hh>

namespace Dune
{

  namespace SPGridImpl
  {

    namespace
    {

      // dune-grid's interval parser asserts on cells of zero or negative width (and so aborts the process).
      // This pass reads the same lines first and finds what would get there, leaving every other
      // malformed line to the parser and its own messages.
      class IntervalPrecheck : public dgf::BasicBlock
      {
      public:
        std::size_t dim = 0;       //!< values on the first line
        std::size_t intervals = 0; //!< complete groups of three lines
        std::string problem;       //!< the first count or corner the parser cannot take, "" for none

        explicit IntervalPrecheck(std::istream& in) : dgf::BasicBlock(in, "Interval")
        {
          if (!isactive())
            return;
          std::vector<std::string> lines;
          bool seenMap = false;
          while (getnextline())
          {
            std::string first;
            std::istringstream probe(line.str());
            if (!(probe >> first))
              continue;
            dgf::makeupcase(first);
            if (first == "MAP")
            {
              // dune-grid's parser also asserts on a map line anywhere but first
              if (!lines.empty() || seenMap)
                DUNE_THROW(DGFException, "Interval block: a map line may only stand first in the block.");
              seenMap = true;
              continue;
            }
            lines.push_back(line.str());
          }
          if (lines.empty())
            return;
          dim = values<double>(lines[0]).size();
          intervals = lines.size() / 3;
          for (std::size_t b = 0; b + 2 < lines.size() && problem.empty(); b += 3)
          {
            const std::vector<double> p0 = values<double>(lines[b]);
            const std::vector<double> p1 = values<double>(lines[b + 1]);
            const std::vector<int> n = values<int>(lines[b + 2]);
            if (dim == 0 || p0.size() < dim || p1.size() < dim || n.size() < dim)
              return;
            for (std::size_t k = 0; k < dim && problem.empty(); ++k)
            {
              std::ostringstream message;
              // a width that overflows leaves no usable cells, and cells too narrow for a double fail that assertion too
              const double width = std::abs(p1[k] - p0[k]);
              if (n[k] < 1)
                message << "Interval block: the number of cells must be at least 1 along every axis (got " << n[k]
                        << " along axis " << k << ").";
              else if (p0[k] == p1[k])
                message << "Interval block: the two corners must differ along every axis (axis " << k << ").";
              else if (!std::isfinite(width) || !(width / n[k] > 0.0))
                message << "Interval block: the cells along axis " << k << " have no finite positive width.";
              problem = message.str();
            }
          }
        }

      private:
        template <class Number>
        static std::vector<Number> values(const std::string& text)
        {
          std::istringstream in(text);
          std::vector<Number> v;
          Number x;
          while (in >> x)
            v.push_back(x);
          return v;
        }
      };

      // A macro grid file of the structured grid is a few lines; these bounds only stop a device or a pipe
      // named as one from growing memory without end before the parser sees it.
      constexpr std::size_t maxLineLength = std::size_t(1) << 20; // characters
      constexpr std::size_t maxFileLength = std::size_t(4) << 20; // characters

      //! the text of a DGF source (filename, or nullptr for a stream), read within the bounds above; the
      //! parser reads it from memory, each block from its start
      std::string boundedText(std::istream& input, const std::string* filename)
      {
        std::string text;
        const ReadState state = readBoundedText(*input.rdbuf(), maxLineLength, maxFileLength, text);
        if (state == ReadState::readError)
        {
          if (filename)
            DUNE_THROW(DGFException, "Unable to read file: " << *filename << ".");
          DUNE_THROW(DGFException, "Unable to read the DGF stream.");
        }
        if (state == ReadState::tooLarge)
          DUNE_THROW(DGFException, (filename ? "File '" + *filename + "'" : std::string("The DGF stream"))
                                       << " holds a line longer than " << maxLineLength << " characters or more than "
                                       << maxFileLength << " characters.");
        return text;
      }

    } // anonymous namespace

    //! the blocks of the DGF text on file
    static MacroData parse(std::istream& file)
    {
      {
        // what the grid cannot take at all is reported before the cells it could not build
        IntervalPrecheck precheck(file);
        if (!precheck.problem.empty())
        {
          if (precheck.intervals != 1)
            DUNE_THROW(DGFException, "SPGrid< ct, 2 > can only handle 1 interval block.");
          if (precheck.dim != 2)
            DUNE_THROW(DGFException, "SPGrid< ct, 2 cannot handle an interval of dimension " << precheck.dim << ".");
          DUNE_THROW(DGFException, precheck.problem);
        }
      }

      dgf::IntervalBlock intervalBlock(file);
      if (!intervalBlock.isactive())
        DUNE_THROW(DGFException, "DGF stream must contain an interval block to be used with SPGrid< ct, 2 >.");
      if (intervalBlock.numIntervals() != 1)
        DUNE_THROW(DGFException, "SPGrid< ct, 2 > can only handle 1 interval block.");
      if (intervalBlock.dimw() != 2)
        DUNE_THROW(DGFException,
                   "SPGrid< ct, 2 cannot handle an interval of dimension " << intervalBlock.dimw() << ".");

      const dgf::IntervalBlock::Interval& interval = intervalBlock.get(0);
      MacroData macro;
      for (int k = 0; k < 2; ++k)
      {
        macro.lower[k] = std::min(interval.p[0][k], interval.p[1][k]);
        macro.upper[k] = std::max(interval.p[0][k], interval.p[1][k]);
        macro.cells[k] = interval.n[k];
      }
      // cells whose area underflows to 0 are as unusable as cells of no width
      const double volume =
          (macro.upper[0] - macro.lower[0]) / macro.cells[0] * ((macro.upper[1] - macro.lower[1]) / macro.cells[1]);
      if (!(volume > 0.0) || !std::isfinite(volume))
        DUNE_THROW(DGFException, "Interval block: the cells have no finite positive area.");
      if ((long long)macro.cells[0] * (long long)macro.cells[1] > INT_MAX)
        DUNE_THROW(DGFException,
                   "Interval block: " << macro.cells[0] << " x " << macro.cells[1] << " cells are too many.");

      dgf::PeriodicFaceTransformationBlock trafoBlock(file, 2);
      for (int t = 0; t < trafoBlock.numTransformations(); ++t)
      {
        const dgf::PeriodicFaceTransformationBlock::AffineTransformation& trafo = trafoBlock.transformation(t);
        for (int i = 0; i < 2; ++i)
          for (int j = 0; j < 2; ++j)
            if (std::abs(trafo.matrix(i, j) - (i == j ? 1.0 : 0.0)) >= 1e-10)
              DUNE_THROW(DGFException, "SPGrid< ct, 2 > can only handle shifts as periodic face transformations.");

        int axes = 0, axis = -1;
        for (int i = 0; i < 2; ++i)
          if (std::abs(trafo.shift[i]) >= 1e-10)
          {
            ++axes;
            axis = i;
          }
        if (axes == 1 && std::abs(std::abs(trafo.shift[axis]) - (macro.upper[axis] - macro.lower[axis])) < 1e-10)
          macro.periodic[axis] = true;
        else
          std::cerr << "Tranformation '" << trafo << "' does not map boundaries on boundaries." << std::endl;
      }
      return macro;
    }

    MacroData readDGF(const std::string& filename)
    {
      std::ifstream file(filename);
      if (!file)
        DUNE_THROW(DGFException, "Unable to open file: " << filename << ".");
      std::istringstream text(boundedText(file, &filename));
      return parse(text);
    }

    MacroData readDGF(std::istream& input)
    {
      // from the start where the stream can seek, else from where it stands
      input.clear();
      input.seekg(0);
      input.clear();
      std::istringstream text(boundedText(input, nullptr));
      return parse(text);
    }

  } // namespace SPGridImpl

} // namespace Dune
