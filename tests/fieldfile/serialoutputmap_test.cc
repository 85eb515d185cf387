// Field files: exact layout, round trips, read rules, traces and every failure.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/discontinuousgalerkin.hh>
#include <dune/fem/space/lagrange.hh>
#include <dune/grid/spgrid.hh>

#include "support/exceptiontext.hh"
#include "support/process.hh"

namespace
{
  // DGSpace has order 1 in 2D, which gives 3 DoFs per cell. Q2Space has 3 x 3 nodes with 2
  // components, so 18 DoFs per cell. The byte counts in the tests below rest on these two numbers.
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Grid::GlobalCoordinate Point;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::Fem::DiscontinuousGalerkinSpace<Dune::Fem::FunctionSpace<double, double, 2, 1>, GridPart, 1> DGSpace;
  typedef Dune::Fem::LagrangeDiscreteFunctionSpace<Dune::Fem::FunctionSpace<double, double, 2, 2>, GridPart, 2> Q2Space;
  typedef Dune::Fem::AdaptiveDiscreteFunction<DGSpace> DGFunction;
  typedef Dune::Fem::AdaptiveDiscreteFunction<Q2Space> Q2Function;

  // little-endian bytes of a value, built by hand
  template <class T>
  std::string le(T value)
  {
    unsigned char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    std::string s;
    // The probe's byte at the lowest address is 1 only on a little-endian host. On any other host
    // the loop below reads the raw bytes backwards, so le<std::int32_t>(1) gives 01 00 00 00
    // everywhere.
    const std::uint16_t probe = 1;
    const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    for (std::size_t i = 0; i < sizeof(T); ++i)
      s += char(raw[little ? i : sizeof(T) - 1 - i]);
    return s;
  }

  // One element's entry in a piece file: 8 bytes of id, 8 bytes of value count, then 8 bytes per
  // value. A DG record takes 16 + 3 * 8 = 40 bytes, a Q2 record 16 + 18 * 8 = 160.
  struct Record
  {
    std::uint64_t id;
    std::vector<double> values;
  };

  // The count in the header is passed apart from the records, so a test can build a piece whose
  // header disagrees with the bytes that follow it.
  std::string piece(const std::vector<Record>& records, int count)
  {
    std::string s = le<std::int32_t>(count);
    for (const Record& r : records)
    {
      s += le<std::uint64_t>(r.id) + le<std::uint64_t>(r.values.size());
      for (double v : r.values)
        s += le(v);
    }
    return s;
  }
  std::string piece(const std::vector<Record>& records)
  {
    return piece(records, int(records.size()));
  }

  // level-0 id of cell (i, j) of a grid with nx cells per row
  std::uint64_t cellId(int i, int j, int nx)
  {
    // Cells sit at the odd positions of a lattice with 2 * nx + 1 points per row. For nx = 4, cell
    // (0,0) gets 1 + 1 * 9 = 10 and cell (1,1) gets 3 + 3 * 9 = 30.
    return std::uint64_t((2 * i + 1) + (2 * j + 1) * (2 * nx + 1));
  }

  // The names come back as a set, so the order of readdir does not matter in comparisons. A
  // directory that cannot be opened gives an empty set.
  std::set<std::string> listDirectory(const std::string& path)
  {
    std::set<std::string> names;
    if (DIR* dir = opendir(path.c_str()))
    {
      while (dirent* entry = readdir(dir))
        if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
          names.insert(entry->d_name);
      closedir(dir);
    }
    return names;
  }

  using OrvoTest::endsWith;
  using OrvoTest::messageOf;

  // Only the end of the message is compared, because the text before the bracket depends on where
  // the exception was thrown.
  const char* const dofMessage = "]: Number of DoFs does read back does not coincide with number of DoFs required.";

  // a 4 x 4 grid (with a refined level) and one function of each kind, filled with distinct values
  class FieldFile : public ::testing::Test
  {
  protected:
    FieldFile()
        : grid(Point{0.0, 0.0}, Point{1.0, 1.0}, {4, 4}), gridPart(grid, 0), dgSpace(gridPart), q2Space(gridPart),
          dg("dg", dgSpace), q2("q2", q2Space)
    {
      // DoF i holds 0.25 * i + 1, so the 48 DoFs run from 1.0 to 12.75. The read tests rely on DoF
      // 0 being 1.0.
      for (std::size_t i = 0; i < dg.size(); ++i)
        dg.dof(i) = 0.25 * double(i) + 1.0;
      for (std::size_t i = 0; i < q2.size(); ++i)
        q2.dof(i) = -0.5 * double(i) + 0.1;
    }

