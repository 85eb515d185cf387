//! \file
//! \brief The smoothing operator, its matrix, the load vector, the equilibration and the vortex pattern,
//!        checked against integrals known in closed form.

#include <cmath>
#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/fem/operator/matrix/spmatrix.hh>
#include <dune/fem/solver/timeprovider.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/lagrange.hh>
#include <dune/grid/spgrid.hh>

#include "support/process.hh"
#include "windbuild/ellipticoperator.hh"
#include "windbuild/equilibration.hh"
#include "windbuild/heatmodel.hh"
#include "windbuild/vortex.hh"

namespace
{
  // Checks the smoothing operator and the code around it on small structured grids, with
  // two-component fields that are quadratic along each axis. A case builds a Mesh, fills functions
  // on its space by interpolation, by hand or with random numbers, and compares the result with a
  // closed form or with a second way of computing it. DoFs are numbered 2 * node + component and
  // nodes run along x first, which the index arithmetic in the cases relies on. Cases that set
  // keys in the process-wide Dune::Parameter table clear it first, since it outlives a single
  // case.
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::Fem::FunctionSpace<double, double, 2, 2> FunctionSpace;
  // Order 2 puts 3 x 3 points on each element, shared between neighbours, so a mesh of nx x ny
  // cells has (2 nx + 1)(2 ny + 1) nodes. The 3 x 2 mesh of the first case has 7 * 5 = 35 nodes
  // and 70 DoFs.
  typedef Dune::Fem::LagrangeDiscreteFunctionSpace<FunctionSpace, GridPart, 2> Space;
  typedef Dune::Fem::AdaptiveDiscreteFunction<Space> Function;
  typedef Dune::FieldVector<double, 2> Vec;
  typedef Dune::Fem::SparseRowMatrixOperator<Function, Function, Dune::Fem::LagrangeMatrixTraits<Space>> Matrix;

  // c(x) = c0 + c1 x0
  struct TestModel
  {
    // With c1 = 0 the weight is constant, as the closed-form energies need. A nonzero c1 makes it
    // differ between the quadrature points of one element: {0.3, 0.7} runs from 0.3 at x0 = 0 to
    // 1.35 at x0 = 1.5.
    double c0, c1;
    double coefficient(const Vec& x) const { return c0 + c1 * x[0]; }
  };
  typedef EllipticOperator<Function, TestModel> Operator;

  // a function of the global point, given as a plain callable
  template <class F>
  struct Analytic
  {
    F f;
    void evaluate(const Vec& x, Vec& value) const { value = f(x); }
  };
  template <class F>
  Analytic<F> analytic(F f)
  {
    // The function template deduces the type of the lambda, which cannot be spelled out as a
    // template argument. The callable is copied into the result, but what a lambda captured by
    // reference still belongs to the caller and has to outlive the interpolation.
    return Analytic<F>{f};
  }

  // Keeps a grid together with the grid part and space built on it. Members are constructed in the
  // order of their declaration, and gridPart is built from grid and space from gridPart, so the
  // three must stay in this order. Functions and matrices made from the space must not outlive the
  // mesh.
  struct Mesh
  {
    Grid grid;
    GridPart gridPart;
    Space space;
    Mesh(int nx, int ny, Vec lower = {0, 0}, Vec upper = {1, 1})
        : grid(lower, upper, {nx, ny}), gridPart(grid), space(gridPart)
    {
    }
  };

  double dofDot(const Function& a, const Function& b)
  {
    // This is the plain sum of products over the DoFs, not an integral over the domain. It turns
    // into the energy when b = A a, because the matrix entries already contain the integrals of
    // the basis functions.
    return a.scalarProductDofs(b);
  }

