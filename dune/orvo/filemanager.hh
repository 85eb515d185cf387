#ifndef DUNE_ORVO_FILEMANAGER_HH
#define DUNE_ORVO_FILEMANAGER_HH

//! \file
//! \brief The installation's directories, read once per process from the path parameter file.

#include <string>

namespace Dune
{

  namespace Orvo
  {

    /** \brief the nine installation directories of the process (one object per process)
     *
     *  Built on the first call of instance(): finds "dune-orvo.paths.param" (working directory,
     *  "../", "../share/dune-orvo/", "/usr/local/share/dune-orvo/"), reads it into the parameter
     *  table and copies the directory keys from the table. The values are used as written, so each
     *  must end with "/". A missing file or key ends the process with abort().
     */
    class FileManager
    {
    public:
      static FileManager& instance();

      const std::string& parametersPath() const { return parametersPath_; }
      const std::string& imagesPath() const { return imagesPath_; }
      const std::string& texturesPath() const { return texturesPath_; }
      const std::string& textPath() const { return textPath_; }
      const std::string& commonPath() const { return commonPath_; }
      const std::string& sessionsFrontendPath() const { return sessionsFrontendPath_; }
      const std::string& sessionsBackendPath() const { return sessionsBackendPath_; }
      const std::string& backendInputPath() const { return backendInputPath_; }
      const std::string& uibinPath() const { return uibinPath_; }

      //! the one-word value of key, which must be in the parameter table (abort() otherwise)
      static std::string getPath(const std::string& key);

      //! the common directory followed by the value of dune_orvo.macrogridname (abort() when unset)
      static std::string macroGridPath();

      FileManager(const FileManager&) = delete;
      FileManager& operator=(const FileManager&) = delete;

    private:
      FileManager();

      std::string parametersPath_;
      std::string imagesPath_;
      std::string texturesPath_;
      std::string textPath_;
      std::string commonPath_;
      std::string sessionsFrontendPath_;
      std::string sessionsBackendPath_;
      std::string backendInputPath_;
      std::string uibinPath_;
    };

    /** \brief reads fileName from the parameters directory into the parameter table
     *
     *  When that file does not exist, the same name with ".template" appended is read instead;
     *  if that cannot be read either, the table warns and nothing else happens.
     */
    void appendParameterFile(const std::string& fileName);

  } // namespace Orvo

} // namespace Dune

#endif // #ifndef DUNE_ORVO_FILEMANAGER_HH
