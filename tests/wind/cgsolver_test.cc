//! \file
//! \brief Conjugate gradients and the diagonal preconditioner on small dense systems with known solutions.

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/solver/cginverseoperator.hh>
#include <dune/fem/solver/diagonalpreconditioner.hh>

namespace
{
  // The least a solver needs of a discrete function: a DoF vector over a space of known size.
  struct VectorSpace
  {
    std::size_t n;
    std::size_t size() const { return n; }
  };

  // Copying duplicates the DoFs but shares the space, which is held by pointer and must outlive
  // the vector and its copies.
  struct Vector
  {
    typedef VectorSpace DiscreteFunctionSpaceType;
    typedef double RangeFieldType;
    // The name is ignored. The DoFs start at zero, which tests rely on when they pass a fresh
    // vector as the start value.
    Vector(const std::string&, const VectorSpace& s) : space_(&s), dofs(s.n, 0.0) {}
    std::size_t size() const { return dofs.size(); }
    const VectorSpace& space() const { return *space_; }
    double* leakPointer() { return dofs.data(); }
    const double* leakPointer() const { return dofs.data(); }
    void clear() { std::fill(dofs.begin(), dofs.end(), 0.0); }
    const VectorSpace* space_;
    std::vector<double> dofs;
  };

  // A dense matrix, applied as an assembled or as a plain operator.
  struct Dense
  {
    std::size_t n;
    // Row-major storage: entry (i, j) is at i * n + j, so for n = 2 the list {1, 2, 3, 4} has the
    // rows (1, 2) and (3, 4).
    std::vector<double> a;
    double& operator()(std::size_t i, std::size_t j) { return a[i * n + j]; }
    double operator()(std::size_t i, std::size_t j) const { return a[i * n + j]; }
    // x and y must be different vectors, because y is written row by row while later rows still
    // read x. Both need n entries.
    void apply(const Vector& x, Vector& y) const
    {
      for (std::size_t i = 0; i < n; ++i)
      {
        double s = 0;
        for (std::size_t j = 0; j < n; ++j)
          s += a[i * n + j] * x.dofs[j];
        y.dofs[i] = s;
      }
    }
  };

  // Offers nothing but application, so no diagonal can be had from it. The matrix is held by
  // reference and must outlive the operator.
  struct PlainOperator : Dune::Fem::Operator<Vector, Vector>
  {
    explicit PlainOperator(const Dense& m) : m(m) {}
    void operator()(const Vector& x, Vector& y) const override { m.apply(x, y); }
    const Dense& m;
  };

  // Adds the space and the diagonal to plain application, which makes diagonal preconditioning
  // possible. Matrix and space are both held by reference and must outlive the operator.
  struct MatrixOperator : Dune::Fem::AssembledMatrixOperator<Vector>
  {
    MatrixOperator(const Dense& m, const VectorSpace& s) : m(m), s(s) {}
    void operator()(const Vector& x, Vector& y) const override { m.apply(x, y); }
    const VectorSpace& domainSpace() const override { return s; }
    void extractDiagonal(Vector& d) const override
    {
      for (std::size_t i = 0; i < m.n; ++i)
        d.dofs[i] = m(i, i);
    }
    const Dense& m;
    const VectorSpace& s;
  };

  // Symmetric positive definite, badly scaled along the diagonal: 1D Laplacian plus a varying shift.
  Dense spdMatrix(std::size_t n)
  {
    Dense m{n, std::vector<double>(n * n, 0.0)};
    for (std::size_t i = 0; i < n; ++i)
    {
      // The diagonal cycles through 2, 102, 202, 302, 402. A 2 still balances two neighbours of -1
      // and the other rows exceed them, which keeps the matrix positive definite for any n.
      m(i, i) = 2.0 + 100.0 * double(i % 5);
      // Both mirrored entries are set together to keep the matrix symmetric, as conjugate
      // gradients requires; the last row has no right neighbour.
      if (i + 1 < n)
        m(i, i + 1) = m(i + 1, i) = -1.0;
    }
    return m;
  }

