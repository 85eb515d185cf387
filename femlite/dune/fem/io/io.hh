#ifndef DUNE_FEM_IO_IO_HH
#define DUNE_FEM_IO_IO_HH

//! \file
//! \brief Small file-system queries.

#include <string>

namespace Dune
{

  //! true when path names a regular file (not a directory) that can be opened for reading
  bool fileExists ( const std::string &path );

  //! true when path names a directory
  bool directoryExists ( const std::string &path );

  //! creates path with all missing parents (mode 0755 less the umask); true when the directory exists afterwards
  bool createDirectory ( const std::string &path );

} // namespace Dune

#endif // #ifndef DUNE_FEM_IO_IO_HH