    std::vector<Record> dgRecords() const
    {
      std::vector<Record> records;
      // Cells run row by row, and cell e owns DoFs 3e to 3e + 2. For e = 5 that is cell (1,1), id
      // 30, with DoFs 15, 16 and 17. The values are taken at the time of the call, so call this
      // before changing dg if the old contents are wanted.
      for (int e = 0; e < 16; ++e)
        records.push_back({cellId(e % 4, e / 4, 4), {dg.dof(3 * e), dg.dof(3 * e + 1), dg.dof(3 * e + 2)}});
      return records;
    }

    // Members are initialised in this order, and each grid part, space and function is built from
    // one declared above it. Moving a function above its space, or a space above its grid part,
    // would use an object that does not exist yet.
    Grid grid;
    GridPart gridPart;
    DGSpace dgSpace;
    Q2Space q2Space;
    DGFunction dg;
    Q2Function q2;
    OrvoTest::TempDir dir;
  };

  TEST(SerialOutputMap, PrefixNormalisation)
  {
    struct
    {
      // A prefix that starts with neither '.' nor '/' gets "./" in front, and a closing '/' is
      // added only if there is none. So ".cache" gains just the slash, while "/" stays as it is.
      const char *prefix, *expected;
    } cases[] = {{"", "./"},
                 {"out", "./out/"},
                 {"out/", "./out/"},
                 {"/data/run", "/data/run/"},
                 {"../run", "../run/"},
                 {".cache", ".cache/"},
                 {"/", "/"}};
    for (const auto& c : cases)
      EXPECT_EQ(Dune::Fem::SerialOutputMap<DGFunction>::normalisePrefix(c.prefix), c.expected) << c.prefix;
  }

  TEST_F(FieldFile, WriteGivesExactFilesFor4x4Grid)
  {
    Dune::Fem::SerialOutputMap<DGFunction>(dg, grid.localIdSet()).write(dir.path(), "snap");
    EXPECT_EQ(OrvoTest::readFile(dir / "snap"), "snap_0\n");
    const std::string bytes = OrvoTest::readFile(dir / "snap_0");
    // The 4 bytes are the record count, followed by 16 cells of 40 bytes each: 644 in total.
    EXPECT_EQ(bytes.size(), 4u + 16u * 40u);
    EXPECT_EQ(bytes, piece(dgRecords()));

    Dune::Fem::SerialOutputMap<Q2Function>(q2, grid.localIdSet()).write(dir.path() + "/", "wind");
    const std::string wind = OrvoTest::readFile(dir / "wind_0");
    ASSERT_EQ(wind.size(), 4u + 16u * 160u);
    // element 5 = cell (1,1): id 30, 18 values, local DoF 2k+c at lattice node (2+a) + (2+b)*9
    const std::size_t offset = 4 + 5 * 160;
    EXPECT_EQ(wind.substr(offset, 16), le<std::uint64_t>(30) + le<std::uint64_t>(18));
    for (int l = 0; l < 18; ++l)
    {
      // The 4 cells per row give 2 * 4 + 1 = 9 nodes per row, and cell (1,1) starts at node (2,2).
      // For l = 9, k is 4 and the node is 3 + 3 * 9 = 30, second component, so global DoF 61.
      const int k = l / 2, node = (2 + k % 3) + (2 + k / 3) * 9;
      EXPECT_EQ(wind.substr(offset + 16 + 8 * l, 8), le(q2.dof(2 * node + l % 2))) << "local DoF " << l;
    }
    // The full listing also proves that no temporary file is left behind after a successful write.
    EXPECT_EQ(listDirectory(dir.path()), (std::set<std::string>{"snap", "snap_0", "wind", "wind_0"}));
  }

  TEST_F(FieldFile, RelativePrefixIsBelowTheWorkingDirectory)
  {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    OrvoTest::makeDirectories(dir / "out");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // The working directory belongs to the whole process. messageOf turns an exception into text,
    // so the directory is restored before the result is checked, even when the write throws.
    const std::string message =
        messageOf([&] { Dune::Fem::SerialOutputMap<DGFunction>(dg, grid.localIdSet()).write("out", "snap"); });
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_EQ(message, "no exception");
    EXPECT_EQ(OrvoTest::readFile(dir / "out/snap"), "snap_0\n");
    EXPECT_EQ(OrvoTest::readFile(dir / "out/snap_0").size(), 644u);
  }

