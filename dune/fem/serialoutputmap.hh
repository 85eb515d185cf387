#ifndef DUNE_FEM_SERIALOUTPUTMAP_HH
#define DUNE_FEM_SERIALOUTPUTMAP_HH

//! \file
//! \brief Field files: a text master file listing binary piece files of per-element records.
//!
//! Piece file, little-endian: int element count, then per element uint64 element id (the grid's local
//! id), uint64 value count d and d doubles (the element's local DoFs in local order); 4 + N(16 + 8d)
//! bytes. The master file holds one piece name per line; the writer lists filename + "_0".
//!
//! \code
//! Dune::Fem::SerialOutputMap< DiscreteFunction >( u, grid.localIdSet() ).write( "out", "snap" );   // ./out/snap, ./out/snap_0
//! Dune::Fem::SerialOutputMap< DiscreteFunction >( u, grid.localIdSet() ).read( "out", "snap" );
//! \endcode

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/linereader.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/io/streams/binarystreams.hh>

namespace Dune
{

  namespace Fem
  {

    template <class DiscreteFunction>
    class SerialOutputMap
    {
    public:
      typedef DiscreteFunction DiscreteFunctionType;
      typedef typename DiscreteFunction::GridType GridType;
      typedef typename GridType::LocalIdSet LocalIdSetType;
      typedef std::uint64_t IdType;

      //! reader and writer of df
      SerialOutputMap(DiscreteFunction& df, const LocalIdSetType& idSet)
          : function_(&df), writable_(&df), idSet_(&idSet)
      {
      }
      //! writer only
      SerialOutputMap(const DiscreteFunction& df, const LocalIdSetType& idSet)
          : function_(&df), writable_(nullptr), idSet_(&idSet)
      {
      }

      /** \brief the directory prefix as the files use it: "./" for an empty prefix, a "/" appended when
       *  missing, "./" put in front of a prefix that starts with neither "." nor "/"
       */
      static std::string normalisePrefix(const std::string& prefix)
      {
        std::string p = prefix.empty() ? std::string("./") : prefix;
        if (p.back() != '/')
          p += '/';
        if (p[0] != '.' && p[0] != '/')
          p = "./" + p;
        return p;
      }

      /** \brief writes the piece myPrefix + filename + "_0", then the master file myPrefix + filename
       *
       *  Each file is written under a temporary name beside the final one and renamed into place when
       *  complete, so a failed write leaves earlier files untouched.
       *  \throws Dune::IOError "Unable to open file: " + piece path when the piece cannot be created,
       *          "Unable to write file: " + path when a file cannot be completed or put in place
       *  \throws StreamError "Unable to write to stream." when writing the piece fails
       */
      void write(const std::string& prefix, const std::string& filename) const
      {
        const bool verbose = Parameter::verbose();
        if (verbose)
          std::cerr << "====================in SerialOutputMap.write('" << prefix << "', '" << filename << "');\n";
        const std::string myPrefix = normalisePrefix(prefix);
        if (verbose)
          std::cerr << "myPrefix: '" << myPrefix << "', filename: '" << filename << "'\n";

        const std::string masterPath = myPrefix + filename;
        const std::string pieceName = filename + "_0";
        const std::string piecePath = myPrefix + pieceName;

        writePiece(piecePath, verbose);

        const std::string masterTemp = temporaryName(masterPath);
        {
          std::ofstream master(masterTemp, std::ios::out | std::ios::trunc);
          if (verbose)
            std::cerr << "writing to masterfile '" << myPrefix << filename << "'\n";
          master << pieceName << "\n";
          master.flush();
          if (verbose)
            std::cerr << "----piecefilename: '" << pieceName << "'\n";
          master.close();
          if (!master)
          {
            ::unlink(masterTemp.c_str());
            DUNE_THROW(IOError, "Unable to write file: " << masterPath);
          }
        }
        if (std::rename(masterTemp.c_str(), masterPath.c_str()) != 0)
        {
          ::unlink(masterTemp.c_str());
          DUNE_THROW(IOError, "Unable to write file: " << masterPath);
        }
      }

