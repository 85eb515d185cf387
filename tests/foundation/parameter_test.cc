//! \file
//! \brief The parameter table: line syntax, sources and precedence, typed lookups, defaults,
//!        validators, enumerations, includes, the DGF block, the log layout and verbosity.

#include <algorithm>
#include <cfloat>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <dune/grid/io/file/dgfparser/dgfexception.hh>

#include <dune/fem/io/file/iointerface.hh>
#include <dune/fem/io/io.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/mpimanager.hh>

#include "support/exceptiontext.hh"
#include "support/limits.hh"
#include "support/process.hh"

using Dune::Parameter;
using OrvoTest::hasDuneForm;

namespace
{

  //! every test starts from an empty, quiet table
  class ParameterTest : public ::testing::Test
  {
  protected:
    // The parameter table is static and outlives a single test. It is reset before each test
    // because tests without this fixture use it too, and again afterwards so that nothing leaks
    // into them.
    void SetUp() override { quiet(); }
    void TearDown() override { quiet(); }

    // Empties the table and sets the verbose rank back to -1. Standard error is captured
    // meanwhile, since a rank left on by the last test could trace the lines read here. GoogleTest
    // allows one such capture at a time, so call this before a test starts its own.
    static void quiet()
    {
      Parameter::clear();
      // the verbose rank survives clear(); reset it through a line
      const OrvoTest::TempDir dir("orvo-quiet");
      OrvoTest::writeFile(dir / "q", "fem.verboserank: -1\n");
      ::testing::internal::CaptureStderr();
      Parameter::processFile(dir / "q");
      ::testing::internal::GetCapturedStderr();
      // The second clear() drops whatever reading the line may have left in the table.
      Parameter::clear();
    }

    //! writes text to a file of the test's directory and returns its path
    std::string file(const std::string& name, const std::string& text) const
    {
      OrvoTest::writeFile(dir_ / name, text);
      return dir_ / name;
    }

    // Returns the log as text. With writeAll false, unused keys and keys whose value equals the
    // default are left out, as the log test below shows.
    static std::string logText(bool writeAll = true)
    {
      std::ostringstream out;
      Parameter::write(out, writeAll);
      return out.str();
    }

    // GoogleTest builds a new fixture object for each test, so file names can be reused between
    // tests without meeting.
    OrvoTest::TempDir dir_{"orvo-param"};
  };

  // ---------------------------------------------------------------- lines of a file

  struct LineCase
  {
    const char* name;
    const char* line;
    const char* key;
    // When false, the key must be missing after the read, and value is not looked at.
    bool stored;
    // The raw text expected in the log, with blanks and tabs at both ends removed but a carriage
    // return kept.
    const char* value;
  };

  // The comment is cut first, then the first colon splits the line, and the first word before it
  // is the key. So "a % : 1" loses its colon and stores nothing, while "12:30" keeps its own. A
  // dollar sign shields the next character and stays in the text: in "a$#b # c" the second # cuts,
  // and in "a$$#b" the first dollar shields the second, so the # cuts and "a$$" is left.
  const LineCase lineCases[] = {
      {"Plain", "a: 1", "a", true, "1"},
      {"InnerBlanksKept", "  a :  x y  ", "a", true, "x y"},
      {"TabsAround", "\ta:\t2\t", "a", true, "2"},
      {"TextBeforeColonDropped", "a b: c", "a", true, "c"},
      {"EmptyKey", ": x", "", true, "x"},
      {"PercentCuts", "key: 50%", "key", true, "50"},
      {"HashCuts", "c: #ff0000", "c", true, ""},
      {"EmptyValue", "key:", "key", true, ""},
      {"EmptyAfterComment", "key:   % note", "key", true, ""},
      {"DollarProtectsHash", "v: a$#b # c", "v", true, "a$#b"},
      {"DollarProtectsPercent", "v: a$%b%c", "v", true, "a$%b"},
      {"DollarDollar", "v: a$$#b", "v", true, "a$$"},
      {"DollarAtEnd", "v: x$", "v", true, "x$"},
      {"NoSubstitution", "v: $(w) $[echo hi]", "v", true, "$(w) $[echo hi]"},
      {"CarriageReturnKept", "v: 1\r", "v", true, "1\r"},
      {"NoColonIgnored", "novalue", "novalue", false, ""},
      {"CommentLine", "# a: 1", "a", false, ""},
      {"CommentAfterKey", "a % : 1", "a", false, ""},
      {"ColonInValue", "t: 12:30", "t", true, "12:30"},
  };

  class LineTest : public ::testing::TestWithParam<LineCase>
  {
  };

  // This suite does not use the ParameterTest fixture, so it has to clear the shared table itself,
  // before and after.
  TEST_P(LineTest, FileLineStoresKeyAndValue)
  {
    const LineCase& c = GetParam();
    Parameter::clear();
    const OrvoTest::TempDir dir("orvo-line");
    OrvoTest::writeFile(dir / "p", std::string(c.line) + "\n");
    Parameter::processFile(dir / "p");
    // An assertion that ends the test here would skip the clear() below; the fixture's SetUp
    // covers that for the tests that follow.
    ASSERT_EQ(Parameter::exists(c.key), c.stored);
    if (c.stored)
    {
      // the stored text, raw, is what the log shows
      std::ostringstream out;
      Parameter::write(out);
      // Comparing the whole log also proves that nothing else was stored. The key is commented out
      // with "# " because exists() does not count as a use, and an empty line closes the group.
      EXPECT_EQ(out.str(), "# from " + dir / "p" + "\n# " + c.key + ": " + c.value + "\n\n");
    }
    Parameter::clear();
  }