  TEST(EllipticOperator, MatrixAppliesLikeTheOperatorAndIsSymmetric)
  {
    // The cells are 0.5 wide and 0.25 high and the coefficient varies with x, so neither the two
    // axes nor the quadrature points can be swapped without changing the numbers.
    Mesh s(3, 2, {0, 0}, {1.5, 0.5});
    const Operator op(TestModel{0.3, 0.7});
    // the upper half alone, and (reserved beforehand) both halves in full rows
    Matrix matrix("A", s.space, s.space), full("full", s.space, s.space);
    Function u("u", s.space), direct("direct", s.space), assembled("assembled", s.space), fromFull("full", s.space);
    // Both matrices are assembled before u receives its random values. The operator is linear, so
    // its matrix must not depend on the function handed in here.
    op.jacobian(u, matrix);
    full.reserve();
    op.jacobian(u, full);

    std::mt19937 rng(3);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (auto it = u.dbegin(); it != u.dend(); ++it)
      *it = dist(rng);
    op(u, direct);
    // exactly symmetric, so the product runs on the upper half; the full rows must agree with it
    EXPECT_TRUE(matrix.symmetric());
    EXPECT_TRUE(full.symmetric());
    const double dot = matrix.applyDot(u, assembled);
    for (std::size_t i = 0; i < u.size(); ++i)
      EXPECT_NEAR(assembled.dof(i), direct.dof(i), 1e-13) << i;
    // Equality without a tolerance is meant: both matrices run the same product on the same upper
    // entries, so even the rounding agrees. The comparison with the operator above needs 1e-13,
    // since that adds the element contributions in another order.
    EXPECT_EQ(full.applyDot(u, fromFull), dot);
    for (std::size_t i = 0; i < u.size(); ++i)
      EXPECT_EQ(fromFull.dof(i), assembled.dof(i)) << i;
    matrix.extractDiagonal(assembled);
    full.extractDiagonal(fromFull);
    for (std::size_t i = 0; i < u.size(); ++i)
      EXPECT_EQ(fromFull.dof(i), assembled.dof(i)) << i;

    const auto& start = full.rowStart();
    const auto& cols = full.columns();
    const auto& vals = full.values();
    // The matrix has one row per node rather than per DoF, and one closing offset, so that row r
    // occupies the entries from start[r] up to but excluding start[r + 1]. A wrong length ends the
    // case here, before the loops index with it.
    ASSERT_EQ(start.size(), s.space.numNodes() + 1);
    for (std::size_t r = 0; r + 1 < start.size(); ++r)
      for (int e = start[r]; e < start[r + 1]; ++e)
      {
        // the transposed entry exists and is equal
        const int c = cols[e];
        const auto first = cols.begin() + start[c], last = cols.begin() + start[c + 1];
        // The binary search depends on ascending column numbers within each row. If the transposed
        // entry is missing it may return last, which is why the assertion tests for last before it
        // reads the column.
        const auto at = std::lower_bound(first, last, int(r));
        ASSERT_TRUE(at != last && *at == int(r));
        EXPECT_NEAR(vals[at - cols.begin()], vals[e], 1e-15);
      }
  }

  struct EnergyCase
  {
    const char* name;
    double c;             // constant coefficient
    // A plain function pointer is enough for lambdas without captures, which convert to it. A
    // lambda with a capture would not compile in the table.
    Vec (*u)(const Vec&); // interpolated exactly by Q2
    double energy;        // integral of |u|^2 + c |grad u|^2 over [0,1]^2
  };

  class OperatorEnergy : public ::testing::TestWithParam<EnergyCase>
  {
  };

  TEST_P(OperatorEnergy, MatchesClosedForm)
  {
    const EnergyCase& c = GetParam();
    // The energy does not depend on the mesh, because the listed fields are at most quadratic in
    // each variable and are therefore reproduced exactly on every cell. Unequal cell sizes, 1/3 by
    // 1/4, still exercise the scaling of the gradients along each axis.
    Mesh s(3, 4);
    const Operator op(TestModel{c.c, 0.0});
    Matrix matrix("A", s.space, s.space);
    Function u("u", s.space), au("au", s.space), direct("direct", s.space);
    Dune::Fem::LagrangeInterpolation<Function>::interpolateFunction(analytic(c.u), u);
    op.jacobian(u, matrix);
    matrix(u, au);
    op(u, direct);
    EXPECT_NEAR(dofDot(u, au), c.energy, 1e-11);
    EXPECT_NEAR(dofDot(u, direct), c.energy, 1e-11);
  }

