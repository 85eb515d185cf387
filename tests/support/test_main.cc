//! \file
//! \brief main() of every test binary: the parameter table asks the MPI manager for the rank,
//!        so it is initialised once per process before any test runs.
#include <gtest/gtest.h>

#if __has_include(<dune/fem/misc/mpimanager.hh>)
#include <dune/fem/misc/mpimanager.hh>
#define ORVO_HAVE_MPIMANAGER 1
#endif

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
#ifdef ORVO_HAVE_MPIMANAGER
  Dune::MPIManager::initialize(argc, argv);
#endif
  return RUN_ALL_TESTS();
}
