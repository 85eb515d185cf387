//! \file
//! \brief main() of every test binary: the parameter table asks the MPI manager for the rank,
//!        so it is initialised once per process before any test runs.
#include <gtest/gtest.h>

#include <dune/fem/misc/mpimanager.hh>

int main(int argc, char** argv)
{
  ::testing::InitGoogleTest(&argc, argv);
  Dune::MPIManager::initialize(argc, argv);
  return RUN_ALL_TESTS();
}
