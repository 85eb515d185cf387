// Fuzz target: the field file reader (master file and pieces) on a 2 x 2 grid.
// Input: one byte choosing the function (even: scalar order-1 DG, 3 values a record; odd: order-2
// Lagrange vector, 18 values), then the master file's text up to the first NUL byte, then the piece
// "p". The scratch directory also holds the complete pieces "dg" and "q2". A master file that lists a
// piece that does not exist must end the reader with its message and abort(): the lines before that piece
// are read in this process, and the abort is checked in a child for the first such master file and then
// one in 4096 (forks are slow). A read that succeeds must give each DG element the values of its last
// record, and a field read must come back unchanged through a write and a second read.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/discontinuousgalerkin.hh>
#include <dune/fem/space/lagrange.hh>
#include <dune/grid/spgrid.hh>

#include "support.hh"

namespace
{

  typedef Dune::SPGrid<double, 2> Grid;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::Fem::DiscontinuousGalerkinSpace<Dune::Fem::FunctionSpace<double, double, 2, 1>, GridPart, 1> DGSpace;
  typedef Dune::Fem::LagrangeDiscreteFunctionSpace<Dune::Fem::FunctionSpace<double, double, 2, 2>, GridPart, 2> Q2Space;
  typedef Dune::Fem::AdaptiveDiscreteFunction<DGSpace> DGFunction;
  typedef Dune::Fem::AdaptiveDiscreteFunction<Q2Space> Q2Function;

  struct Fixture
  {
    Grid grid{Grid::GlobalCoordinate{0.0, 0.0}, Grid::GlobalCoordinate{1.0, 1.0}, {2, 2}};
    GridPart gridPart{grid};
    DGSpace dgSpace{gridPart};
    Q2Space q2Space{gridPart};
  };

  Fixture* fixture = nullptr;

  bool sameBits(double a, double b)
  {
    return std::memcmp(&a, &b, sizeof(double)) == 0;
  }

  // the records of a piece as the format defines them; false when the piece is not complete
  bool decodePiece(const std::string& bytes, std::map<std::uint64_t, std::vector<double>>& records)
  {
    std::size_t pos = 0;
    auto take = [&](void* dest, std::size_t n)
    {
      if (bytes.size() - pos < n)
        return false;
      if (n > 0)
        std::memcpy(dest, bytes.data() + pos, n);
      pos += n;
      return true;
    };
    std::int32_t count;
    if (!take(&count, 4))
      return false;
    for (std::int32_t i = 0; i < count; ++i)
    {
      std::uint64_t id, n;
      if (!take(&id, 8) || !take(&n, 8) || n > (bytes.size() - pos) / 8)
        return false;
      std::vector<double> values(n);
      if (!take(values.data(), 8 * n))
        return false;
      records[id] = values;
    }
    return true;
  }

  // Whether the reader can open path, found once an input (emptied after each): a master lists the same piece many times,
  // and the files do not change while one input runs.
  std::map<std::string, bool> openable;