  TEST_F(FieldFile, RoundTripRestoresEveryDoF)
  {
    grid.globalRefine(1);
    // This grid part is made after the refinement to cover the finer level, while the fixture's
    // gridPart stays on level 0. The two therefore have different elements and ids.
    GridPart fine(grid);
    DGSpace dgFine(fine);
    Q2Space q2Fine(fine);
    DGFunction u("u", dgFine), back("back", dgFine);
    Q2Function w("w", q2Fine), wBack("wBack", q2Fine);
    // Sines and sevenths use the full mantissa, so the exact comparisons below would catch any
    // rounding on the way through the file.
    for (std::size_t i = 0; i < u.size(); ++i)
      u.dof(i) = std::sin(0.37 * double(i)) * 1e3;
    for (std::size_t i = 0; i < w.size(); ++i)
      w.dof(i) = std::cos(0.11 * double(i)) / 7.0;
    for (std::size_t i = 0; i < back.size(); ++i)
      back.dof(i) = 99.0;

    Dune::Fem::SerialOutputMap<DGFunction>(u, grid.localIdSet()).write(dir.path(), "u");
    Dune::Fem::SerialOutputMap<DGFunction>(back, grid.localIdSet()).read(dir.path(), "u");
    for (std::size_t i = 0; i < u.size(); ++i)
      ASSERT_EQ(back.dof(i), u.dof(i)) << i;

    Dune::Fem::SerialOutputMap<Q2Function>(w, grid.localIdSet()).write(dir.path(), "w");
    Dune::Fem::SerialOutputMap<Q2Function>(wBack, grid.localIdSet()).read(dir.path(), "w");
    for (std::size_t i = 0; i < w.size(); ++i)
      ASSERT_EQ(wBack.dof(i), w.dof(i)) << i;

    // the refined level's file does not fit the macro level: all records are skipped
    OrvoTest::writeFile(dir / "other", "u_0\n");
    EXPECT_TRUE(endsWith(
        messageOf([&] { Dune::Fem::SerialOutputMap<DGFunction>(dg, grid.localIdSet()).read(dir.path(), "other"); }),
        dofMessage));
  }

  struct ReadCase
  {
    const char* name;
    const char* master;
    // pieces by name; "good" is the complete DG field of the fixture
    std::vector<std::pair<std::string, std::string>> pieces;
    bool fails;
    double dof0; // expected value of DoF 0 when the read succeeds
  };