  INSTANTIATE_TEST_SUITE_P(Smoothing, OperatorEnergy,
                           ::testing::Values(
                               // the mass term alone: integral of 1 is the area
                               EnergyCase{"ConstantMass", 0.0,
                                          [](const Vec&) {
                                            return Vec{1, 0};
                                          },
                                          1.0},
                               // constants have no gradient: weighted stiffness adds nothing
                               EnergyCase{"ConstantWithStiffness", 5.0,
                                          [](const Vec&) {
                                            return Vec{1, 2};
                                          },
                                          5.0},
                               // u = (x, 0): 1/3 + c
                               EnergyCase{"LinearFirstComponent", 0.25,
                                          [](const Vec& x) {
                                            return Vec{x[0], 0};
                                          },
                                          1.0 / 3 + 0.25},
                               // u = (0, x y): 1/9 + c (1/3 + 1/3)
                               EnergyCase{"BilinearSecondComponent", 2.0,
                                          [](const Vec& x) {
                                            return Vec{0, x[0] * x[1]};
                                          },
                                          1.0 / 9 + 2.0 * 2.0 / 3},
                               // u = (y^2, 0): 1/5 + c 4/3
                               EnergyCase{"Quadratic", 0.5,
                                          [](const Vec& x) {
                                            // Here |u|^2 is y^4, the highest degree along one axis
                                            // in this table, so a quadrature rule exact only up to
                                            // degree 3 would miss the 1/5.
                                            return Vec{x[1] * x[1], 0};
                                          },
                                          0.2 + 0.5 * 4.0 / 3},
                               // a negative weight, as in the explicit operator: M - c K
                               EnergyCase{"NegativeCoefficient", -0.5,
                                          [](const Vec& x) {
                                            // The expected value is 1/3 - 1/2 = -1/6. A negative
                                            // energy is legitimate for this matrix, so neither the
                                            // assembly nor the product may rely on positive
                                            // definiteness.
                                            return Vec{x[0], 0};
                                          },
                                          1.0 / 3 - 0.5}),
                           [](const ::testing::TestParamInfo<EnergyCase>& info)
                           { return std::string(info.param.name); });

  TEST(EllipticOperator, ComponentsDoNotCouple)
  {
    Mesh s(2, 2);
    const Operator op(TestModel{0.2, 1.0});
    Function u("u", s.space), w("w", s.space);
    Dune::Fem::LagrangeInterpolation<Function>::interpolateFunction(analytic(
                                                                        [](const Vec& x) {
                                                                          return Vec{std::sin(3 * x[0]) + x[1], 0.0};
                                                                        }),
                                                                    u);
    op(u, w);
    Matrix matrix("A", s.space, s.space);
    Function mw("mw", s.space);
    op.jacobian(u, matrix);
    matrix(u, mw);
    // Odd DoFs are the second component, which the interpolated field leaves at zero. Any coupling
    // to the first component would give a nonzero here, while sums of zero products are exactly
    // zero, so no tolerance is needed.
    for (std::size_t i = 1; i < u.size(); i += 2)
    {
      EXPECT_EQ(w.dof(i), 0.0);
      EXPECT_EQ(mw.dof(i), 0.0);
    }
  }

  TEST(SparseRowMatrix, OneScalarMatrixServesBothComponents)
  {
    Mesh s(1, 1);
    Matrix matrix("A", s.space, s.space);
    matrix.reserve();
    matrix.clear();
    const auto element = *s.space.begin();
    auto local = matrix.localMatrix(element, element);
    local.add(2 * 3, 2 * 5, 1.5);         // first component: stored
    local.add(2 * 3 + 1, 2 * 5 + 1, 1.5); // second component: the same entry, not stored twice
    local.add(2 * 3, 2 * 5 + 1, 0.0);     // zero coupling between components is accepted
    // One scalar per pair of nodes has to serve both components, so there is no place for an entry
    // that links the first to the second. A zero may be dropped without loss, but a nonzero one
    // has to be refused rather than lost.
    EXPECT_THROW(local.add(2 * 3, 2 * 5 + 1, 1.0), Dune::NotImplemented);
    // The value stays 1.5 after the two calls above. Had the second component been added to the
    // shared scalar as well, it would read 3.0.
    EXPECT_EQ(local.get(2 * 3 + 1, 2 * 5 + 1), 1.5);
    EXPECT_EQ(local.get(2 * 3, 2 * 5 + 1), 0.0);

    // applied to both components of the point-based layout, and the diagonal per DoF
    Function u("u", s.space), w("w", s.space), d("d", s.space);
    // The mapper returns DoF numbers, and the first component of a node has number 2 * node, so
    // halving gives the row or column of the scalar matrix without a remainder.
    const std::size_t row = s.space.mapToGlobal(element, 2 * 3) / 2, col = s.space.mapToGlobal(element, 2 * 5) / 2;
    u.dof(2 * col) = 2.0;
    u.dof(2 * col + 1) = -4.0;
    matrix(u, w);
    // The single entry 1.5 multiplies each component by itself: 1.5 * 2 = 3 and 1.5 * -4 = -6.
    EXPECT_EQ(w.dof(2 * row), 3.0);
    EXPECT_EQ(w.dof(2 * row + 1), -6.0);
    matrix.extractDiagonal(d);
    EXPECT_EQ(d.dof(2 * row), 0.0);
    auto diagonal = matrix.localMatrix(element, element);
    diagonal.add(2 * 3, 2 * 3, 7.0);
    matrix.extractDiagonal(d);
    EXPECT_EQ(d.dof(2 * row), 7.0);
    EXPECT_EQ(d.dof(2 * row + 1), 7.0);

    // made symmetric, the product runs on the upper half, and sees entries added after a product
    local.add(2 * 5, 2 * 3, 1.5);
    ASSERT_TRUE(matrix.symmetric());
    matrix(u, w);
    EXPECT_EQ(w.dof(2 * row), 3.0);
    // The preceding product has already worked on the upper half, and no call announces the
    // change. The entry is now 1.5 + 1.0 = 2.5, so the next product must give 2.5 * 2 = 5 and 2.5
    // * -4 = -10. Adding to both sides keeps the matrix symmetric.
    local.add(2 * 3, 2 * 5, 1.0);
    local.add(2 * 5, 2 * 3, 1.0);
    matrix(u, w);
    EXPECT_EQ(w.dof(2 * row), 5.0);
    EXPECT_EQ(w.dof(2 * row + 1), -10.0);
  }