  // Gaussian elimination with partial pivoting: the direct solve the iteration is compared against.
  std::vector<double> directSolve(Dense m, std::vector<double> b)
  {
    const std::size_t n = m.n;
    for (std::size_t k = 0; k < n; ++k)
    {
      // The row with the largest entry in column k becomes the pivot row, which keeps the factors
      // f at most 1 in size and limits rounding growth. The right-hand side has to be swapped
      // along with it.
      std::size_t p = k;
      for (std::size_t i = k + 1; i < n; ++i)
        if (std::abs(m(i, k)) > std::abs(m(p, k)))
          p = i;
      for (std::size_t j = 0; j < n; ++j)
        std::swap(m(k, j), m(p, j));
      std::swap(b[k], b[p]);
      for (std::size_t i = k + 1; i < n; ++i)
      {
        // The factor is stored first because the inner loop starts at j = k and overwrites m(i,
        // k).
        const double f = m(i, k) / m(k, k);
        for (std::size_t j = k; j < n; ++j)
          m(i, j) -= f * m(k, j);
        b[i] -= f * b[k];
      }
    }
    std::vector<double> x(n);
    // Back substitution from the last row up. The index is unsigned, so it is tested before it is
    // decremented: the body sees n - 1 down to 0.
    for (std::size_t i = n; i-- > 0;)
    {
      double s = b[i];
      for (std::size_t j = i + 1; j < n; ++j)
        s -= m(i, j) * x[j];
      x[i] = s / m(i, i);
    }
    return x;
  }

  double dot(const Vector& a, const Vector& b)
  {
    double s = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
      s += a.dofs[i] * b.dofs[i];
    return s;
  }

  // The parameter selects runs with and without the preconditioner. Dune::Parameter is global
  // state, so it is cleared before each test and again afterwards, and the setting is in place
  // before a test body builds its solver.
  class CGSolve : public ::testing::TestWithParam<bool>
  {
  protected:
    void SetUp() override
    {
      Dune::Parameter::clear();
      Dune::Parameter::append("fem.preconditioning", GetParam() ? "true" : "false");
    }
    void TearDown() override { Dune::Parameter::clear(); }
  };

  TEST_P(CGSolve, MatchesDirectSolveFromAnyStart)
  {
    const std::size_t n = 40;
    const VectorSpace space{n};
    const Dense m = spdMatrix(n);
    const MatrixOperator op(m, space);
    const Dune::Fem::CGInverseOperator<Vector> cg(op, 1e-3, 1e-12);
    EXPECT_EQ(cg.hasPreconditioner(), GetParam());

    // A fixed seed makes the right-hand side and the random start the same on each run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-1, 1);
    Vector b("b", space), x("x", space);
    for (double& v : b.dofs)
      v = u(rng);
    const std::vector<double> exact = directSolve(m, b.dofs);
    // The first pass starts from zero, the second from random values up to 10 in size. Both use
    // one solver object and the same b, so a solve must neither alter b nor leave state behind
    // that affects the next.
    for (int start = 0; start < 2; ++start)
    {
      for (double& v : x.dofs)
        v = start == 0 ? 0.0 : 10 * u(rng);
      cg(b, x);
      for (std::size_t i = 0; i < n; ++i)
        EXPECT_NEAR(x.dofs[i], exact[i], 1e-10) << i;
      EXPECT_GT(cg.iterations(), 0u);
    }
  }

  TEST_P(CGSolve, StopsAtTheFirstIterateWithinTheRelativeTolerance)
  {
    const std::size_t n = 60;
    const VectorSpace space{n};
    const Dense m = spdMatrix(n);
    const MatrixOperator op(m, space);
    const double eps = 1e-4;
    Vector b("b", space), x("x", space), inv("inv", space);
    for (std::size_t i = 0; i < n; ++i)
      b.dofs[i] = std::sin(0.3 * double(i)) + 0.1;
    for (std::size_t i = 0; i < n; ++i)
      inv.dofs[i] = 1.0 / m(i, i);
    // The bound uses the plain norm of b in both variants, even though the preconditioned run
    // measures its residual with the inverse diagonal.
    const double tol = eps * eps * dot(b, b);

    // the measure of the stop test: |r|^2, or r.D^-1 r with the preconditioner
    auto measure = [&](const Vector& x)
    {
      Vector ax("ax", space);
      m.apply(x, ax);
      double s = 0;
      for (std::size_t i = 0; i < n; ++i)
      {
        const double r = b.dofs[i] - ax.dofs[i];
        s += r * r * (GetParam() ? inv.dofs[i] : 1.0);
      }
      return s;
    };

    // from zero, and from near the solution (as from the last time step): the test is relative to b,
    // not to the start's residual
    const std::vector<double> exact = directSolve(m, b.dofs);
    // A negative offset is a marker for a zero start; 1e-3 shifts the exact solution by a small
    // cosine pattern.
    for (const double offset : {-1.0, 1e-3})
    {
      auto start = [&](Vector& x)
      {
        for (std::size_t i = 0; i < n; ++i)
          x.dofs[i] = offset < 0 ? 0.0 : exact[i] + offset * std::cos(double(i));
      };
      const Dune::Fem::CGInverseOperator<Vector> cg(op, 0.5, eps);
      start(x);
      cg(b, x);
      const unsigned int k = cg.iterations();
      // With k above 1 the limit k - 1 used below still allows at least one step.
      ASSERT_GT(k, 1u) << offset;
      // The slack of 1e-6 absorbs rounding between the recomputed residual and the one the solver
      // tested.
      EXPECT_LE(measure(x), tol * (1 + 1e-6)) << offset;

      // one step fewer has not yet reached it
      const Dune::Fem::CGInverseOperator<Vector> limited(op, 0.5, eps, k - 1);
      // The first solve overwrote x, so the same start has to be set again for the two runs to
      // pass through the same iterates.
      start(x);
      limited(b, x);
      EXPECT_EQ(limited.iterations(), k - 1) << offset;
      EXPECT_GT(measure(x), tol * (1 - 1e-6)) << offset;
    }
  }

