#ifndef DUNE_FEM_MISC_MPIMANAGER_HH
#define DUNE_FEM_MISC_MPIMANAGER_HH

//! \file
//! \brief Process rank and size for a serial build: one process, rank 0.

#include <dune/common/exceptions.hh>
#include <dune/common/parallel/communication.hh>

namespace Dune
{

  //! set up once per process, before the parameter table is touched
  struct MPIManager
  {
    typedef Communication<No_Comm> CollectiveCommunication;

    //! a second call throws InvalidStateException; argc and argv stay unchanged
    static void initialize(int& argc, char**& argv);

    //! true after initialize
    static bool isInitialized();

    //! rank of this process (0); throws InvalidStateException before initialize
    static int rank();
    //! number of processes (1); throws InvalidStateException before initialize
    static int size();

    static CollectiveCommunication comm() { return CollectiveCommunication(); }
  };

} // namespace Dune

#endif // #ifndef DUNE_FEM_MISC_MPIMANAGER_HH
