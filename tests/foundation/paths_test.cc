//! \file
//! \brief Installation paths and locfinder, run as real processes in temporary installation trees.

#include <algorithm>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <unistd.h>

#include "support/installation.hh"
#include "support/process.hh"

namespace
{

  using OrvoTest::ProcessResult;

  //! True when a path parameter file outside the test's reach would be found.
  bool systemPathFileExists()
  {
    // A temporary tree cannot hide this fixed location, so a test that expects the search to fail
    // has to be skipped when the file exists.
    return OrvoTest::exists("/usr/local/share/dune-orvo/dune-orvo.paths.param");
  }

  /** A temporary installation: <root>/run is the working directory, <root>/param/ the parameters
   *  directory; every other directory key is /d/<name>/ (never created: nothing here opens them). */
  class Installation
  {
  public:
    // The working directory must exist before a program can be started in it.
    Installation() { OrvoTest::makeDirectories(run()); }

    std::string run() const { return root_ / "run"; }
    // The trailing slash matters: the programs put this value directly in front of a file name and
    // add no separator.
    std::string params() const { return root_ / "param/"; }
    std::string root() const { return root_.path(); }

    //! path parameter file text with every directory key except those in drop, plus extra lines
    std::string pathText(const std::vector<std::string>& drop = {}, const std::string& extra = "") const
    {
      // To change one directory, a test names its key in drop and gives the new line in extra, so
      // the key still occurs once. For example, drop {"common"} with extra
      // "dune_orvo.paths.common: /data/\n" moves only that directory.
      return "# test installation\n" +
             OrvoTest::pathParameterText(
                 [&](const std::string& key)
                 {
                   // An empty result stands for leaving the key out. That differs from a key
                   // written with an empty value: a missing directory key aborts the program,
                   // while an empty one is reported as ParameterInvalid.
                   if (std::find(drop.begin(), drop.end(), key) != drop.end())
                     return std::string();
                   return key == "parameters" ? params() : "/d/" + key + "/";
                 }) +
             extra;
    }

    void writePaths(const std::string& text, const std::string& where = "") const
    {
      // An empty where means the working directory. A second call replaces the earlier text, which
      // tests use to change an installation between two runs.
      OrvoTest::writeFile((where.empty() ? run() : where) + "/dune-orvo.paths.param", text);
    }

    void writeParams(const std::string& name, const std::string& text) const
    {
      OrvoTest::writeFile(params() + name, text);
    }

    ProcessResult locfinder(const std::vector<std::string>& args) const
    {
      // The child starts in run(), so relative names and the search through the parent directory
      // are resolved inside the temporary tree.
      return OrvoTest::runProcess(OrvoTest::programPath("locfinder"), args, run());
    }

    ProcessResult probe(const std::vector<std::string>& args = {}) const
    {
      // Runs in the same directory as locfinder, so both programs see the same path parameter
      // file.
      return OrvoTest::runProcess(ORVO_PATHPROBE, args, run());
    }

  private:
    OrvoTest::TempDir root_{"orvo-install"};
  };

  //! the value printed by the probe for name ("name=value" line), or "<none>"
  std::string probed(const ProcessResult& r, const std::string& name)
  {
    // The leading newline ties the match to the start of a line, so a name cannot match the tail
    // of a longer one. The same newline is put before the output to let its first line match too.
    const std::string head = "\n" + name + "=";
    const std::string out = "\n" + r.out;
    const std::size_t pos = out.find(head);
    if (pos == std::string::npos)
      return "<none>";
    const std::size_t begin = pos + head.size();
    // With "\nimages=/d/images/\n" and name "images" this gives "/d/images/". If no newline
    // follows, find returns npos and the oversized count makes substr stop at the end of the
    // output.
    return out.substr(begin, out.find('\n', begin) - begin);
  }

