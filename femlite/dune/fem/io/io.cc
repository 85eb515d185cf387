#include <dune/fem/io/io.hh>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace Dune
{

  bool fileExists ( const std::string &path )
  {
    if( directoryExists( path ) )
      return false;
    std::ifstream file( path );
    return file.is_open();
  }

  bool directoryExists ( const std::string &path )
  {
    struct stat info;
    return (::stat( path.c_str(), &info ) == 0) && S_ISDIR( info.st_mode );
  }

  bool createDirectory ( const std::string &path )
  {
    if( path.empty() )
      return false;
    std::error_code ec;
    std::filesystem::create_directories( path, ec );
    return directoryExists( path );
  }

} // namespace Dune
