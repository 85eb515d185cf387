// Quadratures, bases, discrete functions, projection, interpolation and norm.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/function/common/function.hh>
#include <dune/fem/function/common/gridfunctionadapter.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/misc/l2norm.hh>
#include <dune/fem/operator/lagrangeinterpolation.hh>
#include <dune/fem/operator/projection/l2projection.hh>
#include <dune/fem/quadrature/cachingquadrature.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/discontinuousgalerkin.hh>
#include <dune/fem/space/lagrange.hh>
#include <dune/grid/spgrid.hh>

namespace
{
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Grid::GlobalCoordinate Point;
  typedef Dune::Fem::LevelGridPart<Grid> GridPart;
  typedef Dune::Fem::FunctionSpace<double, double, 2, 1> ScalarFS;
  typedef Dune::Fem::FunctionSpace<double, double, 2, 2> VectorFS;
  typedef Dune::Fem::DiscontinuousGalerkinSpace<ScalarFS, GridPart, 1> DGSpace;
  typedef Dune::Fem::DiscontinuousGalerkinSpace<VectorFS, GridPart, 1> DGVectorSpace;
  typedef Dune::Fem::LagrangeDiscreteFunctionSpace<VectorFS, GridPart, 2> Q2Space;
  typedef Dune::Fem::AdaptiveDiscreteFunction<DGSpace> DGFunction;
  typedef Dune::Fem::AdaptiveDiscreteFunction<DGVectorSpace> DGVectorFunction;
  typedef Dune::Fem::AdaptiveDiscreteFunction<Q2Space> Q2Function;
  typedef Dune::Fem::CachingQuadrature<GridPart, 0> VolumeQuad;
  typedef Dune::Fem::CachingQuadrature<GridPart, 1> FaceQuad;

  // f(x, y) = sum of given monomials, scalar or with a second component
  template <class FS>
  struct Polynomial : Dune::Fem::Function<FS, Polynomial<FS>>
  {
    typedef typename FS::DomainType DomainType;
    typedef typename FS::RangeType RangeType;
    std::function<void(const DomainType&, RangeType&)> f;
    // Mutable because evaluate() is const.
    mutable int calls = 0;
    explicit Polynomial(std::function<void(const DomainType&, RangeType&)> g) : f(g) {}
    void evaluate(const DomainType& x, RangeType& value) const
    {
      ++calls;
      f(x, value);
    }
  };

