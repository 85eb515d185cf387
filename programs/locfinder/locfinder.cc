//! \file
//! \brief locfinder: prints where the installation keeps its programs and directories.
//!
//! Usage: locfinder <key>|all, with key one of bin.ui, bin.windbuild, bin.plumerun,
//! dir.frontendsession, dir.backendsession, dir.common, dir.backendinput.

#include <iostream>
#include <map>
#include <string>

#include <dune/common/exceptions.hh>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/mpimanager.hh>

#include <dune/orvo/filemanager.hh>

//! prints one location
struct CallerBase
{
  // Does nothing by default; main reaches the overrides through CallerBase pointers, so a handler
  // whose signature differed would fall back to this empty body. The override keyword on each one
  // makes the compiler reject that.
  virtual void execute() {}
};

namespace
{
  //! prints the one-word value of a required key
  void printParameter(const std::string& key)
  {
    std::string value;
    // An exception from this lookup is not caught here: it ends the program through main's
    // handlers, and under "all" the entries after it are not printed.
    Dune::Parameter::get(key, value);
    std::cout << value << std::endl;
  }

  void printDirectory(const std::string& path)
  {
    std::cout << path << std::endl;
  }
} // namespace

struct CallerBinUI : public CallerBase
{
  void execute() override { printParameter("dune_orvo.paths.userinterface"); }
};

struct CallerBinWindBuild : public CallerBase
{
  void execute() override { printParameter("dune_orvo.paths.windbuild"); }
};

struct CallerBinPlumeRun : public CallerBase
{
  void execute() override { printParameter("dune_orvo.paths.plumerun"); }
};

struct CallerDirFrontendSession : public CallerBase
{
  void execute() override { printDirectory(Dune::Orvo::FileManager::instance().sessionsFrontendPath()); }
};

struct CallerDirBackendSession : public CallerBase
{
  void execute() override { printDirectory(Dune::Orvo::FileManager::instance().sessionsBackendPath()); }
};

struct CallerDirCommon : public CallerBase
{
  void execute() override { printDirectory(Dune::Orvo::FileManager::instance().commonPath()); }
};

struct CallerDirBackendInput : public CallerBase
{
  void execute() override { printDirectory(Dune::Orvo::FileManager::instance().backendInputPath()); }
};

int main(int argc, char** argv)
{
  try
  {
    Dune::MPIManager::initialize(argc, argv);

    // the first call finds and loads the path parameter file; the transport solver's file is not read
    Dune::Orvo::appendParameterFile("dune-orvo.global.param");
    Dune::Orvo::appendParameterFile("dune-orvo.userinterface.param");
    Dune::Orvo::appendParameterFile("dune-orvo.windbuild.param");

    // The table below stores plain pointers to these objects and owns none of them, so they must
    // live in the same scope as the table or an outer one.
    CallerBinUI binUI;
    CallerBinWindBuild binWindBuild;
    CallerBinPlumeRun binPlumeRun;
    CallerDirFrontendSession dirFrontendSession;
    CallerDirBackendSession dirBackendSession;
    CallerDirCommon dirCommon;
    CallerDirBackendInput dirBackendInput;

    // The map iterates in key order, not insertion order, so "all" prints bin.plumerun first, then
    // bin.ui, and dir.frontendsession last.
    std::map<std::string, CallerBase*> callerTable;
    callerTable["bin.ui"] = &binUI;
    callerTable["bin.windbuild"] = &binWindBuild;
    callerTable["bin.plumerun"] = &binPlumeRun;
    callerTable["dir.frontendsession"] = &dirFrontendSession;
    callerTable["dir.backendsession"] = &dirBackendSession;
    callerTable["dir.common"] = &dirCommon;
    callerTable["dir.backendinput"] = &dirBackendInput;

    // argc counts the program name, so 2 means exactly one key. Any other count prints nothing and
    // returns 0, but only after the parameter files above have been loaded.
    if (argc != 2)
      return 0;

    const std::string argument(argv[1]);
    if (argument == "all")
    {
      std::cout << "all directories:" << std::endl << std::endl;
      for (const auto& caller : callerTable)
      {
        // The label has no line end because the handler prints the value and finishes the line. A
        // single key prints the bare value without a label.
        std::cout << caller.first << ":   ";
        caller.second->execute();
      }
    }
    else
    {
      // find leaves the table unchanged, whereas operator[] would insert a null pointer for an
      // unknown key, and execute would then be called through it.
      const auto caller = callerTable.find(argument);
      if (caller == callerTable.end())
        std::cout << "'" << argument << "' not found" << std::endl;
      else
        caller->second->execute();
    }
    return 0;
  }
  catch (const Dune::Exception& e)
  {
    std::cerr << "Dune reported error: " << e << std::endl;
    return 1;
  }
  catch (...)
  {
    // Reached by exceptions not derived from Dune::Exception, such as std::bad_alloc; status 2
    // tells them apart from the 1 above.
    std::cerr << "Unknown exception thrown!" << std::endl;
    return 2;
  }
}