  TEST_P(CGSolve, SolvingInTheRightHandSidesStorageGivesTheSameBits)
  {
    const std::size_t n = 40;
    const VectorSpace space{n};
    const Dense m = spdMatrix(n);
    const MatrixOperator op(m, space);
    const Dune::Fem::CGInverseOperator<Vector> cg(op, 1e-3, 1e-12);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    Vector b("b", space), x("x", space);
    for (double& v : b.dofs)
      v = u(rng);
    for (double& v : x.dofs)
      v = u(rng);
    // Copies are taken before the first solve, because x is overwritten by it and the consuming
    // solve may use its right-hand side as working storage.
    Vector consumed = b, y = x;
    cg(b, x);
    const unsigned int k = cg.iterations();
    cg.solveConsuming(consumed, y);
    EXPECT_EQ(cg.iterations(), k);
    // Compared without tolerance: both entry points must carry out the same floating-point
    // operations in the same order.
    EXPECT_EQ(y.dofs, x.dofs);
  }

  TEST_P(CGSolve, ZeroRightHandSideGivesZero)
  {
    const VectorSpace space{5};
    const Dense m = spdMatrix(5);
    const MatrixOperator op(m, space);
    const Dune::Fem::CGInverseOperator<Vector> cg(op, 1e-8, 1e-8);
    Vector b("b", space), x("x", space);
    // With b = 0 the relative bound is 0 as well, so from this non-zero start only an exactly zero
    // residual would meet it. The result must still be exact zeros.
    x.dofs = {1, 2, 3, 4, 5};
    cg(b, x);
    EXPECT_EQ(x.dofs, std::vector<double>(5, 0.0));
  }

  struct Breakdown
  {
    const char* name;
    std::vector<double> matrix; // 2 x 2
    std::vector<double> rhs;
    // A part of the exception text that must be present; it tells the different causes of failure
    // apart.
    const char* message;
  };

  // Combines each broken system with preconditioning off and on, ten runs in all.
  class CGBreakdown : public ::testing::TestWithParam<std::tuple<Breakdown, bool>>
  {
  };

