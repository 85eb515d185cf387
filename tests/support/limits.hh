#ifndef ORVO_TESTS_SUPPORT_LIMITS_HH
#define ORVO_TESTS_SUPPORT_LIMITS_HH

//! \file
//! \brief Test helpers for resource limits: a full disk through the file size limit, exhausted memory
//!        through the data limit, for this process or for a program it runs.

#include <csignal>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "process.hh"

namespace OrvoTest
{

  //! true in a build with AddressSanitizer, whose shadow memory does not fit under a data limit
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool addressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  constexpr bool addressSanitizer = true;
#else
  constexpr bool addressSanitizer = false;
#endif
#else
  constexpr bool addressSanitizer = false;
#endif

  //! SIGXFSZ ignored for the object's lifetime, also in the programs started meanwhile: a write past the
  //! file size limit then fails with EFBIG, as a write to a full disk fails, instead of ending the writer.
  class IgnoreFileSizeSignal
  {
  public:
    IgnoreFileSizeSignal() : previous_(std::signal(SIGXFSZ, SIG_IGN)) {}
    ~IgnoreFileSizeSignal() { std::signal(SIGXFSZ, previous_); }
    IgnoreFileSizeSignal(const IgnoreFileSizeSignal&) = delete;
    IgnoreFileSizeSignal& operator=(const IgnoreFileSizeSignal&) = delete;

  private:
    void (*previous_)(int);
  };

  //! This process may write no file beyond bytes while the object lives.
  class FileSizeLimit
  {
  public:
    explicit FileSizeLimit(rlim_t bytes)
    {
      if (getrlimit(RLIMIT_FSIZE, &previous_) != 0)
        throw std::runtime_error("getrlimit failed");
      rlimit limit = previous_;
      limit.rlim_cur = bytes;
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("setrlimit failed");
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &previous_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    IgnoreFileSizeSignal ignore_;
    rlimit previous_;
  };

  //! What what() writes to standard error, caught through a pipe, which no file size limit restricts
  //! (as it does gtest's capture file). For a few kilobytes: a full pipe would block.
  template <class What>
  std::string standardErrorOf(What what)
  {
    int fds[2];
    if (pipe(fds) != 0)
      throw std::runtime_error("pipe failed");
    std::cerr.flush();
    const int saved = dup(2);
    dup2(fds[1], 2);
    close(fds[1]);
    auto restore = [&]
    {
      std::cerr.flush();
      dup2(saved, 2);
      close(saved);
    };
    try
    {
      what();
    }
    catch (...)
    {
      restore();
      close(fds[0]);
      throw;
    }
    restore();
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, std::size_t(n));
    close(fds[0]);
    return text;
  }

  //! runProcess under prlimit with one of its limit options, e.g. "--fsize=300" (no file beyond 300
  //! bytes, SIGXFSZ ignored) or "--data=20000000" (no more than 20 MB of data)
  inline ProcessResult runLimited(const std::string& limit, const std::string& program,
                                  const std::vector<std::string>& args, const std::string& cwd)
  {
    IgnoreFileSizeSignal ignore;
    std::vector<std::string> all = {limit, "--", program};
    all.insert(all.end(), args.begin(), args.end());
    return runProcess("/usr/bin/prlimit", all, cwd);
  }

} // namespace OrvoTest

#endif