  // The same entries, added in symmetric pairs from two elements, to a matrix with full rows (false) and to
  // one that holds only its upper half (true).
  class SymmetricPairs : public ::testing::TestWithParam<bool>
  {
  };

  TEST_P(SymmetricPairs, AddUpAcrossElementsAndServeBothComponents)
  {
    Mesh s(2, 1);
    const bool half = GetParam();
    Matrix matrix("A", s.space, s.space);
    if (half)
      matrix.reserveSymmetric();
    else
      matrix.reserve();
    matrix.clear();
    auto it = s.space.begin();
    const auto left = *it;
    const auto right = *++it;
    // left's points 2 and 5 are right's points 0 and 3: lattice nodes 2 and 2 + 5
    const std::size_t a = 2, b = 7;
    auto l = matrix.localMatrix(left, left);
    // addSymmetric takes point numbers, whereas add and get take local DoF numbers. A pair of
    // different points contributes to both mirrored entries, a point paired with itself
    // contributes once.
    l.addSymmetric(2, 5, 1.0);
    l.addSymmetric(2, 2, 4.0);
    auto r = matrix.localMatrix(right, right);
    r.addSymmetric(0, 3, 0.5);
    r.addSymmetric(3, 0, 0.25); // the same pair, from the other side
    r.addSymmetric(0, 0, 1.0);
    // The two elements share this edge, so their contributions meet in one entry: 1.0 from the
    // left and 0.5 + 0.25 from the right. Reading it from either side and for either component
    // must give the same 1.75.
    EXPECT_EQ(r.get(2 * 0, 2 * 3), 1.75);
    EXPECT_EQ(r.get(2 * 3 + 1, 2 * 0 + 1), 1.75);
    if (half)
    {
      // A matrix that holds one half refuses a one-sided add and a local matrix between two
      // different elements. The matrix with full rows does hand out the latter, but refuses a
      // symmetric add on it, because its row points and column points are not the same set.
      EXPECT_THROW(l.add(2 * 2, 2 * 5, 1.0), Dune::InvalidStateException);
      EXPECT_THROW(matrix.localMatrix(left, right), Dune::NotImplemented);
    }
    else
      EXPECT_THROW(matrix.localMatrix(left, right).addSymmetric(0, 1, 1.0), Dune::InvalidStateException);

    Function u("u", s.space), w("w", s.space), d("d", s.space);
    u.dof(2 * a) = 1.0;
    u.dof(2 * a + 1) = -1.0;
    u.dof(2 * b) = 2.0;
    u.dof(2 * b + 1) = 3.0;
    EXPECT_TRUE(matrix.symmetric());
    // The entries are 5 on the diagonal at a and 1.75 between a and b. Node a yields 1 * 8.5 - 1 *
    // 0.25 = 8.25 and node b yields 2 * 1.75 - 3 * 1.75 = -1.75. All these numbers are exact in
    // binary, so equality is a fair test.
    EXPECT_EQ(matrix.applyDot(u, w), 8.25 - 1.75);
    for (std::size_t i = 0; i < w.size(); ++i)
    {
      const double expected = i == 2 * a       ? 8.5
                              : i == 2 * a + 1 ? 0.25
                              : i == 2 * b     ? 1.75
                              : i == 2 * b + 1 ? -1.75
                                               : 0.0;
      EXPECT_EQ(w.dof(i), expected) << i;
    }
    matrix.extractDiagonal(d);
    EXPECT_EQ(d.dof(2 * a), 5.0);
    EXPECT_EQ(d.dof(2 * b + 1), 0.0);
  }