      /** \brief replaces all DoFs by the records of the pieces that the master file lists
       *
       *  A missing master or piece file is reported on stderr and ends the process with abort().
       *  \throws Dune::IOError "Unable to read file: " + master path when reading the master file fails, and
       *          when it holds a line longer than 64 KiB or more than 1 MiB in all
       *  \throws StreamError "Unable to read from stream." for a piece that cannot be read, ends inside a
       *          record or holds a value count that does not fit in the rest of the piece
       *  \throws Dune::IOError when an element has no record or one of another length
       */
      void read(const std::string& prefix, const std::string& filename)
      {
        if (!writable_)
          DUNE_THROW(InvalidStateException, "SerialOutputMap.read needs a writable discrete function.");
        const bool verbose = Parameter::verbose();
        if (verbose)
          std::cerr << "====================in SerialOutputMap.read('" << prefix << "', '" << filename << "');\n";
        const std::string myPrefix = normalisePrefix(prefix);
        if (verbose)
          std::cerr << "myPrefix: '" << myPrefix << "', filename: '" << filename << "'\n";

        DiscreteFunction& df = *writable_;
        df.clear();

        // one (initially empty) list of values per element of the grid part, found by id
        Records records;
        for (const auto& element : elements(df.space().gridPart()))
          records.slots.emplace_back(IdType(idSet_->id(element)), records.slots.size());
        std::sort(records.slots.begin(), records.slots.end());
        records.values.resize(records.slots.size());

        const std::string masterPath = myPrefix + filename;
        std::ifstream master(masterPath);
        if (verbose)
          std::cerr << "opening '" << myPrefix << filename << "' for reading...\n";
        if (!master)
        {
          std::cerr << "Error opening master file '" << masterPath << "'" << std::endl;
          std::abort();
        }

        // lines up to the first empty one or the end of the file
        BoundedLineReader lines(*master.rdbuf(), maxMasterLineLength, maxMasterLength);
        std::string line;
        while (lines.next(line) && !line.empty())
          readPiece(myPrefix + line, records, verbose);
        if (lines.state() == ReadState::tooLarge)
          DUNE_THROW(IOError, "Master file '" << masterPath << "' holds a line longer than " << maxMasterLineLength
                                              << " characters or more than " << maxMasterLength << " characters.");
        if (lines.state() == ReadState::readError)
          DUNE_THROW(IOError, "Unable to read file: " << masterPath);

        std::size_t position = 0;
        for (const auto& element : elements(df.space().gridPart()))
        {
          const std::vector<double>& values = records.values[position++];
          auto lf = df.localFunction(element);
          if (values.size() != std::size_t(lf.numDofs()))
            DUNE_THROW(IOError, "Number of DoFs does read back does not coincide with number of DoFs required.");
          for (int k = 0; k < lf.numDofs(); ++k)
            lf[k] = values[k];
        }
      }

    private:
      // A master file names one piece a line, one piece for each process that wrote the field; these bounds
      // only stop a device or a pipe named as one from growing memory without end.
      static constexpr std::size_t maxMasterLineLength = std::size_t(1) << 16; // characters
      static constexpr std::size_t maxMasterLength = std::size_t(1) << 20;     // characters

      struct Records
      {
        std::vector<std::pair<IdType, std::size_t>> slots; // (id, element position), sorted by id
        std::vector<std::vector<double>> values;           // by element position

        std::vector<double>* find(IdType id)
        {
          auto pos = std::lower_bound(slots.begin(), slots.end(), std::make_pair(id, std::size_t(0)));
          return (pos != slots.end() && pos->first == id) ? &values[pos->second] : nullptr;
        }
      };

      static std::string temporaryName(const std::string& path) { return path + ".tmp"; }

      void writePiece(const std::string& piecePath, bool verbose) const
      {
        const std::string temp = temporaryName(piecePath);
        std::unique_ptr<BinaryFileOutStream> out;
        try
        {
          out.reset(new BinaryFileOutStream(temp));
        }
        catch (const IOError&)
        {
          DUNE_THROW(IOError, "Unable to open file: " << piecePath);
        }
        try
        {
          if (verbose)
            std::cerr << "opening piecefile (for writing) '" << piecePath << "'\n";

          const auto& gridPart = function_->space().gridPart();
          int count = 0;
          for (auto it = gridPart.template begin<0>(); it != gridPart.template end<0>(); ++it)
            ++count;
          out->writeInt(count);

          std::vector<double> buffer;
          for (const auto& element : elements(gridPart))
          {
            out->writeUnsignedInt64(IdType(idSet_->id(element)));
            const auto lf = function_->localFunction(element);
            buffer.resize(lf.numDofs());
            for (int k = 0; k < lf.numDofs(); ++k)
              buffer[k] = lf[k];
            out->writeUnsignedInt64(buffer.size());
            out->writeDoubles(buffer.data(), buffer.size());
          }
          out->close();
        }
        catch (...)
        {
          out.reset();
          ::unlink(temp.c_str());
          throw;
        }
        if (std::rename(temp.c_str(), piecePath.c_str()) != 0)
        {
          ::unlink(temp.c_str());
          DUNE_THROW(IOError, "Unable to write file: " << piecePath);
        }
      }

      static void readPiece(const std::string& piecePath, Records& records, bool verbose)
      {
        // opened once: the stream's IOError is its failure to open (read errors are StreamErrors)
        std::optional<BinaryFileInStream> opened;
        try
        {
          opened.emplace(piecePath);
        }
        catch (const IOError&)
        {
          std::cerr << "piece file '" << piecePath << "' does not exist!" << std::endl;
          std::abort();
        }
        BinaryFileInStream& in = *opened;
        if (verbose)
          std::cerr << "opening binary file '" << piecePath << "' for reading...\n";

        std::vector<double> skipped;
        const int count = in.readInt();
        checkComplete(in);
        for (int i = 0; i < count; ++i)
        {
          const IdType id = in.readUnsignedInt64();
          const std::uint64_t dofCount = in.readUnsignedInt64();
          checkComplete(in);
          if (dofCount > in.remaining() / sizeof(double))
            DUNE_THROW(StreamError, "Unable to read from stream.");
          // a later record for the same element replaces the earlier one; unknown ids are skipped
          std::vector<double>* values = records.find(id);
          std::vector<double>& target = values ? *values : skipped;
          target.resize(dofCount);
          in.readDoubles(target.data(), target.size());
          checkComplete(in);
        }
      }

      // a piece that ends inside a record is as broken as one that cannot be read
      static void checkComplete(const BinaryFileInStream& in)
      {
        if (in.eof())
          DUNE_THROW(StreamError, "Unable to read from stream.");
      }

      const DiscreteFunction* function_;
      DiscreteFunction* writable_;
      const LocalIdSetType* idSet_;
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_SERIALOUTPUTMAP_HH