  TEST(Quadrature, OrderSelectsPointsAndRulesIntegrateTheirDegreeExactly)
  {
    struct
    {
      // An m-point Gauss rule is exact up to degree 2m - 1, so m is the smallest count with 2m - 1
      // >= order and at least 1: order 4 needs 3 points, order 9 needs 5.
      int order, m;
    } orders[] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 2}, {4, 3}, {5, 3}, {6, 4}, {9, 5}};
    for (const auto& c : orders)
      EXPECT_EQ(Dune::Fem::gaussPointsForOrder(c.order), c.m) << "order " << c.order;

    for (int m = 1; m <= 5; ++m)
    {
      const Dune::Fem::CubeRule& rule = Dune::Fem::cubeRule(m);
      ASSERT_EQ(rule.nop, m * m);
      // With m = 1 there is a single point, and 1 % 1 falls back to index 0. For larger m, point 1
      // must hold the second node of the 1D rule in x. The tolerance of 0 asks for equality.
      EXPECT_NEAR(rule.points[1 % rule.nop][0], Dune::Fem::gaussRule1D(m).points[m > 1 ? 1 : 0], 0.0); // x fastest
      // Exactness holds for each variable on its own, hence the two independent loops. The
      // integral of x^a y^b over the unit square is 1 / ((a + 1)(b + 1)), for example 1/6 for x
      // y^2.
      for (int a = 0; a <= 2 * m - 1; ++a)
        for (int b = 0; b <= 2 * m - 1; ++b)
        {
          double sum = 0;
          for (int q = 0; q < rule.nop; ++q)
            sum += rule.weights[q] * std::pow(rule.points[q][0], a) * std::pow(rule.points[q][1], b);
          EXPECT_NEAR(sum, 1.0 / ((a + 1) * (b + 1)), 1e-15) << "m " << m << " x^" << a << " y^" << b;
        }
      // one degree more is not exact
      double sum = 0;
      // For m = 1 the midpoint gives 0.25 where x^2 integrates to 1/3. The gap shrinks quickly and
      // is about 1.4e-6 for m = 5, just above the threshold, so this bound would not hold for a
      // sixth rule.
      for (int q = 0; q < rule.nop; ++q)
        sum += rule.weights[q] * std::pow(rule.points[q][0], 2 * m);
      EXPECT_GT(std::abs(sum - 1.0 / (2 * m + 1)), 1e-6);
    }
  }

  // Compares without tolerance, so a node or weight that is off in its last bit fails. On the unit
  // interval the orthonormal linear function is sqrt(12) (x - 1/2), which is -1 and 1 at the two
  // Gauss points (1 -+ 1/sqrt(3)) / 2.
  TEST(Quadrature, LiteralGaussPointsGiveExactBasisValues)
  {
    EXPECT_EQ(Dune::Fem::gaussRule1D(2).points[0], 0.2113248654051871);
    EXPECT_EQ(Dune::Fem::gaussRule1D(3).points[0], 0.11270166537925831);
    // The middle weight 8/9 of the rule on [-1, 1] is halved for the unit interval.
    EXPECT_EQ(Dune::Fem::gaussRule1D(3).weights[1], 8.0 / 18.0);
    typedef Dune::Fem::OrthonormalShapeFunctionSetP1 P1;
    const Dune::Fem::GaussRule1D& g = Dune::Fem::gaussRule1D(2);
    EXPECT_EQ(P1::evaluate(1, Point{g.points[0], 0.5}), -1.0);
    EXPECT_EQ(P1::evaluate(1, Point{g.points[1], 0.5}), 1.0);
    EXPECT_EQ(P1::evaluate(2, Point{0.5, g.points[1]}), 1.0);
  }

  // Point l must be the same place whether it is mapped through the inside element, the outside
  // element or the face itself. Sums that combine values from both sides of a face depend on this.
  TEST(Quadrature, FacePointsCoincideFromBothSides)
  {
    Grid grid(Point{0.0, 0.0}, Point{2.0, 1.0}, {3, 2});
    GridPart gridPart(grid);
    for (const auto& element : elements(gridPart))
      for (const auto& intersection : intersections(gridPart, element))
      {
        // A face without a neighbour has no outside element to map from.
        if (!intersection.neighbor())
          continue;
        // These orders select 1, 2 and 3 points per face.
        for (int order : {1, 3, 5})
        {
          FaceQuad inside(gridPart, intersection, order, FaceQuad::INSIDE);
          FaceQuad outside(gridPart, intersection, order, FaceQuad::OUTSIDE);
          // Stops here on a mismatch, since the loop uses the inside count to index the outside
          // points.
          ASSERT_EQ(inside.nop(), outside.nop());
          double weights = 0;
          for (std::size_t l = 0; l < inside.nop(); ++l)
          {
            const Point a = element.geometry().global(inside.point(l));
            const Point b = intersection.outside().geometry().global(outside.point(l));
            const Point c = intersection.geometry().global(inside.localPoint(l));
            EXPECT_NEAR((a - b).two_norm(), 0.0, 1e-15);
            EXPECT_NEAR((a - c).two_norm(), 0.0, 1e-15);
            weights += inside.weight(l);
          }
          // The weights add up to 1 on faces of length 2/3 and 1/2 alike, so they belong to the
          // reference face and the caller has to multiply by the face length.
          EXPECT_NEAR(weights, 1.0, 1e-15);
        }
      }
  }

  TEST(Basis, DGShapeFunctionsAreOrthonormalWithConstantGradients)
  {
    typedef Dune::Fem::OrthonormalShapeFunctionSetP1 P1;
    // Two points per axis integrate degree 3, enough for the product of two linear functions,
    // which has degree 2.
    const Dune::Fem::CubeRule& rule = Dune::Fem::cubeRule(2);
    for (int i = 0; i < 3; ++i)
    {
      for (int j = 0; j < 3; ++j)
      {
        double sum = 0;
        for (int q = 0; q < rule.nop; ++q)
          sum += rule.weights[q] * P1::evaluate(i, rule.points[q]) * P1::evaluate(j, rule.points[q]);
        EXPECT_NEAR(sum, i == j ? 1.0 : 0.0, 1e-15) << i << " " << j;
      }
      // gradient equals the difference quotient of a linear function
      const Point x{0.3, 0.7};
      for (int d = 0; d < 2; ++d)
      {
        Point y = x;
        // For a linear function the quotient is exact with a step of any size, so a large one is
        // used to keep rounding small.
        y[d] += 0.25;
        EXPECT_NEAR(P1::jacobian(i, x)[d], (P1::evaluate(i, y) - P1::evaluate(i, x)) / 0.25, 1e-12);
      }
    }
  }

  TEST(Basis, LagrangePointsAreOrderedXFastestAndNodal)
  {
    typedef Dune::Fem::LagrangeShapeFunctionSetQ2 Q2;
    // Point k has the coordinates (k % 3) / 2 and (k / 3) / 2, so k = 5 is (1, 0.5). The loop
    // below checks that function k is 1 at its own point and 0 at the other eight.
    const double expected[9][2] = {{0, 0}, {0.5, 0}, {1, 0}, {0, 0.5}, {0.5, 0.5}, {1, 0.5}, {0, 1}, {0.5, 1}, {1, 1}};
    const Dune::Fem::LagrangePointSetQ2 points;
    ASSERT_EQ(points.nop(), 9u);
    for (int k = 0; k < 9; ++k)
    {
      EXPECT_EQ(points.point(k)[0], expected[k][0]);
      EXPECT_EQ(points.point(k)[1], expected[k][1]);
      for (int l = 0; l < 9; ++l)
        EXPECT_NEAR(Q2::evaluate(k, points.point(l)), k == l ? 1.0 : 0.0, 1e-15);
    }
    // partition of unity with zero gradient sum, and gradients against central differences
    const Point x{0.3, 0.8};
    double sum = 0;
    Point gradSum(0);
    for (int k = 0; k < 9; ++k)
    {
      sum += Q2::evaluate(k, x);
      gradSum += Q2::jacobian(k, x);
      for (int d = 0; d < 2; ++d)
      {
        Point a = x, b = x;
        // The functions are quadratic in each variable, for which a central difference has no
        // truncation error. What remains is rounding divided by 2e-5, well below the tolerance.
        a[d] += 1e-5;
        b[d] -= 1e-5;
        EXPECT_NEAR(Q2::jacobian(k, x)[d], (Q2::evaluate(k, a) - Q2::evaluate(k, b)) / 2e-5, 1e-8);
      }
    }
    EXPECT_NEAR(sum, 1.0, 1e-15);
    EXPECT_NEAR(gradSum.two_norm(), 0.0, 1e-14);
  }

  // Fixes the numbering that code addressing raw coefficient arrays relies on. The DG space stores
  // one block per element, the Lagrange space one pair of components per lattice node.
  TEST(Space, DoFLayoutOfDGAndLagrange)
  {
    // The value 3 sets both bits, so both axes are periodic.
    Grid grid(Point{0.0, 0.0}, Point{1.0, 1.0}, {3, 2}, std::bitset<2>(3));
    GridPart gridPart(grid);
    DGSpace dg(gridPart);
    DGVectorSpace dg2(gridPart);
    Q2Space q2(gridPart);
    // Six elements with 3 basis functions each give 18, and two components double that.
    EXPECT_EQ(dg.size(), 18u);
    EXPECT_EQ(dg2.size(), 36u);
    // periodic axes keep both end nodes: (2*3+1) x (2*2+1) lattice, 2 components
    EXPECT_EQ(q2.size(), 2u * 7u * 5u);

    // Counts for each global DoF how many elements refer to it.
    std::vector<int> sharedBy(q2.size(), 0);
    for (const auto& element : elements(gridPart))
    {
      const int e = gridPart.indexSet().index(element);
      EXPECT_EQ(dg2.mapToGlobal(element, 0), 6u * e);
      EXPECT_EQ(dg2.mapToGlobal(element, 5), 6u * e + 5);
      std::array<std::size_t, 18> rows;
      q2.globalIndices(element, rows);
      for (int l = 0; l < 18; ++l)
      {
        // Local DoFs run through the components first and the nodes second, so l = 11 is component
        // 1 of node 5.
        const int k = l / 2, c = l % 2;
        // A row of the lattice has 7 nodes, and neighbouring elements start two nodes apart. In
        // element (1, 0), node 5 lies at column 4 of row 1, which is 4 + 7 = 11, so its DoFs are
        // 22 and 23.
        const std::size_t node = (2 * element.i() + k % 3) + (2 * element.j() + k / 3) * 7;
        EXPECT_EQ(rows[l], 2 * node + c);
        EXPECT_EQ(q2.mapToGlobal(element, l), rows[l]);
        ++sharedBy[rows[l]];
      }
    }
    // corner nodes of the domain belong to one element, interior vertices to four
    EXPECT_EQ(sharedBy[0], 1);
    // Node (2, 2) is a vertex inside the domain. Node (1, 2) below is the middle of an edge and
    // belongs to the two elements on either side of it.
    EXPECT_EQ(sharedBy[2 * (2 + 2 * 7)], 4);
    EXPECT_EQ(sharedBy[2 * (1 + 2 * 7)], 2);

    // lattice nodes beyond the int range: the last cell of a row of 2^30 cells
    Grid row(Point{0.0, 0.0}, Point{1.0, 1.0}, {1 << 30, 1});
    GridPart rowPart(row);
    Q2Space rowSpace(rowPart);
    // The element is made directly from its indices, as stepping an iterator through 2^30 cells
    // would take far too long.
    const Grid::Element last(&row.levelData(0), (1 << 30) - 1, 0);
    const std::size_t nodesX = (std::size_t(1) << 31) + 1;
    // Local node 8 is the upper right one: column 2 (2^30 - 1) + 2 = 2^31 in row 2. The shift is
    // done in std::size_t because 2^31 does not fit a 32-bit int.
    EXPECT_EQ(rowSpace.node(last, 8), (std::size_t(1) << 31) + 2 * nodesX);
    std::array<std::size_t, 18> rows;
    rowSpace.globalIndices(last, rows);
    // Local DoF 5 is component 1 of node 2, the lower right node at column 2^31 of row 0.
    EXPECT_EQ(rows[5], 2 * (std::size_t(1) << 31) + 1);
  }

  TEST(DiscreteFunction, VectorOperationsExternalMemoryAndCopies)
  {
    Grid grid(Point{0.0, 0.0}, Point{1.0, 1.0}, {2, 1});
    GridPart gridPart(grid);
    DGSpace space(gridPart);
    std::vector<double> raw(space.size(), 1.0);
    // The function works on the vector's memory, so raw must outlive u and must not be resized
    // meanwhile. Its size is the 2 elements times 3 DoFs.
    DGFunction u("u", space, raw.data());
    EXPECT_EQ(u.leakPointer(), raw.data());
    EXPECT_EQ(u.dof(3), 1.0); // external contents are kept
    DGFunction v("v", space);
    for (std::size_t i = 0; i < v.size(); ++i)
      v.dof(i) = double(i);
    u.axpy(2.0, v); // 1 + 2i
    EXPECT_EQ(raw[5], 11.0);
    u *= 0.5; // 0.5 + i
    u += v;   // 0.5 + 2i
    EXPECT_EQ(raw[2], 4.5);
    // Over i = 0 to 5 the product (0.5 + 2i) i sums to 0.5 times 15 plus 2 times 55, that is
    // 117.5.
    EXPECT_DOUBLE_EQ(u.scalarProductDofs(v), 0.5 * 15 + 2 * 55);

    // A copy gets memory of its own, even from a function on external memory, so clearing u below
    // must not change it.
    const DGFunction copy(u);
    EXPECT_EQ(copy.name(), "copy of u");
    EXPECT_NE(copy.leakPointer(), raw.data());
    EXPECT_EQ(copy.dof(2), 4.5);
    u.clear();
    EXPECT_EQ(raw[2], 0.0);
    EXPECT_EQ(copy.dof(2), 4.5);

    // local functions address the element's block
    auto lf = u.localFunction(*std::next(gridPart.begin<0>()));
    lf[1] = 7.0;
    EXPECT_EQ(raw[4], 7.0);
  }

  // The first component lies in the space and must come back exactly, slope included. The second
  // is quadratic and cannot, but its element means must be right.
  TEST(Projection, DGReproducesLinearFunctionsAndElementMeans)
  {
    Grid grid(Point{-1.0, 0.0}, Point{1.0, 3.0}, {4, 3});
    // Refinement turns the 4 by 3 cells into 8 by 6, each 0.25 wide and 0.5 high.
    grid.globalRefine(1);
    GridPart gridPart(grid);
    DGVectorSpace space(gridPart);
    DGVectorFunction u("u", space);
    u.clear();
    // first component linear, second quadratic
    Polynomial<VectorFS> f(
        [](const Point& x, VectorFS::RangeType& v)
        {
          v[0] = 1.0 + 2.0 * x[0] - 3.0 * x[1];
          v[1] = x[0] * x[0];
        });
    Dune::Fem::L2Projection<Polynomial<VectorFS>, DGVectorFunction> projection;
    projection(f, u);
    // the same projection through the element-wise view of f
    DGVectorFunction viaAdapter("viaAdapter", space);
    Dune::Fem::GridFunctionAdapter<Polynomial<VectorFS>, GridPart> adapter("f", f, gridPart, 2);
    projection(adapter, viaAdapter);
    for (std::size_t i = 0; i < u.size(); ++i)
      ASSERT_NEAR(viaAdapter.dof(i), u.dof(i), 1e-14);
    Dune::Fem::LocalMassMatrix<DGVectorSpace> mass(space);
    for (const auto& element : elements(gridPart))
    {
      const auto geometry = element.geometry();
      const auto lf = u.localFunction(element);
      for (const Point& x : {Point{0.1, 0.9}, Point{0.5, 0.5}, Point{1.0, 0.0}})
      {
        VectorFS::RangeType value, exact;
        lf.evaluate(x, value);
        f.f(geometry.global(x), exact);
        EXPECT_NEAR(value[0], exact[0], 1e-12);
        VectorFS::JacobianRangeType jac;
        lf.jacobian(x, jac);
        // The derivatives are taken with respect to global coordinates, so they are the slopes 2
        // and -3 of f and do not depend on the cell size.
        EXPECT_NEAR(jac[0][0], 2.0, 1e-12);
        EXPECT_NEAR(jac[0][1], -3.0, 1e-12);
      }
      // coefficient 0 of the second component (local DoF 1) is the element mean of x^2
      const double a = geometry.corner(0)[0], b = geometry.corner(1)[0];
      EXPECT_NEAR(lf[1], (b * b * b - a * a * a) / (3.0 * (b - a)), 1e-13);
    }

    // the inverse mass matrix is 1/|E|
    auto lf = u.localFunction(*gridPart.begin<0>());
    const double before = lf[2];
    // Works in place on the local coefficients. The cell area is 0.125, so the entry grows by a
    // factor of 8.
    mass.applyInverse(lf.entity(), lf);
    EXPECT_NEAR(lf[2], before / (0.25 * 0.5), 1e-12);
  }

  TEST(Interpolation, EachNodeOnceAndQ2PolynomialsExactly)
  {
    // The value 1 makes just the x axis periodic. The function below differs between x = 0 and x =
    // 2, which can be reproduced because both end nodes are kept.
    Grid grid(Point{0.0, 0.0}, Point{2.0, 1.0}, {3, 2}, std::bitset<2>(1));
    grid.globalRefine(1);
    GridPart gridPart(grid);
    Q2Space space(gridPart);
    Q2Function u("u", space);
    Polynomial<VectorFS> f(
        [](const Point& x, VectorFS::RangeType& v)
        {
          v[0] = x[0] * x[0] * x[1] * x[1] - x[1];
          v[1] = 3.0 + x[0] * x[1];
        });
    Dune::Fem::GridFunctionAdapter<Polynomial<VectorFS>, GridPart> adapter("f", f, gridPart, 3);
    Dune::Fem::LagrangeInterpolation<Q2Function>::interpolateFunction(adapter, u);
    // A node shared by several elements is evaluated once. With 6 by 4 cells after refinement that
    // makes 13 times 9 = 117 calls, where visiting nine nodes in each element would take 216.
    EXPECT_EQ(f.calls, int(space.numNodes()));

    for (const auto& element : elements(gridPart))
    {
      const auto lf = u.localFunction(element);
      for (const Point& x : {Point{0.2, 0.9}, Point{0.75, 0.25}})
      {
        VectorFS::RangeType value, exact;
        lf.evaluate(x, value);
        // Calls the lambda directly. The count was checked before this loop.
        f.f(element.geometry().global(x), exact);
        EXPECT_NEAR((value - exact).two_norm(), 0.0, 1e-13);
      }
    }

    // L2 norm with the order-4 rule: |(xy, 0)| over [0,2]x[0,1] is sqrt(8/9)
    Polynomial<VectorFS> g(
        [](const Point& x, VectorFS::RangeType& v)
        {
          v[0] = x[0] * x[1];
          v[1] = 0.0;
        });
    Dune::Fem::LagrangeInterpolation<Q2Function>::interpolateFunction(g, u);
    // The square of xy integrates to 8/3 along x and 1/3 along y, which gives 8/9. The next line
    // expects the same from the norm's default order.
    EXPECT_NEAR(Dune::Fem::L2Norm<GridPart>(gridPart, 4).norm(u), std::sqrt(8.0 / 9.0), 1e-13);
    EXPECT_NEAR(Dune::Fem::L2Norm<GridPart>(gridPart).norm(u), std::sqrt(8.0 / 9.0), 1e-13);
    Q2Function w(u);
    w *= 3.0;
    // The difference of 3u and u is 2u, so the distance is twice the norm.
    EXPECT_NEAR(Dune::Fem::L2Norm<GridPart>(gridPart).distance(w, u), 2.0 * std::sqrt(8.0 / 9.0), 1e-13);
  }

} // namespace