  INSTANTIATE_TEST_SUITE_P(SparseRowMatrix, SymmetricPairs, ::testing::Bool(),
                           [](const ::testing::TestParamInfo<bool>& info)
                           { return std::string(info.param ? "UpperHalf" : "FullRows"); });

  // The processor's fastest product (chosen at run time) against the plain scalar loop that defines it.
  TEST(SparseRowMatrix, ProductGivesTheBitsOfTheScalarReference)
  {
    // This gives 19 * 15 = 285 nodes, an odd number, so a loop that handles rows in pairs or fours
    // cannot finish without a remainder.
    Mesh s(9, 7);
    const Operator op(TestModel{0.3, 0.7});
    Matrix matrix("A", s.space, s.space);
    Function u("u", s.space), w("w", s.space), reference("reference", s.space);
    op.jacobian(u, matrix);
    std::mt19937 rng(17);
    // The exponent is cut to an integer and scales each value by a power of two between 2^-20 and
    // 2^20. Sums of such unequal terms round differently when their order changes, so a product
    // that adds in another order would be noticed.
    std::uniform_real_distribution<double> mantissa(-1, 1), exponent(-20, 20);
    for (auto it = u.dbegin(); it != u.dend(); ++it)
      *it = std::ldexp(mantissa(rng), int(exponent(rng)));
    const double dot = matrix.applyDot(u, w);
    EXPECT_EQ(Dune::Fem::Impl::upperProductScalar<2>(matrix.upperStencil(), matrix.upperValues().data(),
                                                     u.leakPointer(), reference.leakPointer()),
              dot);
    for (std::size_t i = 0; i < u.size(); ++i)
      ASSERT_EQ(w.dof(i), reference.dof(i)) << i;

    // the next CG direction p = beta p - r formed in the product's pass, against the reference and
    // against forming it first
    Function r("r", s.space), p(u), q(u), first(u);
    for (auto it = r.dbegin(); it != r.dend(); ++it)
      *it = std::ldexp(mantissa(rng), int(exponent(rng)));
    const double beta = 0.37;
    const double fused = matrix.directionApplyDot(beta, p, r, w);
    EXPECT_EQ(Dune::Fem::Impl::upperProductScalar<2>(matrix.upperStencil(), matrix.upperValues().data(),
                                                     q.leakPointer(), reference.leakPointer(), q.leakPointer(), beta,
                                                     r.leakPointer()),
              fused);
    for (std::size_t i = 0; i < u.size(); ++i)
      first.dof(i) = beta * first.dof(i) - r.dof(i);
    Function separate("separate", s.space);
    EXPECT_EQ(matrix.applyDot(first, separate), fused);
    for (std::size_t i = 0; i < u.size(); ++i)
    {
      ASSERT_EQ(p.dof(i), q.dof(i)) << i;
      ASSERT_EQ(p.dof(i), first.dof(i)) << i;
      ASSERT_EQ(w.dof(i), reference.dof(i)) << i;
      ASSERT_EQ(w.dof(i), separate.dof(i)) << i;
    }
  }

  TEST(SparseRowMatrix, SymmetricMatricesShareOneStencil)
  {
    Mesh s(4, 3);
    const Operator first(TestModel{0.3, 0.7}), second(TestModel{-0.2, 0.1});
    Function u("u", s.space), shared("shared", s.space), alone("alone", s.space);
    Matrix a("a", s.space, s.space), b("b", s.space, s.space), own("own", s.space, s.space);
    first.jacobian(u, a);
    // The stencil is borrowed after the assembly of a has built it. What is shared is the pattern
    // and not the values: b is then filled from the second model and has to match a matrix that
    // built a stencil of its own.
    b.reserveSymmetric(a);
    second.jacobian(u, b);
    second.jacobian(u, own);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> dist(-1, 1);
    for (auto it = u.dbegin(); it != u.dend(); ++it)
      *it = dist(rng);
    EXPECT_EQ(b.applyDot(u, shared), own.applyDot(u, alone));
    for (std::size_t i = 0; i < u.size(); ++i)
      EXPECT_EQ(shared.dof(i), alone.dof(i)) << i;

    // only a symmetric matrix on the same spaces lends its stencil
    Matrix full("full", s.space, s.space), taker("taker", s.space, s.space);
    full.reserve();
    EXPECT_THROW(taker.reserveSymmetric(full), Dune::InvalidStateException);
    // This mesh has the same shape as the first but is a separate space object. Equal dimensions
    // are not enough to borrow a stencil.
    Mesh other(4, 3);
    Matrix elsewhere("elsewhere", other.space, other.space);
    EXPECT_THROW(elsewhere.reserveSymmetric(a), Dune::InvalidStateException);
  }