  bool canOpen(const std::string& path)
  {
    const auto known = openable.find(path);
    if (known != openable.end())
      return known->second;
    // what opening a stream for reading does, without the stream
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd >= 0)
      ::close(fd);
    return openable[path] = fd >= 0;
  }

  // A piece's bytes: a file's whole content, of a device without end (a count of 0 read from /dev/zero,
  // which has no size) the first 4 KiB. Read once an input, like canOpen.
  std::map<std::string, std::string> contents;

  const std::string& readAll(const std::string& path)
  {
    const auto known = contents.find(path);
    if (known != contents.end())
      return known->second;
    std::string& bytes = contents[path];
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0)
      return bytes;
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::lseek(fd, 0, SEEK_SET);
    bytes.resize(std::size_t(std::max<off_t>(size, 4096)));
    std::size_t got = 0;
    for (ssize_t n = 1; got < bytes.size() && n != 0;)
    {
      n = ::read(fd, &bytes[got], bytes.size() - got);
      if (n < 0 && errno != EINTR)
        break;
      got += n > 0 ? std::size_t(n) : 0;
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
  }

  // What d/m and d/p hold: only this target writes them, so a file that would get the same bytes again is
  // left as it is.
  std::string masterOnDisk, pieceOnDisk;

  void update(const std::string& path, const std::string& text, std::string& onDisk)
  {
    if (text == onDisk)
      return;
    OrvoFuzz::writeFile(path, text);
    onDisk = text;
  }

  template <class Function>
  void writeComplete(const std::string& name, typename Function::DiscreteFunctionSpaceType& space)
  {
    Function u("u", space);
    for (std::size_t k = 0; k < u.size(); ++k)
      u.leakPointer()[k] = 0.25 * double(k) - 1.0;
    Dune::Fem::SerialOutputMap<Function>(u, fixture->grid.localIdSet()).write("d", name);
  }

  // Reads the master "d/m"; on success checks the values and a write/read round trip.
  template <class Function>
  void readAndCheck(typename Function::DiscreteFunctionSpaceType& space, const std::vector<std::string>& pieces,
                    bool checkRecords)
  {
    Function u("u", space);
    const bool ok = OrvoFuzz::documentedOutcome(
        [&] { Dune::Fem::SerialOutputMap<Function>(u, fixture->grid.localIdSet()).read("d", "m"); });
    if (!ok)
      return;

    if (checkRecords)
    {
      std::map<std::uint64_t, std::vector<double>> records;
      for (const std::string& piece : pieces)
        if (!decodePiece(readAll("d/" + piece), records))
          OrvoFuzz::fault("the reader accepted an incomplete piece " + OrvoFuzz::escaped(piece));
      for (const auto& element : elements(fixture->gridPart))
      {
        const auto lf = u.localFunction(element);
        const std::vector<double>& values = records[fixture->grid.localIdSet().id(element)];
        if (values.size() != std::size_t(lf.numDofs()))
          OrvoFuzz::fault("an element without a record of the right length was accepted");
        for (int k = 0; k < lf.numDofs(); ++k)
          if (!sameBits(lf[k], values[k]))
            OrvoFuzz::fault("a DoF differs from the last record of its element");
      }
    }

    Dune::Fem::SerialOutputMap<Function>(u, fixture->grid.localIdSet()).write("d", "rt");
    Function v("v", space);
    Dune::Fem::SerialOutputMap<Function>(v, fixture->grid.localIdSet()).read("d", "rt");
    for (std::size_t k = 0; k < u.size(); ++k)
      if (!sameBits(u.leakPointer()[k], v.leakPointer()[k]))
        OrvoFuzz::fault("a field read back after writing differs");
  }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  OrvoFuzz::initializeMPI();
  OrvoFuzz::scratchDir();
  if (std::system("mkdir -p d") != 0)
    OrvoFuzz::fault("mkdir failed");
  OrvoFuzz::writeFile("d/m", masterOnDisk);
  OrvoFuzz::writeFile("d/p", pieceOnDisk);
  fixture = new Fixture;
  writeComplete<DGFunction>("dgmaster", fixture->dgSpace);
  writeComplete<Q2Function>("q2master", fixture->q2Space);
  if (std::rename("d/dgmaster_0", "d/dg") != 0 || std::rename("d/q2master_0", "d/q2") != 0)
    OrvoFuzz::fault("rename failed");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  if (size == 0)
    return 0;
  const bool lagrange = data[0] & 1;
  const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find('\0');
  const std::string master = rest.substr(0, split);
  const std::string piece = split == std::string::npos ? std::string() : rest.substr(split + 1);
  update("d/m", master, masterOnDisk);
  update("d/p", piece, pieceOnDisk);

  // the pieces the reader will look at: lines up to the first empty one
  std::vector<std::string> pieces;
  bool missing = false;
  std::string present; // the master's lines before a missing piece
  {
    std::istringstream in(master);
    for (std::string line; std::getline(in, line) && !line.empty();)
    {
      pieces.push_back(line);
      if (!canOpen("./d/" + line))
      {
        missing = true;
        break;
      }
      present += line + "\n";
    }
  }

  static std::size_t missingMasters = 0;
  if (missing && missingMasters++ % 4096 == 0)
  {
    // an earlier piece may end the read with an exception first; otherwise the documented abort()
    const OrvoFuzz::ChildResult r = OrvoFuzz::runInChild(
        [&]
        {
          if (lagrange)
          {
            Q2Function u("u", fixture->q2Space);
            Dune::Fem::SerialOutputMap<Q2Function>(u, fixture->grid.localIdSet()).read("d", "m");
          }
          else
          {
            DGFunction u("u", fixture->dgSpace);
            Dune::Fem::SerialOutputMap<DGFunction>(u, fixture->grid.localIdSet()).read("d", "m");
          }
        });
    const std::string text = "piece file './d/" + pieces.back() + "' does not exist!\n";
    const bool aborted = r.signal == SIGABRT && r.err.size() >= text.size() &&
                         r.err.compare(r.err.size() - text.size(), text.size(), text) == 0;
    if (!aborted && r.exitStatus != 3)
      OrvoFuzz::fault("a missing piece: exit status " + std::to_string(r.exitStatus) + ", signal " +
                      std::to_string(r.signal) + ", standard error:\n" + r.err);
  }
  if (missing)
  {
    // what the reader does before it reaches the missing piece
    update("d/m", present, masterOnDisk);
    pieces.pop_back();
  }

  if (lagrange)
    readAndCheck<Q2Function>(fixture->q2Space, pieces, false);
  else
    readAndCheck<DGFunction>(fixture->dgSpace, pieces, true);
  // files of the round trip must not be there for the next input
  std::remove("d/rt");
  std::remove("d/rt_0");
  // nothing an input allocated may outlive it, or libFuzzer runs it again looking for a leak
  openable.clear();
  contents.clear();
  return 0;
}
