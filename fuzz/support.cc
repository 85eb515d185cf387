/*
 * Gives the fuzz targets a private working directory, silenced C++ streams and a verdict on how a
 * call ended. A call under test runs in a try block where a Dune::Exception is an ordinary answer
 * and other exceptions go to fault(), which aborts the process. A call meant to abort runs in a
 * forked child instead, whose standard error comes back through a pipe and is compared with the
 * expected text. The scratch path and the null buffer are shared by the whole process.
 */
#include "support.hh"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <streambuf>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/misc/mpimanager.hh>

namespace OrvoFuzz
{

  namespace
  {
    std::string scratch;

    void removeScratch()
    {
      std::error_code ec;
      if (!scratch.empty())
        std::filesystem::remove_all(scratch, ec);
    }

    class NullBuffer : public std::streambuf
    {
    protected:
      // Returning c itself would report failure when c is eof; not_eof maps that case to another
      // value, so the stream stays good.
      int overflow(int c) override { return traits_type::not_eof(c); }
      std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    };

    NullBuffer nullBuffer;
  } // namespace

  const std::string& scratchDir()
  {
    if (scratch.empty())
    {
      // in memory where the system has it: a file written and read back per input then costs no disk work
      std::string pattern = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
      pattern += "/orvo-fuzz-XXXXXX";
      if (!mkdtemp(pattern.data()))
        fault("cannot create a scratch directory");
      // Set only once the directory exists, since a non-empty path is what marks it as created and
      // what removeScratch deletes.
      scratch = pattern;
      std::atexit(removeScratch);
      if (chdir(scratch.c_str()) != 0)
        fault("cannot enter the scratch directory");
    }
    return scratch;
  }

  void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size)
  {
    // plain system calls: a file stream would build a locale and a buffer for every input
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < size;)
    {
      // write() may take fewer bytes than asked, so the loop resumes at done; an interrupted call
      // is retried, and a return of 0 counts as failure.
      const ssize_t n = write(fd, data + done, size - done);
      ok = n > 0 || (n < 0 && errno == EINTR);
      done += n > 0 ? std::size_t(n) : 0;
    }
    // close() comes before the test of ok, so the descriptor is released after a failed write too.
    if (fd < 0 || close(fd) != 0 || !ok)
      fault("cannot write " + path);
  }

  void writeFile(const std::string& path, const std::string& text)
  {
    writeFile(path, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  }

  void initializeMPI()
  {
    static bool done = false;
    if (done)
      return;
    done = true;
    static char name[] = "fuzz";
    static char* args[] = {name, nullptr};
    int argc = 1;
    char** argv = args;
    Dune::MPIManager::initialize(argc, argv);
  }

  void clearTable()
  {
    QuietStreams silence;
    Dune::Parameter::clear();
    static char name[] = "fuzz";
    static char quiet[] = "fem.verboserank:-1";
    // Rebuilt on each call because append takes assignments out of the argument list it is given.
    char* args[] = {name, quiet, nullptr};
    int argc = 2;
    Dune::Parameter::append(argc, args);
    Dune::Parameter::clear();
  }

  void fault(const std::string& what)
  {
    // Uses C stderr, which a live QuietStreams does not redirect.
    std::fprintf(stderr, "\n==== fuzz fault: %s\n", what.c_str());
    std::fflush(stderr);
    std::abort();
  }

  QuietStreams::QuietStreams()
      : out_(std::cout.rdbuf(&nullBuffer)), err_(std::cerr.rdbuf(&nullBuffer)), log_(std::clog.rdbuf(&nullBuffer))
  {
  }

  QuietStreams::~QuietStreams()
  {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
    std::clog.rdbuf(log_);
    std::cout.clear();
    std::cerr.clear();
    std::clog.clear();
  }

  bool documentedOutcomeQuiet(const std::function<void()>& fn)
  {
    try
    {
      // Dune::Exception derives from std::exception, so its handler has to come first.
      fn();
      return true;
    }
    catch (const Dune::Exception&)
    {
      return false;
    }
    catch (const std::exception& e)
    {
      fault(std::string("undocumented exception: ") + e.what());
    }
    catch (...)
    {
      fault("undocumented exception of unknown type");
    }
  }

  bool documentedOutcome(const std::function<void()>& fn)
  {
    QuietStreams quiet;
    return documentedOutcomeQuiet(fn);
  }

  ChildResult runInChild(const std::function<void()>& fn, unsigned timeoutSeconds)
  {
    int fds[2];
    if (pipe(fds) != 0)
      fault("pipe failed");
    // Text still buffered at fork() would exist in both processes and could be written twice.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
      fault("fork failed");
    if (pid == 0)
    {
      // The child inherits the parent's handlers; with the default action the signal itself ends
      // the child and shows up in the wait status.
      for (int s : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGALRM})
        std::signal(s, SIG_DFL);
      alarm(timeoutSeconds);
      dup2(fds[1], 2);
      close(fds[0]);
      close(fds[1]);
      const int devnull = open("/dev/null", O_WRONLY);
      if (devnull >= 0)
        dup2(devnull, 1);
      try
      {
        fn();
      }
      catch (const Dune::Exception& e)
      {
        std::cerr << e << std::endl;
        _exit(3);
      }
      catch (...)
      {
        _exit(4);
      }
      std::cout.flush();
      std::cerr.flush();
      // _exit skips the atexit handlers; removeScratch would otherwise delete the directory the
      // parent still uses.
      _exit(0);
    }
    // While the parent held this end open, read() would never report the end of the data.
    close(fds[1]);
    ChildResult result;
    char buffer[4096];
    for (;;)
    {
      // Drained before waitpid, as a child blocked on a full pipe would never end.
      const ssize_t n = read(fds[0], buffer, sizeof(buffer));
      if (n > 0)
        result.err.append(buffer, static_cast<std::size_t>(n));
      else if (n == 0 || errno != EINTR)
        break;
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
      ;
    if (WIFEXITED(status))
      result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
      result.signal = WTERMSIG(status);
    return result;
  }

  void expectAbort(const std::function<void()>& fn, const std::string& errText)
  {
    const ChildResult r = runInChild(fn);
    // The size test keeps the start offset from wrapping below zero. Earlier output is allowed: 10
    // bytes captured against 4 expected compares from offset 6.
    const bool textOk =
        r.err.size() >= errText.size() && r.err.compare(r.err.size() - errText.size(), errText.size(), errText) == 0;
    if (r.signal != SIGABRT || !textOk)
      fault("expected abort() after \"" + escaped(errText) + "\"; got exit status " + std::to_string(r.exitStatus) +
            ", signal " + std::to_string(r.signal) + ", standard error:\n" + r.err);
  }

  std::string escaped(const std::string& bytes)
  {
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Unsigned, so that c >> 4 stays within 0 to 15: byte 0xe9 gives \xe9. A backslash becomes
    // \x5c, which keeps it distinct from an escape.
    for (unsigned char c : bytes)
    {
      if (c >= 32 && c < 127 && c != '\\')
        out += static_cast<char>(c);
      else if (c == '\n')
        out += "\\n";
      else
      {
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
      }
    }
    return out;
  }

} // namespace OrvoFuzz
