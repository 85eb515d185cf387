#include <dune/fem/io/io.hh>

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
    // each missing component, parents first, with mode 0755 less the umask
    for( std::size_t end = path.find( '/', 1 ); ; end = path.find( '/', end + 1 ) )
    {
      const std::string prefix = path.substr( 0, end );
      if( !directoryExists( prefix ) )
        ::mkdir( prefix.c_str(), 0755 );
      if( end == std::string::npos )
        break;
    }
    return directoryExists( path );
  }

} // namespace Dune