  TEST(AssembleRHS, LoadOfAConstantIsTheMassMatrixTimesIt)
  {
    Mesh s(3, 3, {-1, 0}, {1, 0.5});
    Function rhs("rhs", s.space), c("c", s.space), mc("mc", s.space);
    const Vec value{0.7, -1.3};
    // Each load is the integral of the constant times one basis function. The constant is itself
    // the sum of all basis functions times its value, which makes the load vector equal to the
    // mass matrix applied to the interpolated constant.
    assembleRHS(analytic([&](const Vec&) { return value; }), rhs);
    Dune::Fem::LagrangeInterpolation<Function>::interpolateFunction(analytic([&](const Vec&) { return value; }), c);
    // A coefficient of zero switches the gradient term off and leaves the mass matrix.
    const Operator mass(TestModel{0.0, 0.0});
    Matrix matrix("M", s.space, s.space);
    mass.jacobian(c, matrix);
    matrix(c, mc);
    for (std::size_t i = 0; i < rhs.size(); ++i)
      EXPECT_NEAR(rhs.dof(i), mc.dof(i), 1e-15);
    // the loads add up to value times the area (1) per component
    double sum[2] = {0, 0};
    // The basis functions add up to one everywhere, so the sum of the loads is the integral of the
    // constant. The domain measures 2 x 0.5, hence an area of 1.
    for (std::size_t i = 0; i < rhs.size(); ++i)
      sum[i % 2] += rhs.dof(i);
    EXPECT_NEAR(sum[0], value[0], 1e-14);
    EXPECT_NEAR(sum[1], value[1], 1e-14);
  }

  // The shift of each lattice node of a constant field v: factor v times the integral of its basis
  // function, h^2/36 per element at a vertex, h^2/9 per element at an edge midpoint, 4h^2/9 at a centre.
  struct EquilibrationCase
  {
    const char* name;
    Vec v;
    double factor;
    // False means that the field is too short at every point to count, so that no shift is
    // expected. A zero factor is still listed as shifted, since its shift comes out as zero.
    bool shifted;
  };

  class Equilibration : public ::testing::TestWithParam<EquilibrationCase>
  {
  protected:
    // The fixture calls this after a failed assertion too, so the factor of one case cannot leak
    // into the next.
    void TearDown() override { Dune::Parameter::clear(); }
  };

  TEST_P(Equilibration, ShiftsEachNodeByItsLoad)
  {
    const EquilibrationCase& c = GetParam();
    Dune::Parameter::clear();
    // std::to_string writes six decimals. The factors in the table survive that exactly, but one
    // with more digits would reach the code rounded while the expected value uses it in full.
    Dune::Parameter::append("windbuild.equilbration.factor", std::to_string(c.factor));
    const int n = 2;
    const double h = 1.0 / n;
    Mesh s(n, n);
    Function u("u", s.space);
    Dune::Fem::LagrangeInterpolation<Function>::interpolateFunction(analytic([&](const Vec&) { return c.v; }), u);
    equilbrateSolution(u);

    const std::size_t nodes = 2 * n + 1;
    for (std::size_t J = 0; J < nodes; ++J)
      for (std::size_t I = 0; I < nodes; ++I)
      {
        // share of each touching element by node kind along each axis: ends 1/6, middle 2/3
        auto along = [&](std::size_t K)
        {
          if (K % 2 == 1)
            return 2.0 / 3;
          return (K == 0 || K == nodes - 1) ? 1.0 / 6 : 2.0 / 6; // a vertex inside touches two elements
        };
        // For n = 2 the cell width is 0.5. The node in the middle of the grid has 1/3 along each
        // axis, so its load is 1/9 * 1/4 = 1/36, and the first component of ConstantField moves
        // there from 2 to 2 + 2/36.
        const double load = c.shifted ? c.factor * along(I) * along(J) * h * h : 0.0;
        const std::size_t node = I + J * nodes;
        for (int k = 0; k < 2; ++k)
          EXPECT_NEAR(u.dof(2 * node + k), c.v[k] + load * c.v[k], 1e-15) << I << " " << J;
      }
  }

