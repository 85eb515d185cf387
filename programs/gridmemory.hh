#ifndef ORVO_PROGRAMS_GRIDMEMORY_HH
#define ORVO_PROGRAMS_GRIDMEMORY_HH

//! \file
//! \brief What a run on a grid needs in memory, and refusing a grid too large for the machine before its
//!        spaces are built (a large allocation may succeed on Linux and the process be killed later).

#include <sys/sysinfo.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>

#include <dune/common/exceptions.hh>
#include <dune/grid/common/exceptions.hh>

namespace GridMemory
{
  //! what a run needs besides its grid: code, libraries, the parameter table
  const std::uint64_t baseBytes = std::uint64_t(64) << 20;

  //! RAM and swap of the machine in bytes; 0 when unknown
  inline std::uint64_t machineBytes()
  {
    struct sysinfo info;
    if (::sysinfo(&info) != 0)
      return 0;
    return (std::uint64_t(info.totalram) + std::uint64_t(info.totalswap)) * info.mem_unit;
  }

  /** \brief upper bound of the bytes of a run on nx x ny cells that needs bytesPerElement per element
   *
   *  The elements are counted as (nx + 1)(ny + 1), which also covers the nodes and faces that grow with
   *  the boundary of thin grids. The result saturates at the largest value instead of overflowing.
   */
  inline std::uint64_t estimate(long long nx, long long ny, std::uint64_t bytesPerElement)
  {
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t elements = std::uint64_t(nx + 1) * std::uint64_t(ny + 1);
    if (bytesPerElement != 0 && elements > (most - baseBytes) / bytesPerElement)
      return most;
    return baseBytes + elements * bytesPerElement;
  }

  //! "a grid of <n> cells (<nx> x <ny>), which needs about <m> MiB of memory"
  inline std::string describe(long long nx, long long ny, std::uint64_t bytesPerElement)
  {
    const std::uint64_t mebibyte = std::uint64_t(1) << 20;
    const std::uint64_t bytes = estimate(nx, ny, bytesPerElement);
    std::ostringstream text;
    text << "a grid of " << nx * ny << " cells (" << nx << " x " << ny << "), which needs about "
         << bytes / mebibyte + (bytes % mebibyte != 0) << " MiB of memory";
    return text.str();
  }

  //! \throws Dune::GridError when the run needs more than the available bytes (RAM and swap by default)
  inline void check(long long nx, long long ny, std::uint64_t bytesPerElement, std::uint64_t available = machineBytes())
  {
    if (available != 0 && estimate(nx, ny, bytesPerElement) > available)
      DUNE_THROW(Dune::GridError, "Refusing " << describe(nx, ny, bytesPerElement) << ": this machine has "
                                              << (available >> 20) << " MiB.");
  }

  //! \throws Dune::OutOfMemoryError that names the grid: for memory that ran out while building on it
  [[noreturn]] inline void outOfMemory(long long nx, long long ny, std::uint64_t bytesPerElement)
  {
    DUNE_THROW(Dune::OutOfMemoryError, "Out of memory on " << describe(nx, ny, bytesPerElement) << ".");
  }
} // namespace GridMemory

#endif
