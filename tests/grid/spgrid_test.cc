// Topology, order, ids and geometry of the structured grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/grid/spgrid.hh>

namespace
{
  // Two dimensions fix the codimensions used in size(): 0 counts cells, 1 faces and 2 vertices.
  typedef Dune::SPGrid<double, 2> Grid;
  typedef Grid::GlobalCoordinate Point;

  // Bit 0 stands for the x axis and bit 1 for y, so periodic(true, false) joins the left and right
  // edges of the domain.
  std::bitset<2> periodic(bool x, bool y)
  {
    std::bitset<2> p;
    p[0] = x;
    p[1] = y;
    return p;
  }

  struct CountCase
  {
    // Cells per axis before refinement, then the argument of globalRefine(), which may be
    // negative.
    int nx, ny, refine;
    // Expected cells per axis on the finest level. A refinement doubles both counts: 3 x 2 refined
    // twice gives 12 x 8.
    int cellsX, cellsY;
  };

  class GridCounts : public ::testing::TestWithParam<CountCase>
  {
  };

  // Walks the grid part once and derives the expected index, corners and vertex numbers from a
  // running position, so a change of traversal order shows up in several checks at once.
  TEST_P(GridCounts, OrderIndexAndGeometryFollowXFastest)
  {
    const CountCase c = GetParam();
    Grid grid(Point{-1.0, 2.0}, Point{3.0, 4.0}, {c.nx, c.ny});
    grid.globalRefine(c.refine);
    // A negative refinement count must leave the grid at level 0, as in the case with -3.
    ASSERT_EQ(grid.maxLevel(), std::max(c.refine, 0));
    EXPECT_EQ(grid.size(0), c.cellsX * c.cellsY);
    EXPECT_EQ(grid.size(2), (c.cellsX + 1) * (c.cellsY + 1));

    Dune::Fem::LevelGridPart<Grid> gridPart(grid);
    // The domain is [-1,3] x [2,4], so its extents are 4 and 2. With 12 x 8 cells hx is 1/3 and hy
    // is 1/4.
    const double hx = 4.0 / c.cellsX, hy = 2.0 / c.cellsY;
    int position = 0;
    for (const auto& element : elements(gridPart))
    {
      // x runs fastest: with 12 cells in a row, position 13 is column 1 of row 1.
      const int i = position % c.cellsX, j = position / c.cellsX;
      EXPECT_EQ(gridPart.indexSet().index(element), position);
      const auto geometry = element.geometry();
      // Corner 0 is the lower left and corner 3 the upper right, so these two fix the whole
      // axis-parallel cell.
      EXPECT_NEAR(geometry.corner(0)[0], -1.0 + i * hx, 1e-13);
      EXPECT_NEAR(geometry.corner(0)[1], 2.0 + j * hy, 1e-13);
      EXPECT_NEAR(geometry.corner(3)[0], -1.0 + (i + 1) * hx, 1e-13);
      EXPECT_NEAR(geometry.corner(3)[1], 2.0 + (j + 1) * hy, 1e-13);
      // The map from the unit square is affine, which makes the integration element the constant
      // cell area; one sample point is enough.
      EXPECT_NEAR(geometry.integrationElement(Point(0.3)), hx * hy, 1e-15);
      const auto jit = geometry.jacobianInverseTransposed(Point(0.5));
      // The Jacobian is diagonal with entries hx and hy, so its inverse transposed holds their
      // reciprocals.
      EXPECT_NEAR(jit.diagonal(0), 1.0 / hx, 1e-12);
      EXPECT_NEAR(jit.diagonal(1), 1.0 / hy, 1e-12);
      // the vertex lattice counts nx+1 points per row
      EXPECT_EQ(gridPart.indexSet().subIndex(element, 3, 2), (i + 1) + (c.cellsX + 1) * (j + 1));
      ++position;
    }
    // Without this count, a traversal that stops early or visits nothing would pass the checks in
    // the loop.
    EXPECT_EQ(position, c.cellsX * c.cellsY);
  }

