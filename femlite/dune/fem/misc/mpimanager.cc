/*
 * Guards constant serial answers with one process-wide flag: initialize sets it once and nothing
 * here clears it, while rank and size test it first, so a call made too early throws.
 */
#include <dune/fem/misc/mpimanager.hh>

namespace Dune
{

  namespace
  {
    bool initialized = false;

    void checkInitialized()
    {
      if (!initialized)
        DUNE_THROW(InvalidStateException, "MPIManager has not been initialized.");
    }
  } // namespace

  void MPIManager::initialize(int&, char**&)
  {
    if (initialized)
      DUNE_THROW(InvalidStateException, "MPIManager has already been initialized.");
    initialized = true;
  }

  bool MPIManager::isInitialized()
  {
    return initialized;
  }

  int MPIManager::rank()
  {
    checkInitialized();
    return 0;
  }

  int MPIManager::size()
  {
    checkInitialized();
    return 1;
  }

} // namespace Dune