  //! "Dune reported error: <name> [<function>:<file>:<line>]: <message>\n"
  ::testing::AssertionResult reportsDuneError(const ProcessResult& r, const std::string& name,
                                              const std::string& function, const std::string& file,
                                              const std::string& message)
  {
    // The fixed text on both sides of the line number gets a backslash before each regex
    // metacharacter, so "parameter.hh" becomes "parameter\.hh" and the brackets match literally.
    // Only "[0-9]+" stays a pattern, which keeps the tests independent of the line where the error
    // is thrown.
    const std::regex form(std::regex_replace("Dune reported error: " + name + " [" + function + ":" + file + ":",
                                             std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                          "[0-9]+" +
                          std::regex_replace("]: " + message + "\n", std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)"));
    // regex_match has to cover the whole of standard error, so an additional warning before the
    // report also fails the check. Status 1 tells a reported exception from an abort, and the
    // signal is printed to show the difference.
    if (r.exitStatus != 1 || !std::regex_match(r.err, form))
      return ::testing::AssertionFailure()
             << "status " << r.exitStatus << ", signal " << r.signal << ", stderr \"" << r.err << "\"";
    return ::testing::AssertionSuccess();
  }

  // ---------------------------------------------------------------- path parameter file search

  struct SearchCase
  {
    // Becomes the last part of the test name, so it must be unique and made of characters that
    // GoogleTest accepts there.
    const char* name;
    bool inRun, inParent, inShare;
    // The word expected between the slashes of the printed directory; it must equal one of the
    // labels in the places table of the test.
    const char* found;
  };

  // The first two rows remove the nearer places in turn, and the third shows that the parent is
  // passed over even without a share file. A row with no file at all does not belong here, since
  // the program would then abort.
  const SearchCase searchCases[] = {
      {"ShareOnly", false, false, true, "share"},
      {"ParentBeforeShare", false, true, true, "parent"},
      {"WorkingDirectoryBeforeParent", true, true, false, "run"},
      {"WorkingDirectoryFirst", true, true, true, "run"},
  };

  class SearchTest : public ::testing::TestWithParam<SearchCase>
  {
  };

  TEST_P(SearchTest, FirstCandidateWins)
  {
    // Each file that is written sets common to its own label, so the printed directory reveals
    // which file was read.
    const SearchCase& c = GetParam();
    Installation inst;
    // Seen from run, these are the working directory itself, ".." and "../share/dune-orvo".
    const std::pair<bool, std::pair<std::string, std::string>> places[] = {
        {c.inRun, {"run", inst.run()}},
        {c.inParent, {"parent", inst.root()}},
        {c.inShare, {"share", inst.root() + "/share/dune-orvo"}}};
    for (const auto& place : places)
      if (place.first)
        inst.writePaths(inst.pathText({"common"}, "dune_orvo.paths.common: /" + place.second.first + "/\n"),
                        place.second.second);

    const ProcessResult r = inst.locfinder({"dir.common"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // ParentBeforeShare writes /parent/ and /share/ and expects "/parent/\n".
    EXPECT_EQ(r.out, std::string("/") + c.found + "/\n");
  }

  INSTANTIATE_TEST_SUITE_P(PathFile, SearchTest, ::testing::ValuesIn(searchCases),
                           [](const ::testing::TestParamInfo<SearchCase>& info)
                           { return std::string(info.param.name); });

  TEST(PathsTest, MissingPathFileAbortsWithTheBareName)
  {
    if (systemPathFileExists())
      GTEST_SKIP() << "a path parameter file is installed under /usr/local";
    Installation inst;
    // a directory of that name is not a file
    OrvoTest::makeDirectories(inst.run() + "/dune-orvo.paths.param");
    // Both calls must fail alike: the search comes before the arguments are looked at, although an
    // empty list prints nothing and succeeds when the file exists.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"all"}, std::vector<std::string>{}})
    {
      const ProcessResult r = inst.locfinder(args);
      EXPECT_TRUE(r.aborted());
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "Parameter file 'dune-orvo.paths.param' could not be found.\n");
    }
  }

  TEST(PathsTest, MissingDirectoryKeyAbortsNamingTheFirstOneRead)
  {
    // Each pair holds the dropped keys and the one that must be named. Where two are dropped, the
    // expected key is the one read earlier: uibin before backendinput, and common before
    // sessions-backend. The order inside the drop list has no influence.
    const std::pair<std::vector<std::string>, std::string> cases[] = {{{"uibin", "backendinput"}, "uibin"},
                                                                      {{"backendinput"}, "backendinput"},
                                                                      {{"parameters"}, "parameters"},
                                                                      {{"common", "sessions-backend"}, "common"},
                                                                      {{"textures"}, "textures"}};
    for (const auto& c : cases)
    {
      Installation inst;
      inst.writePaths(inst.pathText(c.first));
      const ProcessResult r = inst.locfinder({"all"});
      EXPECT_TRUE(r.aborted()) << c.second;
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, "could not obtain 'dune_orvo.paths." + c.second + "' from path parameter file.\n");
    }
  }

  TEST(PathsTest, FileManagerHoldsTheNineValuesAsWritten)
  {
    Installation inst;
    // CRLF lines (the word lookup drops the '\r') and an include that adds a key; the include's
    // own line ends in a bare line feed, since a '\r' would stay in the file name
    std::string text = inst.pathText({"uibin"});
    // The conversion has to come before the include line is appended, or that line would get a
    // '\r' as well.
    text = std::regex_replace(text, std::regex("\n"), "\r\n");
    inst.writePaths(text + "paramfile: " + inst.root() + "/more.param\n");
    OrvoTest::writeFile(inst.root() + "/more.param", "dune_orvo.paths.uibin: rel/uibin/\n");

    // No global or own parameter file is written here, so the probe warns about them; therefore
    // standard error is shown on failure but not compared.
    const ProcessResult r = inst.probe();
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The relative uibin value must come back unchanged, neither made absolute nor resolved
    // against the including file.
    EXPECT_EQ(r.out, "parameters=" + inst.params() +
                         "\n"
                         "images=/d/images/\n"
                         "textures=/d/textures/\n"
                         "text=/d/text/\n"
                         "common=/d/common/\n"
                         "sessions-frontend=/d/sessions-frontend/\n"
                         "sessions-backend=/d/sessions-backend/\n"
                         "backendinput=/d/backendinput/\n"
                         "uibin=rel/uibin/\n");
  }

  TEST(PathsTest, DirectoryValueOfTwoWordsOrNoneIsInvalidNotAborted)
  {
    // The key is present in both cases, but its value is not exactly one word. That leads to an
    // exception and status 1, unlike a missing key.
    for (const char* value : {"/a b/", ""})
    {
      Installation inst;
      inst.writePaths(inst.pathText({"images"}, std::string("dune_orvo.paths.images: ") + value + "\n"));
      const ProcessResult r = inst.probe();
      EXPECT_FALSE(r.aborted());
      EXPECT_TRUE(reportsDuneError(r, "ParameterInvalid", "get", "femlite/dune/fem/io/parameter.hh",
                                   "Parameter 'dune_orvo.paths.images' invalid."))
          << "value \"" << value << "\"";
    }
  }

  TEST(PathsTest, CommandLineSuppliesAndOverridesDirectoryKeys)
  {
    Installation inst;
    inst.writePaths(inst.pathText({"text"}));
    // The path file lacks this key, so without the argument the program would abort.
    ProcessResult r = inst.probe({"dune_orvo.paths.text:/cmd/text/"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    // Neither the parameter files nor their templates exist. The warnings name the template, and
    // their order shows that the global file is tried before the own one.
    EXPECT_EQ(r.err, "Warning: Unable to read parameter file '" + inst.params() +
                         "dune-orvo.global.param.template'\n"
                         "Warning: Unable to read parameter file '" +
                         inst.params() + "dune-orvo.probe.param.template'\n");
    EXPECT_EQ(probed(r, "text"), "/cmd/text/");

    // Now the file defines both keys: the argument must win for common, while text comes from the
    // file again.
    inst.writePaths(inst.pathText());
    r = inst.probe({"dune_orvo.paths.common:/cmd/common/"});
    EXPECT_EQ(probed(r, "common"), "/cmd/common/");
    EXPECT_EQ(probed(r, "text"), "/d/text/");
  }

  TEST(PathsTest, PrecedenceAcrossAllSources)
  {
    // highest first: command-line assignment, command-line file, path file, global file, own file
    const char* const sources[] = {"cmd", "cmdfile", "paths", "global", "own"};
    // Sources from index first onward set the value, so first is also the index of the expected
    // winner. With first = 2, paths, global and own set it and "paths" must be printed; with first
    // = 5 none does.
    for (int first = 0; first <= 5; ++first)
    {
      Installation inst;
      std::vector<std::string> args;
      const auto has = [first](int i) { return first <= i; };
      if (has(0))
        args.push_back("probe.value:cmd");
      // The file is named on the command line in each round, so it must exist even when it has
      // nothing to say about probe.value.
      OrvoTest::writeFile(inst.run() + "/extra.param", has(1) ? "probe.value: cmdfile\n" : "other: 1\n");
      args.push_back("extra.param");
      inst.writePaths(inst.pathText({}, has(2) ? "probe.value: paths\n" : ""));
      // A blank file still counts as present; leaving it out would cause a warning and break the
      // check for empty standard error.
      inst.writeParams("dune-orvo.global.param", has(3) ? "probe.value: global\n" : "\n");
      inst.writeParams("dune-orvo.probe.param", has(4) ? "probe.value: own\n" : "\n");

      const ProcessResult r = inst.probe(args);
      EXPECT_EQ(r.exitStatus, 0) << r.err;
      EXPECT_EQ(r.err, "");
      // The bound keeps first = 5 from reading past the five entries of sources.
      EXPECT_EQ(probed(r, "value"), first < 5 ? sources[first] : "<none>");
    }
  }

  TEST(PathsTest, TemplateStandsInForAMissingParameterFile)
  {
    struct Case
    {
      bool file, templ;
      const char* value;
    };
    const Case cases[] = {{true, true, "file"}, {false, true, "template"}, {false, false, "<none>"}};
    for (const Case& c : cases)
    {
      Installation inst;
      inst.writePaths(inst.pathText());
      // Present in all cases, so a warning can only concern the global file.
      inst.writeParams("dune-orvo.probe.param", "\n");
      if (c.file)
        inst.writeParams("dune-orvo.global.param", "probe.value: file\n");
      if (c.templ)
        inst.writeParams("dune-orvo.global.param.template", "probe.value: template\n");
      const ProcessResult r = inst.probe();
      EXPECT_EQ(r.exitStatus, 0);
      EXPECT_EQ(probed(r, "value"), c.value);
      // Looking at templ alone is enough because the one row without a template has no file
      // either. A new row with a file but no template would expect no warning, so this condition
      // would have to change.
      EXPECT_EQ(r.err, c.templ ? std::string()
                               : "Warning: Unable to read parameter file '" + inst.params() +
                                     "dune-orvo.global.param.template'\n");
    }
  }

  TEST(PathsTest, ParametersDirectoryIsPrefixedWithoutSeparator)
  {
    Installation inst;
    inst.writePaths(inst.pathText({"parameters"}, "dune_orvo.paths.parameters: cfg\n"));
    // The value "cfg" and the name "dune-orvo.global.param" are joined as they are, giving a file
    // in the working directory rather than one in a cfg folder.
    OrvoTest::writeFile(inst.run() + "/cfgdune-orvo.global.param", "probe.value: joined\n");
    OrvoTest::writeFile(inst.run() + "/cfgdune-orvo.probe.param", "\n");
    const ProcessResult r = inst.probe();
    // Silence shows that both joined names were found.
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(probed(r, "value"), "joined");
  }

  TEST(PathsTest, MacroGridPathJoinsCommonDirectoryAndName)
  {
    Installation inst;
    inst.writePaths(inst.pathText({"common"}, "dune_orvo.paths.common: /data/\n"));
    inst.writeParams("dune-orvo.global.param", "dune_orvo.macrogridname: plume.dgf\n");
    inst.writeParams("dune-orvo.probe.param", "\n");
    ProcessResult r = inst.probe({"probe.macrogrid:true"});
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(probed(r, "macrogrid"), "/data/plume.dgf");

    // The global file still says plume.dgf, so this also checks that the command line wins for the
    // grid name.
    r = inst.probe({"probe.macrogrid:true", "dune_orvo.macrogridname:other.dgf"});
    EXPECT_EQ(probed(r, "macrogrid"), "/data/other.dgf");

    // Blanking the file removes the name but avoids a warning, which leaves the abort message
    // alone on standard error.
    inst.writeParams("dune-orvo.global.param", "\n");
    r = inst.probe({"probe.macrogrid:true"});
    EXPECT_TRUE(r.aborted());
    EXPECT_EQ(r.err, "The parameter 'dune_orvo.macrogridname' has not been set!\n");
    EXPECT_EQ(probed(r, "macrogrid"), "<none>");

    // A name that is set but has two words raises an exception instead of aborting.
    r = inst.probe({"probe.macrogrid:true", "dune_orvo.macrogridname:two words"});
    EXPECT_TRUE(reportsDuneError(r, "ParameterInvalid", "get", "femlite/dune/fem/io/parameter.hh",
                                 "Parameter 'dune_orvo.macrogridname' invalid."));
  }

  // ---------------------------------------------------------------- locfinder

  const char* const programKeys = "dune_orvo.paths.userinterface: /bin/ui\n"
                                  "dune_orvo.paths.plumerun: /bin/plumerun\n"
                                  "dune_orvo.paths.windbuild: /bin/windbuild\n";

  //! an installation with every location defined and all three parameter files present
  void completeInstallation(const Installation& inst)
  {
    inst.writePaths(inst.pathText({}, programKeys));
    // The files hold just a comment, so they define nothing but prevent warnings; tests that
    // expect empty standard error depend on this.
    for (const char* name : {"dune-orvo.global.param", "dune-orvo.userinterface.param", "dune-orvo.windbuild.param"})
      inst.writeParams(name, "# nothing\n");
  }

  TEST(LocfinderTest, ArgumentsSelectOneLocationOrNothing)
  {
    // Zero or two arguments print nothing and still succeed. A single one must match a location
    // name exactly, including case and blanks, and an assignment is looked up as a name too
    // instead of changing the table. An unknown name is reported on standard output with status 0.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{}, ""},
        {{"dir.common", "bin.ui"}, ""},
        {{"dir.common"}, "/d/common/\n"},
        {{"dir.frontendsession"}, "/d/sessions-frontend/\n"},
        {{"dir.backendsession"}, "/d/sessions-backend/\n"},
        {{"dir.backendinput"}, "/d/backendinput/\n"},
        {{"bin.ui"}, "/bin/ui\n"},
        {{"bin.plumerun"}, "/bin/plumerun\n"},
        {{"bin.windbuild"}, "/bin/windbuild\n"},
        {{"foo"}, "'foo' not found\n"},
        {{"ALL"}, "'ALL' not found\n"},
        {{"dir.Common"}, "'dir.Common' not found\n"},
        {{"all "}, "'all ' not found\n"},
        {{""}, "'' not found\n"},
        {{"dune_orvo.paths.common:/x/"}, "'dune_orvo.paths.common:/x/' not found\n"}};
    Installation inst;
    completeInstallation(inst);
    for (const auto& c : cases)
    {
      const ProcessResult r = inst.locfinder(c.first);
      EXPECT_EQ(r.exitStatus, 0);
      EXPECT_EQ(r.out, c.second);
      EXPECT_EQ(r.err, "");
    }
  }

  TEST(LocfinderTest, AllPrintsEveryLocationInKeyOrder)
  {
    Installation inst;
    completeInstallation(inst);
    // traces of the table go to standard error, so standard output stays the same
    for (const std::string extra : {"", "fem.verboserank: 0\n"})
    {
      // The extra key is the only difference between the two rounds.
      inst.writePaths(inst.pathText({}, programKeys + extra));
      const ProcessResult r = inst.locfinder({"all"});
      EXPECT_EQ(r.exitStatus, 0);
      EXPECT_EQ(r.out, "all directories:\n\n"
                       "bin.plumerun:   /bin/plumerun\n"
                       "bin.ui:   /bin/ui\n"
                       "bin.windbuild:   /bin/windbuild\n"
                       "dir.backendinput:   /d/backendinput/\n"
                       "dir.backendsession:   /d/sessions-backend/\n"
                       "dir.common:   /d/common/\n"
                       "dir.frontendsession:   /d/sessions-frontend/\n");
      // Standard error must be empty without the extra key and must not be empty with it, which
      // proves that the traces were really switched on.
      EXPECT_EQ(r.err.empty(), extra.empty()) << r.err;
    }
  }

  TEST(LocfinderTest, UndefinedProgramLocationIsReportedAfterThePartialRow)
  {
    Installation inst;
    completeInstallation(inst);
    // This replaces the complete path file, leaving plumerun and windbuild undefined. The first of
    // them in key order is bin.plumerun, so the listing stops there.
    inst.writePaths(inst.pathText({}, "dune_orvo.paths.userinterface: /bin/ui\n"));
    // the transport solver's file is not read
    inst.writeParams("dune-orvo.plumerun.param", "dune_orvo.paths.plumerun: /bin/plumerun\n");

    ProcessResult r = inst.locfinder({"all"});
    // The heading and the row's label are written before the value is looked up, so they remain in
    // the output when the lookup throws.
    EXPECT_EQ(r.out, "all directories:\n\nbin.plumerun:   ");
    EXPECT_TRUE(reportsDuneError(r, "ParameterNotFound", "map", "femlite/dune/fem/io/parameter.cc",
                                 "Parameter 'dune_orvo.paths.plumerun' not found."));

    r = inst.locfinder({"bin.plumerun"});
    // A single location is printed without heading or label, so nothing precedes the failure.
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(reportsDuneError(r, "ParameterNotFound", "map", "femlite/dune/fem/io/parameter.cc",
                                 "Parameter 'dune_orvo.paths.plumerun' not found."));

    // The wind file, unlike the plumerun one, is read: the key is now found, and the error changes
    // from ParameterNotFound to ParameterInvalid.
    inst.writeParams("dune-orvo.windbuild.param", "dune_orvo.paths.windbuild: /two words\n");
    r = inst.locfinder({"bin.windbuild"});
    EXPECT_TRUE(reportsDuneError(r, "ParameterInvalid", "get", "femlite/dune/fem/io/parameter.hh",
                                 "Parameter 'dune_orvo.paths.windbuild' invalid."));
  }

  TEST(LocfinderTest, ProgramLocationFromTheFileReadFirst)
  {
    // path file, global, user interface, wind: remove them one at a time from the front
    const char* const files[] = {"paths", "dune-orvo.global.param", "dune-orvo.userinterface.param",
                                 "dune-orvo.windbuild.param"};
    // With first = 2 the path and global files say nothing, the user interface file gives /from/2
    // and the wind file /from/3, so "/from/2" is expected.
    for (int first = 0; first < 4; ++first)
    {
      Installation inst;
      completeInstallation(inst);
      for (int i = 0; i < 4; ++i)
      {
        // Files before first are written empty instead of being removed. This also wipes the
        // program keys that completeInstallation put into the path file.
        const std::string line = i >= first ? "dune_orvo.paths.windbuild: /from/" + std::to_string(i) + "\n" : "";
        // Entry 0 of files is merely a label for failure messages; the path file needs its
        // directory keys and its own location.
        if (i == 0)
          inst.writePaths(inst.pathText({}, line));
        else
          inst.writeParams(files[i], line);
      }
      const ProcessResult r = inst.locfinder({"bin.windbuild"});
      EXPECT_EQ(r.exitStatus, 0) << files[first];
      EXPECT_EQ(r.out, "/from/" + std::to_string(first) + "\n") << files[first];
    }
  }

  TEST(LocfinderTest, MissingParameterFilesOnlyWarn)
  {
    Installation inst;
    inst.writePaths(inst.pathText({}, programKeys));
    // A template is enough to avoid the warning for this file, so just the global and wind files
    // are reported, in reading order. The location itself comes from the path file, hence status
    // 0.
    inst.writeParams("dune-orvo.userinterface.param.template", "\n");
    const ProcessResult r = inst.locfinder({"bin.ui"});
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(r.out, "/bin/ui\n");
    EXPECT_EQ(r.err, "Warning: Unable to read parameter file '" + inst.params() +
                         "dune-orvo.global.param.template'\n"
                         "Warning: Unable to read parameter file '" +
                         inst.params() + "dune-orvo.windbuild.param.template'\n");
  }

  TEST(LocfinderTest, ShippedInstallationRunsFromAFolderBesideShare)
  {
    // the repository's own tree: run from a sibling folder of share/
    OrvoTest::TempDir root("orvo-shipped");
    OrvoTest::makeDirectories(root / "run");
    // The link lets the search from run reach the repository's files as ../share/dune-orvo without
    // copying them.
    const std::string share = std::string(ORVO_SOURCE_DIR) + "/share";
    // Without the link the program would not find this tree, so the test stops here.
    ASSERT_EQ(symlink(share.c_str(), (root / "share").c_str()), 0);
    const ProcessResult r = OrvoTest::runProcess(OrvoTest::programPath("locfinder"), {"all"}, root / "run");
    EXPECT_EQ(r.exitStatus, 0);
    // Empty standard error requires that the shipped tree provides each parameter file that is
    // read, or its template, and defines all listed locations.
    EXPECT_EQ(r.err, "");
    // The heading is 16 characters plus two newlines, which makes 18.
    EXPECT_EQ(r.out.substr(0, 18), "all directories:\n\n");
    // The shipped directory value is relative, so it is valid only from a folder beside share.
    EXPECT_NE(r.out.find("dir.common:   ../share/dune-orvo/common/\n"), std::string::npos);
  }

} // namespace
