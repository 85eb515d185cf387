#include <dune/fem/io/io.hh>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace Dune
{

  bool fileExists(const std::string& path)
  {
    if (directoryExists(path))
      return false;
    std::ifstream file(path);
    return file.is_open();
  }

  bool directoryExists(const std::string& path)
  {
    struct stat info;
    return (::stat(path.c_str(), &info) == 0) && S_ISDIR(info.st_mode);
  }

  bool createDirectory(const std::string& path)
  {
    if (path.empty())
      return false;
    // each missing component, parents first, with mode 0755 less the umask
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1))
    {
      const std::string prefix = path.substr(0, end);
      if (!directoryExists(prefix))
        ::mkdir(prefix.c_str(), 0755);
      if (end == std::string::npos)
        break;
    }
    return directoryExists(path);
  }

  bool replaceFile(const std::string& path, const std::string& content, std::string& reason)
  {
    const std::string pattern = path + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // a fresh name that nothing else uses, opened without following a link of that name
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
    {
      reason = std::strerror(errno);
      return false;
    }
    // mkstemp gives the owner alone access; an ordinary new file gets 0666 less the umask
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    int error = 0;
    for (std::size_t done = 0; done < content.size() && error == 0;)
    {
      const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
      if (written > 0)
        done += std::size_t(written);
      else if (written == 0)
        error = EIO;
      else if (errno != EINTR)
        error = errno;
    }
    if (::close(fd) != 0 && error == 0)
      error = errno;
    if (error == 0 && std::rename(name.data(), path.c_str()) != 0)
      error = errno;
    if (error != 0)
    {
      ::unlink(name.data());
      reason = std::strerror(error);
      return false;
    }
    return true;
  }

} // namespace Dune