  INSTANTIATE_TEST_SUITE_P(Levels, GridCounts,
                           ::testing::Values(CountCase{4, 4, 0, 4, 4}, CountCase{4, 4, 1, 8, 8},
                                             CountCase{3, 2, 2, 12, 8}, CountCase{1, 1, 0, 1, 1},
                                             CountCase{5, 1, -3, 5, 1}));

  // A cell (i, j) on a level with n cells in a row has the id (2i+1) + (2j+1)(2n+1), with the
  // level in the bits from 56 up. Element 11 of the 4 x 3 level is (3, 2), which gives 7 + 5 * 9.
  // Element 47 of the refined 8 x 6 level is (7, 5), which gives 15 + 11 * 17.
  TEST(SPGrid, LocalIdsEncodeOddMultiIndexAndLevel)
  {
    // 4 x 3 cells on [0,2]x[0,1]; ids only depend on nx and the level
    Grid grid(Point{0.0, 0.0}, Point{2.0, 1.0}, {4, 3});
    grid.globalRefine(1);
    const auto& ids = grid.localIdSet();
    // The shift needs an unsigned long of 64 bits.
    const unsigned long level1 = 1ul << 56;
    struct
    {
      int level, index;
      unsigned long id;
    } cases[] = {{0, 0, 1 + 1 * 9},
                 {0, 1, 3 + 1 * 9},
                 {0, 4, 1 + 3 * 9},
                 {0, 11, 7 + 5 * 9},
                 {1, 0, level1 | (1 + 1 * 17)},
                 {1, 9, level1 | (3 + 3 * 17)},
                 {1, 47, level1 | (15 + 11 * 17)}};
    for (const auto& c : cases)
    {
      // The index is a number of steps in traversal order, so these cases rely on x running
      // fastest on both levels.
      auto it = grid.lbegin<0>(c.level);
      for (int k = 0; k < c.index; ++k)
        ++it;
      EXPECT_EQ(ids.id(*it), c.id) << "level " << c.level << " element " << c.index;
    }

    // all ids of both levels are distinct
    std::vector<unsigned long> all;
    for (int level = 0; level <= 1; ++level)
      for (auto it = grid.lbegin<0>(level); it != grid.lend<0>(level); ++it)
        all.push_back(ids.id(*it));
    // std::unique compares neighbours, so equal ids among the 12 + 48 collected must first be
    // brought together.
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::unique(all.begin(), all.end()), all.end());
  }

  struct FaceCase
  {
    bool periodicX, periodicY;
    // Cell and face on a 3 x 2 grid. Faces 0 and 1 are left and right, 2 and 3 lower and upper.
    int i, j, face;
    // Both flags are true on a periodic edge: it is still the domain boundary, yet has a cell on
    // the other side.
    bool boundary, neighbor;
    // Not read when neighbor is false.
    int outsideI, outsideJ;
  };

  class GridFaces : public ::testing::TestWithParam<FaceCase>
  {
  };

  TEST_P(GridFaces, BoundaryNeighborAndOutside)
  {
    const FaceCase c = GetParam();
    Grid grid(Point{0.0, 0.0}, Point{3.0, 2.0}, {3, 2}, periodic(c.periodicX, c.periodicY));
    Dune::Fem::LevelGridPart<Grid> gridPart(grid);
    auto it = gridPart.begin<0>();
    // Three cells fill a row, so cell (2, 1) is reached after 5 steps.
    for (int k = 0; k < c.i + 3 * c.j; ++k)
      ++it;
    auto iit = gridPart.ibegin(*it);
    for (int f = 0; f < c.face; ++f)
      ++iit;
    const auto& intersection = *iit;
    EXPECT_EQ(intersection.indexInInside(), c.face);
    EXPECT_EQ(intersection.boundary(), c.boundary);
    EXPECT_EQ(intersection.neighbor(), c.neighbor);
    if (c.neighbor)
    {
      const auto outside = intersection.outside();
      EXPECT_EQ(outside.i(), c.outsideI);
      EXPECT_EQ(outside.j(), c.outsideJ);
      // the opposite face of the neighbour leads back
      auto back = gridPart.ibegin(outside);
      // The way back starts at the outside cell and must end at the first one, across a periodic
      // edge too.
      for (int f = 0; f < intersection.indexInOutside(); ++f)
        ++back;
      EXPECT_TRUE(back->neighbor());
      EXPECT_EQ(back->outside(), *it);
    }
  }

  // Two interior faces, two plain boundary faces, then periodic x, y and both. With periodic x,
  // the left face of (0, 1) wraps to (2, 1), while the lower face of (2, 0) stays a plain
  // boundary.
  INSTANTIATE_TEST_SUITE_P(Faces, GridFaces,
                           ::testing::Values(FaceCase{false, false, 1, 0, 0, false, true, 0, 0},
                                             FaceCase{false, false, 1, 0, 3, false, true, 1, 1},
                                             FaceCase{false, false, 0, 0, 0, true, false, 0, 0},
                                             FaceCase{false, false, 0, 1, 3, true, false, 0, 0},
                                             FaceCase{true, false, 0, 1, 0, true, true, 2, 1},
                                             FaceCase{true, false, 2, 1, 1, true, true, 0, 1},
                                             FaceCase{true, false, 2, 0, 2, true, false, 0, 0},
                                             FaceCase{false, true, 1, 0, 2, true, true, 1, 1},
                                             FaceCase{false, true, 1, 1, 3, true, true, 1, 0},
                                             FaceCase{true, true, 0, 0, 2, true, true, 0, 1}));

  TEST(SPGrid, SingleCellPeriodicAxisHasItselfAsNeighbour)
  {
    Grid grid(Point{0.0, 0.0}, Point{1.0, 1.0}, {1, 2}, periodic(true, false));
    const auto element = *grid.lbegin<0>(0);
    // The first intersection is face 0, the left one. With a single column, wrapping from column 0
    // leads to column 0 again.
    auto iit = grid.ibegin(element);
    EXPECT_TRUE(iit->neighbor());
    EXPECT_EQ(iit->outside(), element);
  }

  TEST(SPGrid, FaceGeometryAndNormalsAgreeFromBothSides)
  {
    // Both axes are periodic, so outside() can be called on every face without asking neighbor()
    // first.
    Grid grid(Point{0.0, 0.0}, Point{2.0, 1.0}, {4, 4}, periodic(true, true));
    grid.globalRefine(1);
    Dune::Fem::LevelGridPart<Grid> gridPart(grid);
    // One refinement turns 4 x 4 into 8 x 8 cells on [0,2] x [0,1].
    const double hx = 0.25, hy = 0.125;
    for (const auto& element : elements(gridPart))
    {
      const auto geometry = element.geometry();
      Point normalSum(0);
      int face = 0;
      for (const auto& intersection : intersections(gridPart, element))
      {
        EXPECT_EQ(intersection.indexInInside(), face++);
        const Point n = intersection.integrationOuterNormal(Dune::FieldVector<double, 1>(0.5));
        // Faces 0 and 1 are vertical and have length hy. The integration normal is scaled by the
        // face length, as the reference segment has length 1.
        const double length = intersection.indexInInside() < 2 ? hy : hx;
        EXPECT_NEAR(n.two_norm(), length, 1e-14);
        EXPECT_NEAR(intersection.geometry().volume(), length, 1e-14);
        normalSum += n;
        const auto outside = intersection.outside();
        // The point 0.3 is off centre, so a parametrisation that runs backwards on one side is
        // noticed; the midpoint would hide it.
        for (double s : {0.0, 0.3, 1.0})
        {
          const Dune::FieldVector<double, 1> x(s);
          const Point inInside = intersection.geometryInInside().global(x);
          const Point inOutside = intersection.geometryInOutside().global(x);
          // same face point on the global face and in the inside element
          const Point global = intersection.geometry().global(x);
          const Point fromInside = geometry.global(inInside);
          EXPECT_NEAR((global - fromInside).two_norm(), 0.0, 1e-14);
          // from the outside the point is the same, up to the period on periodic faces
          Point fromOutside = outside.geometry().global(inOutside);
          Point d = fromInside - fromOutside;
          // Subtracts the nearest whole number of periods. On the left edge the inside point has x
          // = 0 and the outside one x = 2: d is -2, the rounded quotient -1, and 0 remains.
          d[0] -= 2.0 * std::round(d[0] / 2.0);
          d[1] -= 1.0 * std::round(d[1] / 1.0);
          EXPECT_NEAR(d.two_norm(), 0.0, 1e-14);
        }
      }
      // Outer normals weighted by face length cancel around a closed cell.
      EXPECT_NEAR(normalSum.two_norm(), 0.0, 1e-15);
    }
  }

  TEST(SPGrid, ImpossibleCellCountsAreGridErrors)
  {
    EXPECT_THROW(Grid(Point{0.0, 0.0}, Point{1.0, 1.0}, {0, 4}), Dune::GridError);
    EXPECT_THROW(Grid(Point{0.0, 0.0}, Point{1.0, 1.0}, {4, -1}), Dune::GridError);
    // 70000 * 70000 is 4.9e9, more than a 32-bit int can count.
    EXPECT_THROW(Grid(Point{0.0, 0.0}, Point{1.0, 1.0}, {70000, 70000}), Dune::GridError);

    // The product 1e-400 is below the smallest double, so the area would become zero.
    EXPECT_THROW(Grid(Point{0.0, 0.0}, Point{1e-200, 1e-200}, {4, 4}), Dune::GridError); // area underflows
    Grid tiny(Point{0.0, 0.0}, Point{1e-151, 1e-151}, {4, 4});                           // area 6e-304
    // A refinement divides the cell area by 4. From 6.25e-304, seven of them leave about 3.8e-308,
    // just above the smallest normal double of 2.2e-308; an eighth would fall below it.
    tiny.globalRefine(7);
    EXPECT_THROW(tiny.globalRefine(1), Dune::GridError); // would give a subnormal area
    // The refused refinement must leave the grid as it was, at level 7.
    EXPECT_EQ(tiny.maxLevel(), 7);

    Grid grid(Point{0.0, 0.0}, Point{1.0, 1.0}, {4, 4});
    EXPECT_THROW(grid.globalRefine(14), Dune::GridError); // 2^16 x 2^16 cells
    EXPECT_THROW(grid.globalRefine(100), Dune::GridError);
    // Neither refused call may have added some of its levels before throwing.
    EXPECT_EQ(grid.maxLevel(), 0);
    grid.globalRefine(13); // 2^15 x 2^15 still fits
    EXPECT_EQ(grid.size(0), 1 << 30);
    EXPECT_EQ(grid.size(2), 32769 * 32769);
    // The grid itself is valid here: the limit on a count applies when that codimension is asked
    // for.
    EXPECT_THROW(grid.size(1), Dune::GridError); // 2^31 + 2^16 faces

    // a single row of 2^30 cells has 2^31 + 2 vertices
    Grid row(Point{0.0, 0.0}, Point{1.0, 1.0}, {1 << 30, 1});
    EXPECT_EQ(row.size(0), 1 << 30);
    EXPECT_THROW(row.size(2), Dune::GridError);
    // Faces number 2^31 horizontal and 2^30 + 1 vertical ones.
    EXPECT_THROW(row.size(1), Dune::GridError);
  }

} // namespace