  TEST_F(FieldFile, ReadRules)
  {
    std::vector<Record> good = dgRecords();
    // This one record carries the id of cell (0,0), whose first DoF is DoF 0. Whether it was
    // applied shows as -7.0 instead of 1.0.
    std::vector<Record> later = {{cellId(0, 0, 4), {-7.0, 0.0, 0.0}}};
    // The first id equals that of cell (0,0) except for bit 56, so comparing only the low bits
    // would wrongly accept it and set DoF 0 to 5.0. The second has a single value, so skipping
    // must go by the record's own length.
    std::vector<Record> foreign = {{cellId(0, 0, 4) | (1ul << 56), {5.0, 5.0, 5.0}}, {123456789, {1.0}}};
    std::vector<Record> longRecord = good;
    longRecord[3].values.push_back(0.0);
    // Two cases deserve care. "later record wins" delivers 48 + 3 values for 48 DoFs and must
    // still succeed, so the DoF check cannot be a plain sum of values read. "missing element" has
    // a header count of 15 that matches its records, so the stream is intact and only the DoF
    // check can fail.
    const ReadCase cases[] = {
        {"complete", "p\n", {{"p", piece(good)}}, false, 1.0},
        {"no trailing line feed", "p", {{"p", piece(good)}}, false, 1.0},
        {"later record wins", "p\nq\n", {{"p", piece(good)}, {"q", piece(later)}}, false, -7.0},
        {"lines after an empty line are ignored", "p\n\nq\n", {{"p", piece(good)}, {"q", piece(later)}}, false, 1.0},
        {"foreign ids are skipped", "p\nq\n", {{"p", piece(good)}, {"q", piece(foreign)}}, false, 1.0},
        {"zero count", "q\np\n", {{"p", piece(good)}, {"q", piece(later, 0)}}, false, 1.0},
        {"negative count", "p\nq\n", {{"p", piece(good)}, {"q", piece(later, -3)}}, false, 1.0},
        {"empty first line", "\np\n", {{"p", piece(good)}}, true, 0.0},
        {"missing element", "p\n", {{"p", piece(std::vector<Record>(good.begin(), good.end() - 1))}}, true, 0.0},
        {"record of another length", "p\n", {{"p", piece(longRecord)}}, true, 0.0},
    };
    for (const ReadCase& c : cases)
    {
      // Each case gets its own directory, so a piece left by an earlier case cannot be picked up.
      OrvoTest::TempDir caseDir;
      OrvoTest::writeFile(caseDir / "master", c.master);
      for (const auto& p : c.pieces)
        OrvoTest::writeFile(caseDir / p.first, p.second);
      DGFunction u("u", dgSpace);
      // 42.0 lies outside the fixture's range of 1.0 to 12.75, so a DoF that the read never set
      // cannot pass for a restored one.
      for (std::size_t i = 0; i < u.size(); ++i)
        u.dof(i) = 42.0;
      const std::string message = messageOf(
          [&] { Dune::Fem::SerialOutputMap<DGFunction>(u, grid.localIdSet()).read(caseDir.path(), "master"); });
      if (c.fails)
      {
        EXPECT_TRUE(endsWith(message, dofMessage)) << c.name << ": " << message;
        EXPECT_EQ(message.rfind("IOError [read:", 0), 0u) << message;
      }
      else
      {
        EXPECT_EQ(message, "no exception") << c.name;
        EXPECT_EQ(u.dof(0), c.dof0) << c.name;
        // DoF 47 belongs to the last cell, (3,3), which neither the later nor the foreign records
        // touch. It must come from the complete piece in every successful case.
        EXPECT_EQ(u.dof(47), dg.dof(47)) << c.name;
      }
    }
  }

  TEST_F(FieldFile, TruncatedPiecesAndImpossibleCountsAreStreamErrors)
  {
    const std::string full = piece(dgRecords());
    std::string huge = full;
    // Bytes 12 to 19 hold the first record's value count, after the 4-byte header and the 8-byte
    // id. A count of 2^40 doubles would need 8 TiB, and it must end as a StreamError; an
    // allocation failure would not match the catch below.
    huge.replace(4 + 8, 8, le<std::uint64_t>(std::uint64_t(1) << 40));
    // The cuts fall inside the header count, inside the first record's value count, inside the
    // last double, and exactly before the last record. In that last cut the header still promises
    // 16 records, so it is a stream error and not a DoF mismatch.
    const std::string cases[] = {full.substr(0, 3),
                                 full.substr(0, 4 + 10),
                                 full.substr(0, full.size() - 4),
                                 full.substr(0, full.size() - 40),
                                 std::string(),
                                 huge};
    for (const std::string& bytes : cases)
    {
      OrvoTest::TempDir caseDir;
      OrvoTest::writeFile(caseDir / "m", "m_0\n");
      OrvoTest::writeFile(caseDir / "m_0", bytes);
      // The exception is caught here by type, since its text alone would not show that it is a
      // StreamError.
      try
      {
        Dune::Fem::SerialOutputMap<DGFunction>(dg, grid.localIdSet()).read(caseDir.path(), "m");
        ADD_FAILURE() << "no exception for " << bytes.size() << " bytes";
      }
      catch (const Dune::Fem::StreamError& e)
      {
        EXPECT_TRUE(endsWith(e.what(), "]: Unable to read from stream.")) << e.what();
      }
    }
  }

  TEST_F(FieldFile, MissingMasterOrPieceAborts)
  {
    Dune::Fem::SerialOutputMap<DGFunction> map(dg, grid.localIdSet());
    // The statement runs in a child process whose stderr is matched against the pattern. The abort
    // therefore leaves this process and its map usable for the next checks.
    EXPECT_DEATH(map.read(dir.path(), "nothing"), "^Error opening master file '" + dir.path() + "/nothing'\n$");
    OrvoTest::writeFile(dir / "m", "m_0\n");
    EXPECT_DEATH(map.read(dir.path(), "m"), "^piece file '" + dir.path() + "/m_0' does not exist!\n$");
    // the line is used as written: a trailing blank is part of the name
    Dune::Fem::SerialOutputMap<DGFunction>(dg, grid.localIdSet()).write(dir.path(), "s");
    OrvoTest::writeFile(dir / "m", "s_0 \n");
    EXPECT_DEATH(map.read(dir.path(), "m"), "^piece file '" + dir.path() + "/s_0 ' does not exist!\n$");
  }

