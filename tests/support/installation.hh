#ifndef ORVO_TESTS_SUPPORT_INSTALLATION_HH
#define ORVO_TESTS_SUPPORT_INSTALLATION_HH

//! \file
//! \brief Fake installations for tests, benchmarks and fuzz targets: the path parameter file with its
//!        directory keys, and parameter files.

#include <functional>
#include <map>
#include <string>

namespace OrvoTest
{

  //! The directory keys of the path parameter file (dune_orvo.paths.<key>), in the order it lists them.
  inline constexpr const char* directoryKeys[] = {
      "parameters",        "images",           "textures",     "text", "common",
      "sessions-frontend", "sessions-backend", "backendinput", "uibin"};

  //! Keys of a parameter file and their values.
  typedef std::map<std::string, std::string> ParameterKeys;

  //! "key: value" lines, one for each key; a key whose value is "" is left out.
  std::string parameterText(const ParameterKeys& keys);

  //! The path parameter file's lines "dune_orvo.paths.<key>: <directory(key)>" for every directory key;
  //! a key whose directory is "" is left out.
  std::string pathParameterText(const std::function<std::string(const std::string& key)>& directory);

  //! Writes folder/dune-orvo.paths.param naming `directory` for every directory key but those in `own`,
  //! which name their own directory (or, given as "", are left out), and the parameter files `files`
  //! (file name relative to folder, and its keys).
  void writeInstallation(const std::string& folder, const std::string& directory, const ParameterKeys& own = {},
                         const std::map<std::string, ParameterKeys>& files = {});

} // namespace OrvoTest

#endif