  TEST_P(CGBreakdown, ThrowsInvalidState)
  {
    const Breakdown& c = std::get<0>(GetParam());
    Dune::Parameter::clear();
    Dune::Parameter::append("fem.preconditioning", std::get<1>(GetParam()) ? "true" : "false");
    const VectorSpace space{2};
    const Dense m{2, c.matrix};
    const MatrixOperator op(m, space);
    const Dune::Fem::CGInverseOperator<Vector> cg(op, 1e-8, 1e-8);
    Vector b("b", space), x("x", space);
    b.dofs = c.rhs;
    try
    {
      // x starts at zero, so the first residual is the right-hand side itself. Any exception type
      // other than the one caught below also fails the test.
      cg(b, x);
      FAIL() << "no exception";
    }
    catch (const Dune::InvalidStateException& e)
    {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
    Dune::Parameter::clear();
  }

  // In the plain runs the first direction is b. For Indefinite, p.Ap = 1 - 1 = 0, which is not
  // positive. For OverflowingStep, r.r = 2 and p.Ap = 2e-320 is still positive, but their quotient
  // of about 1e320 exceeds the range of double. NotANumberInMatrix matches just the message
  // prefix.
  INSTANTIATE_TEST_SUITE_P(
      CG, CGBreakdown,
      ::testing::Combine(
          ::testing::Values(Breakdown{"NegativeDefinite", {-2, 0, 0, -3}, {1, 1}, "positive"},
                            Breakdown{"Indefinite", {1, 0, 0, -1}, {1, 1}, "positive"},
                            Breakdown{"NotANumberInMatrix", {NAN, 0, 0, 1}, {1, 1}, "CG: "},
                            Breakdown{"NotANumberInRhs", {1, 0, 0, 1}, {NAN, 1}, "not finite"},
                            Breakdown{"OverflowingStep", {1e-320, 0, 0, 1e-320}, {1, 1}, "step length not finite"}),
          ::testing::Bool()),
      [](const ::testing::TestParamInfo<std::tuple<Breakdown, bool>>& info)
      { return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "Preconditioned" : "Plain"); });

  INSTANTIATE_TEST_SUITE_P(CG, CGSolve, ::testing::Bool(),
                           [](const ::testing::TestParamInfo<bool>& info)
                           { return std::string(info.param ? "Preconditioned" : "Plain"); });

  TEST(CG, VerboseTraceNumbersStepsFromZeroWithSquaredResidual)
  {
    Dune::Parameter::clear();
    Dune::Parameter::append("fem.solver.verbose", "true");
    const VectorSpace space{2};
    const Dense m{2, {2, 0, 0, 2}};
    const MatrixOperator op(m, space);
    const Dune::Fem::CGInverseOperator<Vector> cg(op, 1e-8, 1e-8);
    Vector b("b", space), x("x", space);
    b.dofs = {2, 4};
    ::testing::internal::CaptureStderr();
    // Without preconditioning, r.r = 4 + 16 = 20 and p.Ap = 40 give a step of 0.5 and x = (1, 2)
    // at once. These values are exact in binary, so the residual prints as a plain 0 after the
    // single step, numbered 0.
    cg(b, x);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "CG-Iteration: 0, Residuum: 0\n");
    EXPECT_EQ(x.dofs, (std::vector<double>{1, 2}));
    Dune::Parameter::clear();
  }

  TEST(DiagonalPreconditioner, InvertsTheDiagonalAndKeepsTinyEntries)
  {
    const VectorSpace space{4};
    // The diagonal is 4, -0.5, 1e-15, 0. The off-diagonal ones are there to show that they have no
    // influence.
    const Dense m{4, {4, 1, 0, 0, 1, -0.5, 0, 0, 0, 0, 1e-15, 0, 0, 0, 0, 0}};
    const MatrixOperator op(m, space);
    const Dune::Fem::DiagonalPreconditioner<Vector> p(op);
    Vector u("u", space), r("r", space);
    u.dofs = {1, 1, 3, 5};
    p(u, r);
    // 1 / 4 = 0.25 and 1 / -0.5 = -2. The entries 1e-15 and 0 are not inverted but act as 1, so 3
    // and 5 pass through unchanged instead of blowing up.
    EXPECT_EQ(r.dofs, (std::vector<double>{0.25, -2, 3, 5}));

    const PlainOperator plain(m);
    try
    {
      // The refusal has to come from the constructor, before anything is applied.
      Dune::Fem::DiagonalPreconditioner<Vector> bad(plain);
      FAIL() << "no exception";
    }
    catch (const Dune::NotImplemented& e)
    {
      EXPECT_NE(std::string(e.what()).find("preconditioning not possible for non-assembled operators"),
                std::string::npos);
    }
  }

  TEST(CG, PlainOperatorIsNeverPreconditioned)
  {
    Dune::Parameter::clear();
    // Preconditioning is requested, yet the solver must quietly go without it for a plain
    // operator, whereas building the preconditioner directly on one throws.
    Dune::Parameter::append("fem.preconditioning", "true");
    const Dense m = spdMatrix(3);
    const PlainOperator plain(m);
    const Dune::Fem::CGInverseOperator<Vector> cg(plain, 1e-8, 1e-8);
    EXPECT_FALSE(cg.hasPreconditioner());
    Dune::Parameter::clear();
  }

} // namespace
