#ifndef ORVO_FUZZ_SUPPORT_HH
#define ORVO_FUZZ_SUPPORT_HH

//! \file
//! \brief Helpers shared by the fuzz targets: scratch files, quiet streams, expected outcomes, child runs.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace OrvoFuzz
{

  //! A directory of this process in /dev/shm (else /tmp), created on the first call and
  //! removed with its contents at exit. The process's working directory is moved there, so that
  //! relative names in the inputs (included files) stay inside it.
  const std::string& scratchDir();

  //! Writes bytes to path (binary, truncating).
  void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size);
  void writeFile(const std::string& path, const std::string& text);

  //! Calls Dune::MPIManager::initialize once per process.
  void initializeMPI();

  //! Empties the parameter table and silences its traces again (an input may have set fem.verboserank).
  void clearTable();

  //! Prints what went wrong (and the text of the input when given) and ends the process with abort(),
  //! which libFuzzer reports as a crash and saves the input of.
  [[noreturn]] void fault(const std::string& what);

  //! Sends std::cout, std::cerr and std::clog to nowhere while it lives.
  class QuietStreams
  {
  public:
    QuietStreams();
    ~QuietStreams();
    QuietStreams(const QuietStreams&) = delete;
    QuietStreams& operator=(const QuietStreams&) = delete;

  private:
    std::streambuf* out_;
    std::streambuf* err_;
    std::streambuf* log_;
  };

  //! Runs fn with quiet streams. A Dune::Exception (the readers' documented errors) is an expected outcome
  //! and gives false; a normal return gives true; any other exception is a fault.
  bool documentedOutcome(const std::function<void()>& fn);
  //! The same without quieting the streams, for calls made under a QuietStreams of the caller.
  bool documentedOutcomeQuiet(const std::function<void()>& fn);

  //! What a function run in a child process gave.
  struct ChildResult
  {
    int exitStatus = -1; //!< exit status, -1 when ended by a signal
    int signal = 0;      //!< the terminating signal, or 0
    std::string err;     //!< what it wrote to standard error
  };

  //! Runs fn in a forked child with its standard error captured and its standard output discarded.
  //! The child ends with status 0 when fn returns, 3 on a Dune::Exception, 4 on any other exception;
  //! it is killed by SIGALRM when it has not ended after timeoutSeconds.
  ChildResult runInChild(const std::function<void()>& fn, unsigned timeoutSeconds = 20);

  //! Runs fn in a child and requires the documented abort(): SIGABRT, with standard error ending in
  //! errText. Anything else is a fault.
  void expectAbort(const std::function<void()>& fn, const std::string& errText);

  //! Escapes a byte string for messages (printable ASCII kept, others as \xHH).
  std::string escaped(const std::string& bytes);

} // namespace OrvoFuzz

#endif