  INSTANTIATE_TEST_SUITE_P(Lines, LineTest, ::testing::ValuesIn(lineCases),
                           [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

  // append() takes out the arguments that hold a colon and closes the gaps, so the program sees
  // just its name and the two files. Unlike in a file, # and % do not start a comment here, while
  // the key is still the first word before the colon.
  TEST_F(ParameterTest, CommandLineTakesAssignmentsWithoutStrippingComments)
  {
    std::vector<std::string> args = {"prog", "k:50%", "file1", "c: #x", "e:", "$:$#y", "file2", "a b:c"};
    // These pointers refer to the strings in args, which must stay alive and must not be resized
    // while argv is in use.
    std::vector<char*> argv;
    for (std::string& a : args)
      argv.push_back(a.data());
    // A C argument vector ends with a null pointer that argc does not count. append() must move it
    // along, and so argv[3] is checked below.
    argv.push_back(nullptr);
    int argc = int(args.size());

    Parameter::append(argc, argv.data());

    ASSERT_EQ(argc, 3);
    EXPECT_STREQ(argv[0], "prog");
    EXPECT_STREQ(argv[1], "file1");
    EXPECT_STREQ(argv[2], "file2");
    EXPECT_EQ(argv[3], nullptr);
    EXPECT_EQ(Parameter::getValue<std::string>("k"), "50%");
    EXPECT_EQ(Parameter::getValue<std::string>("c"), "#x");
    EXPECT_EQ(Parameter::getValue<std::string>("$"), "$#y");
    EXPECT_EQ(Parameter::getValue<std::string>("a"), "c");
    // An argument that ends in its colon is stored with an empty value; it is not dropped.
    EXPECT_TRUE(Parameter::exists("e"));
    EXPECT_NE(logText().find("# from programm arguments\n"), std::string::npos);
  }

  // Values from program code skip the line parser, so neither the # nor the outer blanks are
  // removed. The log puts one blank after the colon and the value brings two more, hence the three
  // blanks before "a".
  TEST_F(ParameterTest, ProgramCodeValueIsRaw)
  {
    Parameter::append("k", "  a # b  ");
    Parameter::append("n", 2.5);
    EXPECT_EQ(logText(), "# from program code\n# k:   a # b  \n# n: 2.5\n\n");
  }

  // ---------------------------------------------------------------- sources, precedence, includes

  TEST_F(ParameterTest, FirstValueWinsAcrossSources)
  {
    // The key k arrives four times: from the command line, twice from the file and once from code.
    // The first one stays and the later ones are ignored without an error, so the order of the
    // calls decides the precedence.
    std::vector<std::string> args = {"prog", "k:cmd"};
    std::vector<char*> argv = {args[0].data(), args[1].data(), nullptr};
    int argc = 2;
    Parameter::append(argc, argv.data());
    Parameter::processFile(file("a", "k: file\nk: again\nm: first\nm: second\n"));
    Parameter::append("k", "code");
    EXPECT_EQ(Parameter::getValue<std::string>("k"), "cmd");
    EXPECT_EQ(Parameter::getValue<std::string>("m"), "first");
  }

  TEST_F(ParameterTest, IncludesAreReadAfterTheFileDepthFirst)
  {
    // The files form a tree: a includes b and d, and b includes c. Each file's own lines are
    // entered first, then its includes in turn, so the order is a, b, c, d and the first value of
    // each key stays.
    const std::string c = file("c", "k: c\nfromc: c\nz: c\n");
    const std::string b = file("b", "paramfile: " + c + "\nk: b\nz: b\n");
    const std::string d = file("d", "k: d\nz: d\nfromd: d\n");
    // the include line comes first, but the file's own keys still win
    const std::string a = file("a", "paramfile: " + b + "\nparamfile: " + d + "\nk: a\n");
    Parameter::processFile(a);
    EXPECT_EQ(Parameter::getValue<std::string>("k"), "a");
    EXPECT_EQ(Parameter::getValue<std::string>("z"), "b"); // b before c (depth-first) before d
    EXPECT_EQ(Parameter::getValue<std::string>("fromc"), "c");
    EXPECT_EQ(Parameter::getValue<std::string>("fromd"), "d");
    // The include key is an instruction to the reader and is not stored as a parameter.
    EXPECT_FALSE(Parameter::exists("paramfile"));
  }

  TEST_F(ParameterTest, ProgramCodeParamfileIsReadAtOnce)
  {
    // Program code gives one key at a time, so there are no further lines to wait for and the
    // named file is read inside this call.
    Parameter::append("paramfile", file("a", "k: a\n"));
    EXPECT_EQ(Parameter::getValue<std::string>("k"), "a");
    EXPECT_FALSE(Parameter::exists("paramfile"));
  }

  TEST_F(ParameterTest, IncludeCyclesAreSkippedWithOneWarning)
  {
    // The paths are needed before the files exist, because each file names the other one.
    const std::string a = dir_ / "a", b = dir_ / "b";
    file("a", "paramfile: " + b + "\nk: a\n");
    file("b", "paramfile: " + a + "\nk: b\nj: b\n");
    file("self", "paramfile: " + dir_ / "self" + "\ns: 1\n");

    ::testing::internal::CaptureStderr();
    Parameter::processFile(a);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Reading goes a, b, then a again, which is skipped with a single warning. The read itself
    // goes on, so the keys of both files are stored.
    EXPECT_EQ(err, "Warning: Skipping parameter file '" + a + "': it is already being read.\n");
    EXPECT_EQ(Parameter::getValue<std::string>("k"), "a");
    EXPECT_EQ(Parameter::getValue<std::string>("j"), "b");

    ::testing::internal::CaptureStderr();
    // The shortest cycle is a file that includes itself.
    Parameter::processFile(dir_ / "self");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Skipping parameter file '" + dir_ / "self" + "': it is already being read.\n");

    // a file read twice without a cycle is no fault
    file("leaf", "leaf: 1\n");
    ::testing::internal::CaptureStderr();
    // The check covers files that are still being read, not those already finished, so the second
    // include of leaf gives no warning.
    Parameter::processFile(file("twice", "paramfile: " + dir_ / "leaf" + "\nparamfile: " + dir_ / "leaf" + "\n"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }

  TEST_F(ParameterTest, UnreadableFilesOnlyWarn)
  {
    // A directory is tried as well as a missing path, since opening a directory can succeed and
    // only the read then fails. Both must end in the same warning.
    OrvoTest::makeDirectories(dir_ / "folder");
    for (const std::string& path : {dir_ / "missing", dir_ / "folder"})
    {
      ::testing::internal::CaptureStderr();
      Parameter::processFile(path);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Unable to read parameter file '" + path + "'\n");
    }
    // A file that could not be read does not even leave its "# from" heading in the log.
    EXPECT_EQ(logText(), "");
  }

  TEST_F(ParameterTest, EndlessSourcesStopAtABoundWithOneWarning)
  {
    // a device and a pipe that never end a line, and a file whose second line is longer than any parameter line
    const std::string longLine = std::string((std::size_t(1) << 20) + 1, 'x');
    // The pipe repeats "k: v" without a line end. It is made before the loop and has to live until
    // the loop is done, since the second path reads from it.
    const OrvoTest::EndlessFifo pipe(dir_ / "pipe", "k: v");
    for (const std::string& path :
         {std::string("/dev/zero"), dir_ / "pipe", file("long", "first: 1\n" + longLine + "\nlast: 2\n")})
    {
      // The table is emptied for each source; otherwise "own" from the round before would satisfy
      // the check below.
      Parameter::clear();
      ::testing::internal::CaptureStderr();
      // The source is reached through an include, so the test also shows that the including file
      // keeps its own keys when an include fails.
      Parameter::processFile(file("include", "paramfile: " + path + "\nown: 3\n"));
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(err.rfind("Warning: Parameter file '" + path + "' holds a line longer than ", 0), 0u) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(Parameter::getValue<int>("own"), 3);
      EXPECT_FALSE(Parameter::exists("last"));
    }
    // The long file comes last, so its entries are still in the table. The line ahead of the one
    // that is too long was stored, while "last" behind it was not.
    EXPECT_EQ(Parameter::getValue<int>("first"), 1);
  }

  TEST_F(ParameterTest, FailingReadsOnlyWarn)
  {
    // reading /proc/self/mem at its start fails with EIO
    const std::string mem = "/proc/self/mem";
    ::testing::internal::CaptureStderr();
    // The same unreadable source is tried as a top-level file, as an include and as a DGF file.
    // Each try gives one warning and none throws.
    Parameter::processFile(mem);
    Parameter::processFile(file("include", "paramfile: " + mem + "\nown: 3\n"));
    Parameter::processDGF(mem);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Warning: Unable to read parameter file '" + mem +
                                                            "'\n"
                                                            "Warning: Unable to read parameter file '" +
                                                            mem +
                                                            "'\n"
                                                            "Warning: Unable to read DGF file '" +
                                                            mem + "'\n");
    EXPECT_EQ(Parameter::getValue<int>("own"), 3);

    // the DGF block reader keeps the bounds of parameter files
    const std::string dgf = file("long.dgf", "DGF\nFemParameter\nk: 1\n#\n%" + std::string(1 << 20, 'x') + "\n");
    ::testing::internal::CaptureStderr();
    // The line has 1048577 characters with its %, one more than allowed. It comes after the closed
    // block, yet k is not entered: a DGF file over the bounds contributes nothing, unlike a
    // parameter file, which keeps the lines before the fault.
    Parameter::processDGF(dgf);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: DGF file '" + dgf +
                  "' holds a line longer than 1048576 "
                  "characters or more than 67108864 characters; it is not read.\n");
    EXPECT_FALSE(Parameter::exists("k"));
  }

  TEST_F(ParameterTest, IncludeFanOutStopsAtABoundWithOneWarning)
  {
    // each file includes the next one twice: 2^12 - 1 reads without a bound
    const int depth = 12;
    // Builds f0 to f11, each with a key of its own. The last one includes nothing, so the chain
    // ends there without a cycle.
    for (int i = 0; i < depth; ++i)
    {
      const std::string next = dir_ / ("f" + std::to_string(i + 1));
      file("f" + std::to_string(i),
           "k" + std::to_string(i) + ": 1\n" +
               (i + 1 < depth ? "paramfile: " + next + "\nparamfile: " + next + "\n" : std::string()));
    }
    ::testing::internal::CaptureStderr();
    Parameter::processFile(dir_ / "f0");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The compared text stops after "/f" because the test leaves open which file is the first to
    // be skipped.
    EXPECT_EQ(err.rfind("Warning: Parameter file '" + dir_ / "f0" +
                            "' includes more than 1000 files or 268435456 "
                            "characters; '" +
                            dir_ / "f",
                        0),
              0u)
        << err;
    EXPECT_NE(err.find("' and every later include are skipped.\n"), std::string::npos) << err;
    // A single line end means that one warning stands for all the skipped includes.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    // depth first: the first chain of includes reaches the last file before the bound
    EXPECT_TRUE(Parameter::exists("k" + std::to_string(depth - 1)));

    // the next top-level read starts afresh
    ::testing::internal::CaptureStderr();
    // This reads "again", f10 and f11 twice, far below the bound. A count carried over from the
    // read before would bring the warning back.
    Parameter::processFile(file("again", "paramfile: " + dir_ / "f" + std::to_string(depth - 2) + "\n"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }

  TEST_F(ParameterTest, CrlfFileKeepsCarriageReturnInTextButWordLookupsIgnoreIt)
  {
    // The carriage return is part of each stored value. Typed lookups treat it as white space, so
    // words, numbers and vectors come out right, while the log shows the text with it.
    Parameter::processFile(file("crlf", "w: word\r\nn: 42\r\nb: yes\r\nv: 1 2\r\nt: two words\r\n"));
    EXPECT_EQ(Parameter::getValue<std::string>("w"), "word");
    EXPECT_EQ(Parameter::getValue<int>("n"), 42);
    EXPECT_TRUE(Parameter::getValue<bool>("b"));
    typedef Dune::FieldVector<double, 2> V;
    EXPECT_EQ(Parameter::getValue<V>("v"), V({1.0, 2.0}));
    // A string lookup takes a single word, so the blank inside the value makes it invalid; the
    // carriage return is not the cause.
    EXPECT_THROW(Parameter::getValue<std::string>("t"), Dune::ParameterInvalid);
    EXPECT_NE(logText().find("w: word\r\n"), std::string::npos);
  }

  // ---------------------------------------------------------------- typed lookups

  template <class T>
  struct ParseCase
  {
    const char* text;
    // When false, the lookup must throw ParameterInvalid, and value is just a filler.
    bool ok;
    T value;
  };

  // Runs each text through the table and the typed lookup. Adding the text from program code keeps
  // its outer white space, so the lookup and not the line parser has to deal with it.
  template <class T>
  void checkParse(const std::vector<ParseCase<T>>& cases)
  {
    for (const auto& c : cases)
    {
      // Needed in each round, because the first value of a key wins and the old text would
      // otherwise stay.
      Parameter::clear();
      Parameter::append("k", c.text);
      T value{};
      if (c.ok)
      {
        EXPECT_NO_THROW(Parameter::get("k", value)) << "text \"" << c.text << "\"";
        EXPECT_EQ(value, c.value) << "text \"" << c.text << "\"";
      }
      else
        EXPECT_THROW(Parameter::get("k", value), Dune::ParameterInvalid) << "text \"" << c.text << "\"";
    }
    Parameter::clear();
  }

  TEST_F(ParameterTest, TypedLookupsAcceptOneValueWithWhiteSpaceAround)
  {
    // The whole text must be one number. "1.5" and "1e3" are refused rather than cut to 1, and
    // 99999999999 is refused because it does not fit into a 32-bit int.
    checkParse<int>({{"+3", true, 3},
                     {" 3 ", true, 3},
                     {"-7\r", true, -7},
                     {"1.5", false, 0},
                     {"2x", false, 0},
                     {"1e3", false, 0},
                     {"99999999999", false, 0},
                     {"", false, 0},
                     {"1 2", false, 0}});
    // Infinity, not-a-number and hexadecimal forms are refused although the C library's strtod
    // takes them. 1e400 is beyond the largest double, about 1.8e308.
    checkParse<double>({{"1e3", true, 1000.0},
                        {".5", true, 0.5},
                        {"+1", true, 1.0},
                        {"-2.5e-3", true, -2.5e-3},
                        {"inf", false, 0},
                        {"nan", false, 0},
                        {"0x10", false, 0},
                        {"1e400", false, 0},
                        {"2x", false, 0},
                        {"1,5", false, 0}});
    // The range is that of the target type: 1e39 would fit into a double but exceeds the largest
    // float, about 3.4e38.
    checkParse<float>({{"0.25", true, 0.25f}, {"1e39", false, 0}});
    checkParse<unsigned int>({{"7", true, 7u}, {"7.0", false, 0u}});
    // The words must match in lower case, and of the numbers just 0 and 1 count.
    checkParse<bool>({{"true", true, true},
                      {"yes", true, true},
                      {"1", true, true},
                      {"false", true, false},
                      {"no", true, false},
                      {" 0 ", true, false},
                      {"True", false, false},
                      {"on", false, false},
                      {"2", false, false},
                      {"yes no", false, false}});
    checkParse<std::string>(
        {{"word", true, "word"}, {"  w\t", true, "w"}, {"a$#b", true, "a$#b"}, {"", false, ""}, {"a b", false, ""}});
    typedef Dune::FieldVector<double, 3> V;
    // A vector takes exactly as many numbers as it has components, separated by white space. Too
    // few, too many or commas make the value invalid.
    checkParse<V>({{"1 2 3", true, V({1, 2, 3})},
                   {" 1\t2  3 ", true, V({1, 2, 3})},
                   {"1 2", false, V(0)},
                   {"1 2 3 4", false, V(0)},
                   {"1,2,3", false, V(0)}});
  }

  TEST_F(ParameterTest, FailedLookupsCarryDuneFormTexts)
  {
    Parameter::append("bad", "two words");
    try
    {
      Parameter::getValue<int>("absent");
      FAIL() << "no exception";
    }
    catch (const Dune::ParameterNotFound& e)
    {
      // The check covers the exception's name, the function, the source file and the message, so
      // renaming or moving the throwing function breaks this test.
      EXPECT_TRUE(hasDuneForm(e.what(), "ParameterNotFound", "map", "femlite/dune/fem/io/parameter.cc",
                              "Parameter 'absent' not found."));
    }
    try
    {
      std::string value;
      // The key is stored with a bad value, so the default does not step in: it serves absent
      // keys, not invalid ones.
      Parameter::get("bad", "default", value);
      FAIL() << "no exception";
    }
    catch (const Dune::ParameterInvalid& e)
    {
      EXPECT_TRUE(hasDuneForm(e.what(), "ParameterInvalid", "get", "femlite/dune/fem/io/parameter.hh",
                              "Parameter 'bad' invalid."));
    }
    // a failed lookup still marks the key read
    EXPECT_EQ(logText(), "# from program code\nbad: two words\n\n");
  }

  TEST_F(ParameterTest, ExistsDoesNotMarkUsed)
  {
    // An empty value is stored all the same and so counts as existing.
    Parameter::append("e", "");
    EXPECT_TRUE(Parameter::exists("e"));
    EXPECT_FALSE(Parameter::exists("f"));
    // The leading "# " shows that asking with exists() left the key unused.
    EXPECT_EQ(logText(), "# from program code\n# e: \n\n");
    // an empty value is invalid even with a default
    EXPECT_THROW(Parameter::getValue<std::string>("e", std::string("d")), Dune::ParameterInvalid);
  }

  // ---------------------------------------------------------------- defaults

  TEST_F(ParameterTest, DefaultsAreEnteredAsRoundTripTextAndBeatLaterSources)
  {
    // Each lookup of an absent key stores its default as text. The comparisons are exact, so that
    // text must give back the same number when it is read again, even at the largest double.
    EXPECT_EQ(Parameter::getValue<double>("d.max", DBL_MAX), DBL_MAX);
    EXPECT_EQ(Parameter::getValue<double>("d.third", 1.0 / 3.0), 1.0 / 3.0);
    EXPECT_EQ(Parameter::getValue<double>("d.small", 1e-8), 1e-8);
    EXPECT_EQ(Parameter::getValue<double>("d.tenth", 0.1), 0.1);
    EXPECT_EQ(Parameter::getValue<double>("d.zero", 0.0), 0.0);
    // The float is written with the digits a float needs. Widened to double first, it would appear
    // in the log as 0.10000000149011612.
    EXPECT_EQ(Parameter::getValue<float>("f.tenth", 0.1f), 0.1f);
    EXPECT_EQ(Parameter::getValue<int>("i", -4), -4);
    EXPECT_EQ(Parameter::getValue<bool>("b", true), true);
    EXPECT_EQ(Parameter::getValue("s", "text"), "text");
    typedef Dune::FieldVector<float, 3> V;
    EXPECT_EQ(Parameter::getValue<V>("v", V(1)), V(1));

    // later sources do not change a defaulted key, and a later lookup gives the default itself
    Parameter::processFile(file("late", "d.third: 5\ni: 7\n"));
    // Three values compete: the 1/3 entered by the first lookup, the 5 from the file and the new
    // default 0.5. The one stored first wins.
    EXPECT_EQ(Parameter::getValue<double>("d.third", 0.5), 1.0 / 3.0);
    EXPECT_EQ(Parameter::getValue<int>("i"), -4);

    // The keys appear in sorted order, not in the order of the lookups, and without "# " because
    // each was read.
    EXPECT_EQ(logText(), "# from default\n"
                         "b: true\n"
                         "d.max: 1.7976931348623157e+308\n"
                         "d.small: 1e-08\n"
                         "d.tenth: 0.1\n"
                         "d.third: 0.3333333333333333\n"
                         "d.zero: 0\n"
                         "f.tenth: 0.1\n"
                         "i: -4\n"
                         "s: text\n"
                         "v: 1 1 1\n\n");
  }

  TEST_F(ParameterTest, StoredValueBeatsDefault)
  {
    Parameter::processFile(file("a", "x: 2\n"));
    EXPECT_EQ(Parameter::getValue<int>("x", 1), 2);
    std::string s;
    Parameter::get("y", "fallback", s);
    EXPECT_EQ(s, "fallback");
    // A default obeys the same rules as a stored value, so a string default of two words is
    // invalid.
    EXPECT_THROW(Parameter::getValue<std::string>("z", std::string("two words")), Dune::ParameterInvalid);
  }

  // ---------------------------------------------------------------- validators and enumerations

  TEST_F(ParameterTest, ValidatorsAcceptAndExplainRejections)
  {
    struct Case
    {
      // The stored text, which wins over the default 1.0 passed in the lookups below.
      const char* text;
      bool ok;
      const char* explanation;
    };
    const Case greater[] = {{"0.5", true, ""},
                            {"0", false, "ValidateLess: valid values are: > 0\n\n"},
                            {"x", false, "ValidateLess: valid values are: > 0\n\n"}};
    for (const Case& c : greater)
    {
      Parameter::clear();
      // The expected 0.5 can come from this text alone, since the default is 1.0.
      Parameter::append("k", c.text);
      ::testing::internal::CaptureStderr();
      // No explanation may be printed for an accepted value, so standard error is compared in both
      // branches.
      if (c.ok)
        EXPECT_EQ(Parameter::getValidValue("k", 1.0, Dune::ValidateGreater<double>(0)), 0.5);
      else
        EXPECT_THROW(Parameter::getValidValue("k", 1.0, Dune::ValidateGreater<double>(0)), Dune::ParameterInvalid);
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_EQ(err, c.ok ? std::string() : std::string("\nParameter 'k' invalid.\n") + c.explanation) << c.text;
    }

    // thresholds are inclusive or exclusive as named
    EXPECT_TRUE(Dune::ValidateLess<int>(3)(2));
    EXPECT_FALSE(Dune::ValidateLess<int>(3)(3));
    EXPECT_TRUE(Dune::ValidateNotGreater<int>(3)(3));
    EXPECT_FALSE(Dune::ValidateNotGreater<int>(3)(4));
    EXPECT_TRUE(Dune::ValidateNotLess<int>(3)(3));
    EXPECT_FALSE(Dune::ValidateNotLess<int>(3)(2));
    EXPECT_FALSE(Dune::ValidateGreater<int>(3)(3));

    // Each lambda is called on the spot and returns what print() writes, so the table holds
    // finished texts. The two line ends belong to the explanation.
    const std::pair<std::string, std::string> texts[] = {{[]
                                                          {
                                                            std::ostringstream s;
                                                            Dune::ValidateLess<double>(1.5).print(s);
                                                            return s.str();
                                                          }(),
                                                          "ValidateLess: valid values are: < 1.5\n\n"},
                                                         {[]
                                                          {
                                                            std::ostringstream s;
                                                            Dune::ValidateNotGreater<int>(2).print(s);
                                                            return s.str();
                                                          }(),
                                                          "ValidateNotGreater: valid values are: <= 2\n\n"},
                                                         {[]
                                                          {
                                                            std::ostringstream s;
                                                            Dune::ValidateNotLess<int>(-1).print(s);
                                                            return s.str();
                                                          }(),
                                                          "ValidateNotLess: valid values are: >= -1\n\n"}};
    for (const auto& t : texts)
      EXPECT_EQ(t.first, t.second);

    // without a default: no explanation, and an absent key is not found
    Parameter::clear();
    Parameter::append("k", "-1");
    int value = 0;
    ::testing::internal::CaptureStderr();
    // This form has no default. It throws for a rejected value but leaves standard error empty,
    // whereas getValidValue above prints the reason.
    EXPECT_THROW(Parameter::getValid("k", Dune::ValidateNotLess<int>(0), value), Dune::ParameterInvalid);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // An absent key is reported as not found and is not handed to the validator as an empty value.
    EXPECT_THROW(Parameter::getValid("absent", Dune::ValidateNotLess<int>(0), value), Dune::ParameterNotFound);
  }

  // A value is compared with the names first by spelling, case included, or taken as an index into
  // them. With three names the valid indices are 0 to 2, so "3" is refused.
  TEST_F(ParameterTest, EnumerationsMatchNamesOrIndices)
  {
    const std::string names[] = {"none", "jacobi", "ilu"};
    Parameter::append("byname", "ilu");
    Parameter::append("byindex", "1");
    Parameter::append("wrongcase", "ILU");
    Parameter::append("outside", "3");
    EXPECT_EQ(Parameter::getEnum("byname", names), 2);
    EXPECT_EQ(Parameter::getEnum("byindex", names), 1);
    // The default is given as an index but stored under its name, so the log checked below shows
    // "none" and not 0.
    EXPECT_EQ(Parameter::getEnum("defaulted", names, 0), 0);
    for (const char* key : {"wrongcase", "outside"})
    {
      ::testing::internal::CaptureStderr();
      EXPECT_THROW(Parameter::getEnum(key, names), Dune::ParameterInvalid);
      // The valid names are listed on standard error even though these lookups have no default.
      EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                std::string("\nParameter '") + key + "' invalid.\nValid values are: none, jacobi, ilu\n\n");
    }
    EXPECT_NE(logText().find("# from default\ndefaulted: none\n"), std::string::npos);
    EXPECT_THROW(Parameter::getEnum("absent", names), Dune::ParameterNotFound);
  }

  // ---------------------------------------------------------------- DGF block

  TEST_F(ParameterTest, DgfBlockEntersItsLinesAndIncludes)
  {
    // The included file also sets b, to show that the lines of the block are entered before the
    // include is read.
    const std::string inc = file("inc", "fromInclude: 1\nb: include\n");
    const std::string dgf = file("grid.dgf", "DGF\nInterval\n0 0\n1 1\n2 2\n#\n"
                                             "FemParameter % block\n"
                                             "a: 1 % note\n"
                                             "\n"
                                             "   \n"
                                             "b: x y\n"
                                             "paramfile: " +
                                                 inc +
                                                 "\n"
                                                 "c: red\n"
                                                 "  # end\n"
                                                 "d: after\n");
    // The block runs from its keyword line to the first line that starts with # after any blanks.
    // Comments behind the keyword and the values are cut and blank lines are skipped. The line for
    // d comes after the end and is ignored.
    Parameter::processDGF(dgf);
    EXPECT_EQ(Parameter::getValue<int>("a"), 1);
    EXPECT_EQ(Parameter::getValue<std::string>("c"), "red");
    EXPECT_EQ(Parameter::getValue<int>("fromInclude"), 1);
    EXPECT_FALSE(Parameter::exists("d"));
    // b was not looked up, so it is commented out and sorts first, because # comes before the
    // letters. The include line itself is not listed.
    EXPECT_NE(logText().find("# from " + dgf + "\n# b: x y\na: 1\nc: red\n\n"), std::string::npos);
  }

  TEST_F(ParameterTest, DgfWithoutBlockOrNotDgfEntersNothing)
  {
    ::testing::internal::CaptureStderr();
    // Three files that enter nothing and give no warning: one without the block, one that does not
    // start with the DGF keyword, and one that ends right after the block's keyword. The last one
    // differs from a block that has lines but no end, which throws in the test below.
    Parameter::processDGF(file("noblock.dgf", "DGF\nInterval\n0 0\n1 1\n2 2\n#\n"));
    Parameter::processDGF(file("notdgf.dgf", "Interval\nFemParameter\na: 1\n#\n"));
    Parameter::processDGF(file("lastline.dgf", "dgf\nFemParameter"));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(logText(), "");

    ::testing::internal::CaptureStderr();
    Parameter::processDGF(dir_ / "missing.dgf");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Unable to read DGF file '" + dir_ / "missing.dgf" + "'\n");
  }

  TEST_F(ParameterTest, DgfBlockWithoutEndIsAnError)
  {
    // The missing # is an error in the grid file and throws, while a file that cannot be read at
    // all just gives a warning.
    EXPECT_THROW(Parameter::processDGF(file("open.dgf", "DGF\nFemParameter\na: 1\n")), Dune::DGFException);
  }

  // ---------------------------------------------------------------- log

  TEST_F(ParameterTest, LogGroupsBySourceAndCommentsOutUnusedKeys)
  {
    Parameter::append("code.used", "1");
    // The four keys cover the cases: zeta and $odd are read, beta is not, and alpha is read with a
    // default equal to its value.
    Parameter::processFile(file("f", "zeta: 1\nalpha: 2\nbeta: 3\n$odd: 4\n"));
    Parameter::getValue<int>("zeta");
    Parameter::getValue<int>("$odd");
    Parameter::getValue<int>("code.used");
    // Such a lookup counts as a use, so the full log shows alpha without "# ". The short log below
    // leaves it out, since the default would give the same result.
    Parameter::getValue<int>("alpha", 2); // equals the stored value
    Parameter::getValue<int>("deflt", 5);
    const std::string f = dir_ / "f";

    // lines sort by their text before ": " ("# " of unused keys included); "/..." sorts before "default"
    EXPECT_EQ(logText(true), "# from " + f +
                                 "\n"
                                 "# beta: 3\n"
                                 "$odd: 4\n"
                                 "alpha: 2\n"
                                 "zeta: 1\n\n"
                                 "# from default\n"
                                 "deflt: 5\n\n"
                                 "# from program code\n"
                                 "code.used: 1\n\n");
    // The short log also drops the whole group of defaults, its heading included, once it has no
    // line to show.
    EXPECT_EQ(logText(false), "# from " + f +
                                  "\n"
                                  "$odd: 4\n"
                                  "zeta: 1\n\n"
                                  "# from program code\n"
                                  "code.used: 1\n\n");
  }

  TEST_F(ParameterTest, LogFileIsWrittenBesidePrefix)
  {
    // write() without arguments takes its directory from this key. The lookup marks it used, and
    // so it stands in the log without "# ".
    Parameter::append("fem.prefix", dir_.path());
    Parameter::append("k", "v");
    Parameter::write();
    // The time stamp key was not set by the test. write() looks it up with the default false
    // before it writes, so the key appears in the very log it controls.
    EXPECT_EQ(OrvoTest::readFile(dir_ / "parameter.log"), "# from default\nfem.io.parameterFileTimeStamp: false\n\n"
                                                          "# from program code\n# k: v\nfem.prefix: " +
                                                              dir_.path() + "\n\n");

    ::testing::internal::CaptureStderr();
    // The directory does not exist. write() gives a warning and returns; it does not create the
    // directory or throw.
    Parameter::write(dir_ / "absent", "parameter", ".log", true);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "Warning: Unable to write parameter file '" + dir_ / "absent" + "/parameter.log'\n");
  }

  // a full disk: the warning, and no log at all rather than an empty or partial one
  TEST_F(ParameterTest, LogOnAFullDiskWarnsAndLeavesNoFile)
  {
    Parameter::append("k", "v");
    // Enters the key that write() would otherwise add, so the text measured below is as long as
    // the file will be.
    Parameter::getValue<bool>("fem.io.parameterFileTimeStamp", false);
    std::ostringstream whole;
    Parameter::write(whole, true);
    // The limits cut the file before the first byte, after ten bytes and one byte before its end,
    // so a failure in the last write is caught as well.
    const rlim_t limits[] = {0, 10, rlim_t(whole.str().size() - 1)};
    for (const rlim_t limit : limits)
    {
      const std::string err = OrvoTest::standardErrorOf(
          [&]
          {
            // The limit is set inside the lambda, so it covers the write alone and not the checks
            // that follow.
            OrvoTest::FileSizeLimit full(limit);
            Parameter::write(dir_.path(), "parameter.log", "", true);
          });
      EXPECT_EQ(err, "Warning: Unable to write parameter file '" + dir_ / "parameter.log'\n") << limit;
      // The whole directory must be empty, which would also reveal a helper file left under
      // another name.
      EXPECT_TRUE(std::filesystem::is_empty(dir_.path())) << limit;
    }
  }

  // ---------------------------------------------------------------- verbosity

  TEST_F(ParameterTest, VerboseRankTracesOnStandardError)
  {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const std::string f = file("v", "a: 1\nfem.verboserank: 0\nb: 2\nb: 3\n");
    Parameter::processFile(f);
    EXPECT_TRUE(Parameter::verbose());
    Parameter::getValue<double>("d", 0.5);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The number in brackets is the line in the file. The ignored value is traced together with
    // the one that stays, and an entered default is traced without a source.
    EXPECT_EQ(err, f + "[3]: Adding b = 2\n" + f + "[4]: Ignored b = 3, using 2\nAdding default: d = 0.5\n");
  }

  TEST_F(ParameterTest, VerboseRankChangesOnlyOnACompleteParse)
  {
    struct Case
    {
      const char* value;
      bool verbose;
      const char* warning;
    };
    // Text that is not one whole number, such as "0x", is passed over without a warning. 5 and -2
    // do parse but name no process of a serial run, which has rank 0 only, so they warn. After
    // quiet() the rank is -1, hence false means unchanged.
    const Case cases[] = {{"abc", false, ""},
                          {"0x", false, ""},
                          {"0", true, ""},
                          {"5", false, "Warning: Parameter 'fem.verboserank' is neither a valid rank nor -1.\n"},
                          {"-2", false, "Warning: Parameter 'fem.verboserank' is neither a valid rank nor -1.\n"}};
    for (const Case& c : cases)
    {
      // Must come before the capture, since quiet() captures standard error itself.
      quiet();
      ::testing::internal::CaptureStderr();
      Parameter::processFile(file("v", std::string("fem.verboserank: ") + c.value + "\n"));
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.warning) << c.value;
      EXPECT_EQ(Parameter::verbose(), c.verbose) << c.value;
    }
  }

  // ---------------------------------------------------------------- file functions, grid key, MPI manager

  TEST_F(ParameterTest, FileFunctions)
  {
    file("plain", "x");
    EXPECT_TRUE(Dune::fileExists(dir_ / "plain"));
    // Each function answers for its own kind: a directory is not a file, and a file is not a
    // directory.
    EXPECT_FALSE(Dune::fileExists(dir_.path()));
    EXPECT_FALSE(Dune::fileExists(dir_ / "none"));
    EXPECT_TRUE(Dune::directoryExists(dir_.path()));
    EXPECT_FALSE(Dune::directoryExists(dir_ / "plain"));
    EXPECT_FALSE(Dune::directoryExists(dir_ / "none"));

    // Missing parents are created along the way, and the slash at the end does no harm.
    EXPECT_TRUE(Dune::createDirectory(dir_ / "a/b/c/"));
    EXPECT_TRUE(Dune::directoryExists(dir_ / "a/b/c"));
    EXPECT_TRUE(Dune::createDirectory(dir_ / "a/b")); // already there
    // A file stands where a directory is needed, either as a parent or, in the next line, as the
    // target itself. Both give false, not an exception.
    EXPECT_FALSE(Dune::createDirectory(dir_ / "plain/sub"));
    EXPECT_FALSE(Dune::createDirectory(dir_ / "plain"));

    // every created component gets 0755 less the umask, not more, whatever the umask
    const mode_t previous = ::umask(0);
    // With the umask at zero, the mode found on disk is the one createDirectory asks for. The
    // result is kept in a variable so that the umask is restored before a failing assertion can
    // leave the test.
    const bool created = Dune::createDirectory(dir_ / "m/n");
    ::umask(previous);
    ASSERT_TRUE(created);
    for (const char* name : {"m", "m/n"})
    {
      struct stat info;
      ASSERT_EQ(::stat((dir_ / name).c_str(), &info), 0);
      // The mask removes the file type and keeps the permission bits with the set-id and sticky
      // bits, so an extra bit would fail the comparison.
      EXPECT_EQ(info.st_mode & 07777, mode_t(0755)) << name;
    }
  }

  TEST_F(ParameterTest, DefaultGridKey)
  {
    struct Case
    {
      // With check true, a missing key is an error. With false, the new name is returned even if
      // neither key is set.
      bool hasOld, hasNew, check;
      // A null pointer marks the case that must throw.
      const char* result;
      const char* err;
    };
    // The dimension 2 passed below gives the suffix "_2d". The new name wins when both are set,
    // the old one is still accepted alone, and both of these cases print a warning that names the
    // two keys.
    const Case cases[] = {{true, true, true, "fem.io.macroGridFile_2d",
                           "WARNING: ignoring `fem.io.macroGridFile' because `fem.io.macroGridFile_2d' was also found "
                           "in parameter file.\n"},
                          {true, false, true, "fem.io.macroGridFile",
                           "WARNING: change `fem.io.macroGridFile' to `fem.io.macroGridFile_2d' in parameter file.\n"},
                          {false, true, true, "fem.io.macroGridFile_2d", ""},
                          {false, false, false, "fem.io.macroGridFile_2d", ""},
                          {false, false, true, nullptr, "ERROR: Parameter `fem.io.macroGridFile_2d' not found.\n"}};
    for (const Case& c : cases)
    {
      Parameter::clear();
      if (c.hasOld)
        Parameter::append("fem.io.macroGridFile", "old.dgf");
      if (c.hasNew)
        Parameter::append("fem.io.macroGridFile_2d", "new.dgf");
      ::testing::internal::CaptureStderr();
      if (c.result)
        EXPECT_EQ(Dune::Fem::IOInterface::defaultGridKey(2, c.check), c.result);
      else
      {
        try
        {
          Dune::Fem::IOInterface::defaultGridKey(2, c.check);
          // ADD_FAILURE, unlike FAIL, does not leave the test, so the capture is still ended below
          // and the next round can start its own.
          ADD_FAILURE() << "no exception";
        }
        catch (const Dune::ParameterNotFound& e)
        {
          EXPECT_TRUE(hasDuneForm(e.what(), "ParameterNotFound", "defaultGridKey",
                                  "femlite/dune/fem/io/file/iointerface.hh",
                                  "Parameter `fem.io.macroGridFile_2d' not found."));
        }
      }
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err);
      // only exists() was asked: nothing is marked used
      EXPECT_EQ(logText().find("\nfem.io"), std::string::npos);
    }
  }

  // The throw expected below needs an initialization made before this test runs, as a first call
  // would succeed.
  TEST(MPIManagerTest, SerialRankAndSizeAndSingleInitialization)
  {
    EXPECT_EQ(Dune::MPIManager::rank(), 0);
    EXPECT_EQ(Dune::MPIManager::size(), 1);
    int argc = 1;
    // A writable array, because initialize() takes argc and argv in the form in which main() gets
    // them.
    char name[] = "prog";
    char* args[] = {name, nullptr};
    char** argv = args;
    try
    {
      Dune::MPIManager::initialize(argc, argv);
      FAIL() << "no exception";
    }
    catch (const Dune::InvalidStateException& e)
    {
      EXPECT_TRUE(hasDuneForm(e.what(), "InvalidStateException", "initialize", "femlite/dune/fem/misc/mpimanager.cc",
                              "MPIManager has already been initialized."));
    }
  }

} // namespace
