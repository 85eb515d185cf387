/*
 * Gives tests temporary directories, whole-file access and child processes. runProcess forks,
 * sends the child's output to files in a TempDir of its own, polls until the child ends and reads
 * the files back before that directory goes. TempDir and EndlessFifo remove what they made in
 * their destructors, which ignore errors instead of throwing.
 */
#include "process.hh"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace OrvoTest
{

  TempDir::TempDir(const std::string& tag)
  {
    std::string pattern = (std::filesystem::temp_directory_path() / (tag + "-XXXXXX")).string();
    // mkdtemp replaces the six X in place, so it needs a writable buffer that ends in a null byte.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
      throw std::runtime_error("mkdtemp failed for " + pattern);
    path_ = buffer.data();
  }

  TempDir::~TempDir()
  {
    std::error_code ec;
    // make everything writable again first: tests may have removed write bits
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                   ec);
    // The iterator visits what lies below path_ but not path_ itself, whose write bit is also
    // needed to delete its entries.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }

  EndlessFifo::EndlessFifo(const std::string& path, const std::string& chunk) : path_(path)
  {
    if (mkfifo(path.c_str(), 0600) != 0)
      throw std::runtime_error("mkfifo failed for " + path);
    const pid_t pid = fork();
    if (pid < 0)
      throw std::runtime_error("fork failed");
    // The child never leaves this block: it ends by _exit, which skips the exit handlers and
    // unflushed stream buffers inherited from the parent, or by being killed.
    if (pid == 0)
    {
      // a reader that closes the pipe makes write() fail with EPIPE; the next open waits for the next reader
      signal(SIGPIPE, SIG_IGN);
      for (;;)
      {
        // Blocks until a reader opens the pipe, so the child uses no processor time while nobody
        // reads.
        const int fd = open(path.c_str(), O_WRONLY);
        if (fd < 0)
          _exit(1);
        while (write(fd, chunk.data(), chunk.size()) > 0)
          ;
        close(fd);
      }
    }
    writer_ = pid;
  }

  EndlessFifo::~EndlessFifo()
  {
    kill(writer_, SIGKILL);
    // Collects the killed child, which would otherwise stay a zombie until the test program ends.
    waitpid(writer_, nullptr, 0);
    unlink(path_.c_str());
  }

  std::unique_ptr<EndlessFifo> endlessSource(const std::string& path, const std::string& device,
                                             const std::string& chunk)
  {
    if (device.empty())
      return std::make_unique<EndlessFifo>(path, chunk);
    if (symlink(device.c_str(), path.c_str()) != 0)
      throw std::runtime_error("symlink failed for " + path);
    return nullptr;
  }

  void writeFile(const std::string& path, const std::string& text)
  {
    // Empty for a bare file name such as a.txt, where there is no directory to create.
    const auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty())
      std::filesystem::create_directories(parent);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out)
      throw std::runtime_error("cannot write " + path);
  }

  std::string readFile(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    // Opening a directory as an ifstream can succeed on Linux, so a directory is turned down
    // explicitly.
    if (!in || std::filesystem::is_directory(path))
      throw std::runtime_error("cannot read " + path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  bool exists(const std::string& path)
  {
    // With ec given, an error such as an unsearchable parent directory yields false instead of an
    // exception.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
  }

  void makeDirectories(const std::string& path)
  {
    std::filesystem::create_directories(path);
  }

  bool ProcessResult::aborted() const
  {
    return signal == SIGABRT;
  }

  namespace
  {
    // A file that cannot be opened gives an empty string, not an exception: the child may fail
    // before it has created its capture files.
    std::string slurp(const std::string& path)
    {
      std::ifstream in(path, std::ios::binary);
      std::ostringstream s;
      s << in.rdbuf();
      return s.str();
    }
  } // namespace

  ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                           int timeoutSeconds)
  {
    // Output goes to files rather than pipes: no risk of a full pipe blocking the child.
    TempDir capture("orvo-capture");
    const std::string outPath = capture / "out", errPath = capture / "err";

    std::vector<std::string> argvStrings;
    argvStrings.push_back(program);
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    // The pointers lead into argvStrings, which must therefore be complete before this loop and
    // stay unchanged until execv.
    std::vector<char*> argv;
    for (auto& a : argvStrings)
      argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0)
      throw std::runtime_error("fork failed");
    if (pid == 0)
    {
      const int in = open("/dev/null", O_RDONLY);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Status 127 stands for a failed redirection or execv, 126 for a failed chdir; the caller
      // sees them like statuses of the program itself.
      if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        _exit(127);
      if (chdir(cwd.c_str()) != 0)
        _exit(126);
      // no core dumps from the expected abort() paths
      signal(SIGABRT, SIG_DFL);
      // execv does not search PATH, and a relative program name is looked up from cwd, since chdir
      // has already happened.
      execv(program.c_str(), argv.data());
      _exit(127);
    }

    int status = 0;
    const std::time_t start = std::time(nullptr);
    while (true)
    {
      const pid_t done = waitpid(pid, &status, WNOHANG);
      if (done == pid)
        break;
      // std::time counts whole seconds and the comparison is strict, so a timeout of 120 takes
      // effect once the difference reads 121.
      if (std::time(nullptr) - start > timeoutSeconds)
      {
        kill(pid, SIGKILL);
        // Waits without WNOHANG, so status holds the child's end before it is decoded below.
        waitpid(pid, &status, 0);
        break;
      }
      usleep(2000);
    }

    ProcessResult result;
    if (WIFEXITED(status))
      result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      result.signal = WTERMSIG(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    return result;
  }

  std::string programPath(const std::string& name)
  {
    return std::string(ORVO_BIN_DIR) + "/" + name;
  }

} // namespace OrvoTest
