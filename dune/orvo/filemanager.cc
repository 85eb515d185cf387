/*
 * Finds the path parameter file, loads it into the global parameter table and keeps the directory
 * entries as strings. The first call of instance() does this work, and later calls return the same
 * object. Both macroGridPath() and appendParameterFile() go through instance() first, so the path
 * file is in the table before they read from or add to it.
 */
#include <dune/orvo/filemanager.hh>

#include <cstdlib>
#include <iostream>

#include <dune/fem/io/io.hh>
#include <dune/fem/io/parameter.hh>

namespace Dune
{

  namespace Orvo
  {

    namespace
    {
      const char* const pathFileName = "dune-orvo.paths.param";
      const char* const macroGridNameKey = "dune_orvo.macrogridname";
    } // namespace

    FileManager& FileManager::instance()
    {
      // Built on first use; since C++11, concurrent first callers wait until the constructor has
      // finished.
      static FileManager theInstance;
      return theInstance;
    }

    FileManager::FileManager()
    {
      const std::string candidates[] = {std::string(pathFileName), std::string("../") + pathFileName,
                                        std::string("../share/dune-orvo/") + pathFileName,
                                        std::string("/usr/local/share/dune-orvo/") + pathFileName};
      // Points into candidates, so it is valid only inside this constructor; the first existing
      // file wins and later ones are not read.
      const std::string* found = nullptr;
      for (const std::string& candidate : candidates)
      {
        if (fileExists(candidate))
        {
          found = &candidate;
          break;
        }
      }
      if (!found)
      {
        std::cerr << "Parameter file '" << pathFileName << "' could not be found." << std::endl;
        std::abort();
      }

      // Must precede the getPath() calls, which look only in the parameter table.
      Parameter::processFile(*found);

      // uibin is read before backendinput
      parametersPath_ = getPath("dune_orvo.paths.parameters");
      imagesPath_ = getPath("dune_orvo.paths.images");
      texturesPath_ = getPath("dune_orvo.paths.textures");
      textPath_ = getPath("dune_orvo.paths.text");
      commonPath_ = getPath("dune_orvo.paths.common");
      sessionsFrontendPath_ = getPath("dune_orvo.paths.sessions-frontend");
      sessionsBackendPath_ = getPath("dune_orvo.paths.sessions-backend");
      uibinPath_ = getPath("dune_orvo.paths.uibin");
      backendInputPath_ = getPath("dune_orvo.paths.backendinput");
    }

    // Uses no member and does not call instance(), so the constructor can use it while the single
    // object is still being built.
    std::string FileManager::getPath(const std::string& key)
    {
      if (!Parameter::exists(key))
      {
        std::cerr << "could not obtain '" << key << "' from path parameter file." << std::endl;
        std::abort();
      }
      std::string value;
      Parameter::get(key, value);
      return value;
    }

    std::string FileManager::macroGridPath()
    {
      // Fetched before the key is tested: building the instance loads the path file, which may
      // itself set the grid name.
      std::string path = instance().commonPath();
      if (!Parameter::exists(macroGridNameKey))
      {
        std::cerr << "The parameter '" << macroGridNameKey << "' has not been set!" << std::endl;
        std::abort();
      }
      std::string name;
      Parameter::get(macroGridNameKey, name);
      // Plain concatenation: "/opt/common/" and "cube.dgf" give "/opt/common/cube.dgf".
      return path + name;
    }

    void appendParameterFile(const std::string& fileName)
    {
      std::string path = FileManager::instance().parametersPath() + fileName;
      if (!fileExists(path))
        path += ".template";
      Parameter::processFile(path);
    }

  } // namespace Orvo

} // namespace Dune
