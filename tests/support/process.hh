#ifndef ORVO_TESTS_SUPPORT_PROCESS_HH
#define ORVO_TESTS_SUPPORT_PROCESS_HH

//! \file
//! \brief Test helpers: temporary directories, whole files, and programs run as real processes.

#include <memory>
#include <string>
#include <vector>

namespace OrvoTest
{

  //! A fresh directory under the system's temporary folder, removed with everything in it on destruction.
  class TempDir
  {
  public:
    explicit TempDir(const std::string& tag = "orvo");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    //! the directory's absolute path, without a trailing "/"
    const std::string& path() const { return path_; }
    //! path() + "/" + relative
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
  };

  //! Writes text to path (binary, truncating), creating missing parent directories.
  void writeFile(const std::string& path, const std::string& text);
  //! The whole content of path; throws std::runtime_error when it cannot be read.
  std::string readFile(const std::string& path);
  //! True when path names an existing file or directory.
  bool exists(const std::string& path);
  //! mkdir -p
  void makeDirectories(const std::string& path);

  //! A named pipe at path whose writer process writes chunk again and again: a file without end. The
  //! writer opens the pipe anew for every reader; it is ended, and the pipe removed, on destruction.
  class EndlessFifo
  {
  public:
    EndlessFifo(const std::string& path, const std::string& chunk);
    ~EndlessFifo();
    EndlessFifo(const EndlessFifo&) = delete;
    EndlessFifo& operator=(const EndlessFifo&) = delete;

  private:
    std::string path_;
    int writer_ = -1;
  };

  //! A source without end or with failing reads at path: a symbolic link to device, or for an empty device
  //! an EndlessFifo repeating chunk (returned; null for a link). Throws std::runtime_error when the link fails.
  std::unique_ptr<EndlessFifo> endlessSource(const std::string& path, const std::string& device,
                                             const std::string& chunk);

  //! What a finished process gave.
  struct ProcessResult
  {
    int exitStatus = -1; //!< exit status, or -1 when the process was killed by a signal
    int signal = 0;      //!< the terminating signal (SIGABRT for abort()), or 0
    std::string out;     //!< everything written to standard output
    std::string err;     //!< everything written to standard error

    bool aborted() const;
  };

  //! Runs program with args in the directory cwd, with no standard input, and waits for it.
  //! A program that has not ended after timeoutSeconds is killed (signal SIGKILL is then reported).
  ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                           int timeoutSeconds = 120);

  //! The path of one of the system's programs in the build tree (plumerun, windbuild, locfinder).
  std::string programPath(const std::string& name);

} // namespace OrvoTest

#endif
