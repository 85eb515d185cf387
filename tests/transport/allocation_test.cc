// Time steps of the implicit solver on the DG transport operator allocate nothing.
#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <gtest/gtest.h>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/solver/odesolver.hh>
#include <dune/fem/solver/timeprovider.hh>

#include <dune_orvo/dgoperator.hh>
#include <dune_orvo/model.hh>
#include <dune_orvo/problem.hh>

#include "plumeinstall.hh"

namespace
{
  // Counts requests and is not lowered by delete, so memory that is taken and released within one
  // step still shows. Atomic because the replaced operators serve every thread of the program.
  std::atomic<long> allocations{0};
}

// counting replacements of the global allocation functions (malloc and free underneath)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
  // The default array and nothrow forms of new call this one and are counted too; direct calls of
  // malloc are not. A size of 0 becomes 1 because malloc(0) may return null, which would look like
  // a failure.
  ++allocations;
  if (void* p = std::malloc(size ? size : 1))
    return p;
  // This form of new must not return null, so a failed malloc has to become an exception.
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
  std::free(p);
}
// The compiler may choose the sized form, so it also has to hand memory from malloc back to free.
void operator delete(void* p, std::size_t) noexcept
{
  std::free(p);
}

namespace
{
  using OrvoTest::PlumeInstallation;
  typedef PlumeInstallation::Grid Grid;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::U0<Grid> Problem;
  typedef AdvectionDiffusionModel<GridPart, Problem> Model;
  typedef Dune::DGAdvectionDiffusionOperator<Model, UpwindFlux, 1> Operator;
  typedef Operator::DestinationType Solution;

  TEST(TransportSteps, AllocateNothing)
  {
    PlumeInstallation inst(PlumeInstallation::dgf("0 0", "1 1", "8 8"));
    // A rotation about the centre (0.5, 0.5): at (1, 0.5) the wind is (0, 0.5), which is
    // counter-clockwise.
    inst.writeWind([](const PlumeInstallation::Vec& x) { return PlumeInstallation::Vec({0.5 - x[1], x[0] - 0.5}); });
    Dune::Parameter::clear();
    Dune::Parameter::append("dune_orvo.vulcano.concentration", "1");
    Dune::Parameter::append("dune_orvo.vulcano.radius", "0.2");
    Dune::Parameter::append("dune_orvo.vulcano.position", "0.5 0.5");
    Dune::Parameter::append("plumerun.windbuild.vector.path", inst.dir / "run/wind");
    Dune::Parameter::append("plumerun.windbuild.vector.file", "field");

    const auto grid = inst.grid();
    const Problem problem;
    const Model model(problem);
    const UpwindFlux<Model> flux(model);
    Operator op(*grid, flux);
    // 8 x 8 cells with three coefficients each, for a constant and two linear functions.
    EXPECT_EQ(op.size(), 3 * 64);
    Solution u("u", op.space());
    Dune::Fem::GridTimeProvider<Grid> tp(0.0, *grid);
    DuneODE::ImplicitOdeSolver<Solution> ode(op, tp, 2);
    ode.initialize(u);
    tp.provideTimeStepUpperBound(0.01);
    tp.init();

    // Read after all the setup, so that one-time allocations are left out. Everything up to the
    // check below counts, including ASSERT_TRUE when it passes.
    const long before = allocations;
    for (int k = 0; k < 20; ++k)
    {
      ode.solve(u);
      ASSERT_TRUE(ode.converged());
      // The bound is given anew before each next(), as it was before init().
      tp.provideTimeStepUpperBound(0.01);
      tp.next();
    }
    EXPECT_EQ(allocations - before, 0);
    // Shows that the solver did real work, at more than four operator calls a step, so the zero
    // above does not come from idle steps.
    EXPECT_GT(ode.counters().operatorCalls, 20 * 4);
    // Column 3 and row 3 give cell 3 + 8 * 3 = 27, whose first coefficient has index 81. The
    // cell's centre (0.4375, 0.4375) is about 0.09 from the source's centre, inside its radius of
    // 0.2.
    EXPECT_GT(u.leakPointer()[3 * (3 + 8 * 3)], 0.0); // the source has emitted
    Dune::Parameter::clear();
  }
} // namespace
