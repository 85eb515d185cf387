#ifndef DUNE_FEM_IO_IO_HH
#define DUNE_FEM_IO_IO_HH

//! \file
//! \brief Small file-system queries.

#include <string>

namespace Dune
{

  //! true when path names a regular file (not a directory) that can be opened for reading
  bool fileExists(const std::string& path);

  //! true when path names a directory
  bool directoryExists(const std::string& path);

  //! creates path with all missing parents (mode 0755 less the umask); true when the directory exists afterwards
  bool createDirectory(const std::string& path);

  /** \brief writes content to path under a new temporary name in the same directory, then renames it into place
   *
   *  Readers see the earlier file (or none) until the complete new one replaces it. On failure nothing
   *  new is left behind and reason receives the system's explanation.
   *  \returns true when the new file is in place
   */
  bool replaceFile(const std::string& path, const std::string& content, std::string& reason);

} // namespace Dune

#endif // #ifndef DUNE_FEM_IO_IO_HH