  // The two threshold cases have lengths of about 0.992e-4 and 1.008e-4. No single component
  // reaches 1e-4 in either of them and the sum of the components exceeds it in both, so they tell
  // the Euclidean length apart from a maximum or a sum.
  INSTANTIATE_TEST_SUITE_P(Smoothing, Equilibration,
                           ::testing::Values(EquilibrationCase{"ConstantField", {2, -1}, 1.0, true},
                                             EquilibrationCase{"NegativeFactor", {0.5, 3}, -2.5, true},
                                             EquilibrationCase{"FactorZero", {2, -1}, 0.0, true},
                                             EquilibrationCase{"ZeroField", {0, 0}, 1.0, false},
                                             // lengths below and above the threshold 1e-4
                                             EquilibrationCase{"BelowThreshold", {6e-5, 7.9e-5}, 1.0, false},
                                             EquilibrationCase{"AboveThreshold", {6e-5, 8.1e-5}, 1.0, true}),
                           [](const ::testing::TestParamInfo<EquilibrationCase>& info)
                           { return std::string(info.param.name); });

  TEST(Equilibration, MeanTakesOnlyNonNegligiblePoints)
  {
    // (1, 0) at every node of the left element, 0 at the other nodes of the right one: the right element
    // sees (l0(xi), 0) with l0(t) = (1 - t)(1 - 2t), which vanishes on its middle column of points.
    Dune::Parameter::clear();
    Dune::Parameter::append("windbuild.equilbration.factor", "1");
    Mesh s(2, 1, {0, 0}, {2, 1});
    Function u("u", s.space);
    const std::size_t nodes = 5;
    for (std::size_t J = 0; J < 3; ++J)
      for (std::size_t I = 0; I < 3; ++I)
        u.dof(2 * (I + J * nodes)) = 1.0;
    const Function before(u);
    equilbrateSolution(u);

    auto l0 = [](double t) { return (1 - t) * (1 - 2 * t); };
    // These are the three-point Gauss abscissae on [0, 1]; the middle one is 0.5, where l0 is
    // zero. l0 is about 0.687 at g1 and -0.087 at g3, so the negative value counts as well,
    // because its length is above the threshold.
    const double g1 = 0.11270166537925831, g3 = 0.8872983346207417;
    // The two values of l0 add up to 0.6, so the mean is (9 + 1.8) / 15 = 0.72. Counting the three
    // negligible points in the divisor would give 0.6 instead. The points enter with equal weight.
    const double mean = (9 + 3 * l0(g1) + 3 * l0(g3)) / 15; // 9 + 6 counted points, 3 negligible
    auto along = [](std::size_t K, std::size_t n)
    {
      if (K % 2 == 1)
        return 2.0 / 3;
      return (K == 0 || K == n - 1) ? 1.0 / 6 : 2.0 / 6;
    };
    for (std::size_t J = 0; J < 3; ++J)
      for (std::size_t I = 0; I < nodes; ++I)
      {
        const std::size_t node = I + J * nodes;
        // One mean serves the whole grid, so nodes where the field was zero move too. The outer
        // corner at I = 4, J = 0 goes from 0 to 0.72 / 36 = 0.02.
        EXPECT_NEAR(u.dof(2 * node), before.dof(2 * node) + mean * along(I, nodes) * along(J, 3), 1e-15);
        EXPECT_EQ(u.dof(2 * node + 1), 0.0);
      }
    Dune::Parameter::clear();
  }

  TEST(Equilibration, MissingFactorLeavesTheFieldUnchanged)
  {
    Dune::Parameter::clear();
    Mesh s(1, 1);
    Function u("u", s.space);
    Dune::Fem::LagrangeInterpolation<Function>::interpolateFunction(analytic([](const Vec& x) { return x; }), u);
    const Function before(u);
    // The factor must have been read before the first DoF is changed. A caller that catches the
    // exception then still holds the field it passed in, which the exact comparison below
    // confirms.
    EXPECT_THROW(equilbrateSolution(u), Dune::ParameterNotFound);
    for (std::size_t i = 0; i < u.size(); ++i)
      EXPECT_EQ(u.dof(i), before.dof(i));
  }

  struct VortexCase
  {
    const char* name;
    double magnitude;
    int density;
    Vec at;
    Vec value;
  };

  class Vortex : public ::testing::TestWithParam<VortexCase>
  {
  };