  TEST_F(FieldFile, WriteFailuresAreReportedAndKeepEarlierFiles)
  {
    Dune::Fem::SerialOutputMap<DGFunction> map(dg, grid.localIdSet());

    // no such directory: the piece cannot be created, and no master appears
    const std::string missing = dir / "missing";
    // The missing directory is not created by write; the caller has to provide it.
    const std::string open = messageOf([&] { map.write(missing, "snap"); });
    EXPECT_TRUE(endsWith(open, "]: Unable to open file: " + missing + "/snap_0")) << open;

    // a directory in the master's place: the piece is written, the master is an error
    ASSERT_EQ(mkdir((dir / "busy").c_str(), 0755), 0);
    const std::string master = messageOf([&] { map.write(dir.path(), "busy"); });
    EXPECT_TRUE(endsWith(master, "]: Unable to write file: " + dir.path() + "/busy")) << master;
    // The piece is complete although the write failed, which fixes the order: piece first, master
    // last. A master thus never names a piece that has not been written yet.
    EXPECT_EQ(OrvoTest::readFile(dir / "busy_0"), piece(dgRecords()));

    // a failed second write leaves the first run's files as they were
    map.write(dir.path(), "snap");
    const std::string before = OrvoTest::readFile(dir / "snap_0");
    // A directory under the temporary name makes the next write of the piece fail before snap_0 is
    // replaced.
    ASSERT_EQ(mkdir((dir / "snap_0.tmp").c_str(), 0755), 0);
    // Doubling the values makes a second write differ from the first, so the comparison with the
    // earlier bytes can tell whether snap_0 was overwritten.
    dg *= 2.0;
    EXPECT_NE(messageOf([&] { map.write(dir.path(), "snap"); }), "no exception");
    EXPECT_EQ(OrvoTest::readFile(dir / "snap_0"), before);
    EXPECT_EQ(OrvoTest::readFile(dir / "snap"), "snap_0\n");
    EXPECT_EQ(listDirectory(dir.path()), (std::set<std::string>{"busy", "busy_0", "snap", "snap_0", "snap_0.tmp"}));
  }

  TEST_F(FieldFile, TracesWhenVerbose)
  {
    const std::string p = dir.path();
    {
      ::testing::internal::CaptureStderr();
      // Without the parameter, a write must print nothing to stderr.
      Dune::Fem::SerialOutputMap<DGFunction>(dg, grid.localIdSet()).write(p, "snap");
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    }
    // append takes non-const char pointers, so the arguments are writable arrays and not string
    // literals.
    char program[] = "test", assignment[] = "fem.verboserank:0";
    char* argv[] = {program, assignment, nullptr};
    int argc = 2;
    Dune::Parameter::append(argc, argv);
    ::testing::internal::CaptureStderr();
    Dune::Fem::SerialOutputMap<DGFunction> map(dg, grid.localIdSet());
    map.write(p, "snap");
    map.read(p, "snap");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The parameters are global to the process. They are cleared before the comparison so that
    // later tests run without traces.
    Dune::Parameter::clear();
    // The first line of each trace shows the prefix as passed, the second the normalised one with
    // its closing slash. The order of the lines also fixes that the piece is opened before the
    // master when writing, and after it when reading.
    EXPECT_EQ(err, "====================in SerialOutputMap.write('" + p +
                       "', 'snap');\n"
                       "myPrefix: '" +
                       p +
                       "/', filename: 'snap'\n"
                       "opening piecefile (for writing) '" +
                       p +
                       "/snap_0'\n"
                       "writing to masterfile '" +
                       p +
                       "/snap'\n"
                       "----piecefilename: 'snap_0'\n"
                       "====================in SerialOutputMap.read('" +
                       p +
                       "', 'snap');\n"
                       "myPrefix: '" +
                       p +
                       "/', filename: 'snap'\n"
                       "opening '" +
                       p +
                       "/snap' for reading...\n"
                       "opening binary file '" +
                       p + "/snap_0' for reading...\n");
  }

} // namespace
