//! \file
//! \brief Test program: starts like the batch programs (command line, path parameter file,
//!        global file, own file) and prints what the FileManager holds.

#include <iostream>
#include <string>

#include <dune/common/exceptions.hh>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/mpimanager.hh>

#include <dune/orvo/filemanager.hh>

// Exits with 0 after printing its name=value lines, or with 1 and a message on standard error when
// a Dune::Exception reaches the handler.
int main(int argc, char** argv)
{
  try
  {
    Dune::MPIManager::initialize(argc, argv);
    Dune::Parameter::append(argc, argv);
    // Key:value assignments and file names given as arguments must be in the table before the two
    // files below, because the source read first keeps a key.
    for (int i = 1; i < argc; ++i)
      Dune::Parameter::append(std::string(argv[i]));

    // Global goes before own, so a key set in both takes the global value.
    Dune::Orvo::appendParameterFile("dune-orvo.global.param");
    Dune::Orvo::appendParameterFile("dune-orvo.probe.param");

    const Dune::Orvo::FileManager& paths = Dune::Orvo::FileManager::instance();
    std::cout << "parameters=" << paths.parametersPath() << "\n"
              << "images=" << paths.imagesPath() << "\n"
              << "textures=" << paths.texturesPath() << "\n"
              << "text=" << paths.textPath() << "\n"
              << "common=" << paths.commonPath() << "\n"
              << "sessions-frontend=" << paths.sessionsFrontendPath() << "\n"
              << "sessions-backend=" << paths.sessionsBackendPath() << "\n"
              << "backendinput=" << paths.backendInputPath() << "\n"
              << "uibin=" << paths.uibinPath() << "\n";
    if (Dune::Parameter::exists("probe.value"))
      std::cout << "value=" << Dune::Parameter::getValue<std::string>("probe.value") << "\n";
    // Off by default, since macroGridPath() aborts the process when no grid name is set.
    if (Dune::Parameter::getValue<bool>("probe.macrogrid", false))
    {
      const std::string path = Dune::Orvo::FileManager::macroGridPath();
      std::cout << "macrogrid=" << path << "\n";
    }
    return 0;
  }
  catch (const Dune::Exception& e)
  {
    std::cerr << "Dune reported error: " << e << std::endl;
    return 1;
  }
}