  TEST_P(Vortex, ValueAtPoint)
  {
    const VortexCase& c = GetParam();
    const Problem::VortexFunction<FunctionSpace> f(c.magnitude, c.density);
    Vec v;
    f.evaluate(c.at, v);
    EXPECT_NEAR(v[0], c.value[0], 1e-15);
    EXPECT_NEAR(v[1], c.value[1], 1e-15);
    // period 1 / density in both coordinates
    if (c.density != 0)
    {
      // A density of zero has no finite period, and dividing by it would feed an infinite
      // coordinate into the sine. A negative density steps backwards by one period, which leaves
      // the values equal as well.
      Vec shifted;
      f.evaluate(Vec{c.at[0] + 1.0 / c.density, c.at[1]}, shifted);
      EXPECT_NEAR(shifted[0], v[0], 1e-14);
      f.evaluate(Vec{c.at[0], c.at[1] + 1.0 / c.density}, shifted);
      EXPECT_NEAR(shifted[1], v[1], 1e-14);
    }
  }

  // At density 3 the coordinate 1/12 corresponds to an angle of 2 pi * 3 / 12 = pi / 2. Along x
  // the first component is therefore -2 * sin(pi / 2) * cos(0) = -2, and at the cell centre each
  // product contains cos(pi / 2) and vanishes. Reversing the sign of the density reverses the sine
  // and with it the result.
  INSTANTIATE_TEST_SUITE_P(Smoothing, Vortex,
                           ::testing::Values(VortexCase{"Origin", 2, 3, {0, 0}, {0, 0}},
                                             VortexCase{"SideMidpointAlongX", 2, 3, {1.0 / 12, 0}, {-2, 0}},
                                             VortexCase{"SideMidpointAlongY", 2, 3, {0, 1.0 / 12}, {0, 2}},
                                             VortexCase{"CellCentre", 2, 3, {1.0 / 12, 1.0 / 12}, {0, 0}},
                                             VortexCase{"NegativeDensityNegates", 2, -3, {1.0 / 12, 0}, {2, 0}},
                                             VortexCase{"DensityZero", 2, 0, {0.3, 0.2}, {0, 0}},
                                             VortexCase{"MagnitudeZero", 0, 3, {0.3, 0.2}, {0, 0}}),
                           [](const ::testing::TestParamInfo<VortexCase>& info)
                           { return std::string(info.param.name); });

  TEST(Vortex, ReadsMagnitudeBeforeDensity)
  {
    Dune::Parameter::clear();
    try
    {
      Problem::VortexFunction<FunctionSpace> f;
      FAIL();
    }
    catch (const Dune::ParameterNotFound& e)
    {
      // With neither key present, the name in the exception shows which one is read first.
      EXPECT_NE(std::string(e.what()).find("windbuild.vortex.magnitude"), std::string::npos);
    }
    Dune::Parameter::append("windbuild.vortex.magnitude", "1.5");
    // The magnitude may be fractional but the density is an integer. 2.5 has to be rejected, not
    // cut to 2.
    Dune::Parameter::append("windbuild.vortex.density", "2.5");
    EXPECT_THROW(Problem::VortexFunction<FunctionSpace>(), Dune::ParameterInvalid);
    Dune::Parameter::clear();
  }

  TEST(HeatModel, CoefficientFallsWithTheSampleCount)
  {
    // in a child: the wind data reader lives once per process
    OrvoTest::TempDir dir;
    OrvoTest::writeFile(dir / "wind.dat", "0.5 0.5 1 0\n0.52 0.5 1 0\n\n0.5 0.48 1 0\n");
    // A failed expectation inside the child would not reach the parent, so both comparisons are
    // folded into the exit status. Near the samples the result is 0.01 * -0.4 * 0.5 / (3 + 1) =
    // -0.0005, and out of their reach the divisor is 1, which gives -0.002. The empty line in the
    // data does not count as a sample.
    EXPECT_EXIT(
        {
          Dune::Parameter::clear();
          Dune::Parameter::append("windbuild.inputfile", dir / "wind.dat");
          Dune::Parameter::append("windbuild.radius", "0.1");
          Dune::Parameter::append("windbuild.eps", "0.5");
          Grid grid(Vec{0, 0}, Vec{1, 1}, {1, 1});
          Dune::Fem::GridTimeProvider<Grid> tp(grid);
          tp.init(0.01);
          const Problem::HeatModel<FunctionSpace> model(tp, -0.4);
          const double near = model.coefficient(Vec{0.5, 0.5}); // 3 samples within reach
          const double far = model.coefficient(Vec{0.9, 0.9});  // none
          std::exit(near == 0.01 * -0.4 * 0.5 / 4 && far == 0.01 * -0.4 * 0.5 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
  }

} // namespace
