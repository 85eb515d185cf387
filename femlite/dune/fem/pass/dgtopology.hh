#ifndef DUNE_FEM_PASS_DGTOPOLOGY_HH
#define DUNE_FEM_PASS_DGTOPOLOGY_HH

//! \file
//! \brief Element geometry, neighbours and the fixed order-1 DG tables a DG pass loops over.
//!
//! Built once from a grid part of axis-aligned cube elements (faces in reference order -x, +x, -y, +y);
//! the passes then run on flat arrays without touching the grid (one array per cell quantity).

#include <cmath>
#include <cstdint>
#include <vector>

#include <dune/common/exceptions.hh>
#include <dune/common/fvector.hh>
#include <dune/fem/quadrature/cachingquadrature.hh>
#include <dune/fem/space/discontinuousgalerkin.hh>

namespace Dune
{

  //! The two-point Gauss rule on [0,1] and the orthonormal P1 basis on the reference square, as the
  //! quadratures and the DG space define them, in the form the DG passes fold into their loops.
  struct DGReferenceTables
  {
    //! two-point Gauss rule (exact to order 3): volume order 2 and face order 3 both use it
    static constexpr int points1d = 2;
    static constexpr int volumePoints = 4;
    static constexpr int facePoints = 2;
    typedef Fem::OrthonormalShapeFunctionSetP1 Basis;
    static constexpr int basisSize = Basis::size;

    static constexpr const Fem::GaussRule1D& rule = Fem::gaussRules1D[points1d - 1];
    static constexpr double gauss[2] = {rule.points[0], rule.points[1]};
    static constexpr double weight[2] = {rule.weights[0], rule.weights[1]};
    //! phi1 = c + s xi, phi2 = c + s eta (this form gives exactly -1 and +1 at the Gauss points)
    static constexpr double c = Basis::constant;
    static constexpr double s = Basis::slope;

    //! local coordinates of volume point q = qa + 2 qb
    static FieldVector<double, 2> volumePoint(int q) { return {gauss[q % 2], gauss[q / 2]}; }
    static double volumeWeight(int q) { return 1.0 * weight[q % 2] * weight[q / 2]; }
    //! local coordinates of point l of reference face f (the parameter runs along increasing x or y)
    static FieldVector<double, 2> facePoint(int f, int l)
    {
      const double side = (f & 1) ? 1.0 : 0.0;
      return (f < 2) ? FieldVector<double, 2>{side, gauss[l]} : FieldVector<double, 2>{gauss[l], side};
    }
    static void basis(const FieldVector<double, 2>& x, double* phi) { basis(x[0], x[1], phi); }
    static constexpr void basis(double x, double y, double* phi)
    {
      for (int k = 0; k < basisSize; ++k)
        phi[k] = Basis::evaluate(k, x, y);
    }
  };

  //! Per-element data of one grid level, in the grid part's iteration order.
  class DGTopology
  {
  public:
    struct Cell
    {
      double x0, y0; //!< lower left corner
      double hx, hy; //!< widths
      double volume() const { return hx * hy; }
    };

    template <class GridPart>
    explicit DGTopology(const GridPart& gridPart)
    {
      const auto& indexSet = gridPart.indexSet();
      const int n = indexSet.size(0);
      for (auto* column : {&x0_, &y0_, &hx_, &hy_})
        column->resize(n);
      neighbors_.assign(4 * std::size_t(n), -1);
      boundary_.assign(n, 0);
      int position = 0;
      for (auto it = gridPart.template begin<0>(); it != gridPart.template end<0>(); ++it, ++position)
      {
        const auto& element = *it;
        const int e = indexSet.index(element);
        if (e != position)
          DUNE_THROW(NotImplemented, "DG passes need elements indexed in iteration order");
        const auto geometry = element.geometry();
        const auto lower = geometry.corner(0);
        const auto upper = geometry.corner(3);
        const Cell cell{lower[0], lower[1], upper[0] - lower[0], upper[1] - lower[1]};
        x0_[e] = cell.x0;
        y0_[e] = cell.y0;
        hx_[e] = cell.hx;
        hy_[e] = cell.hy;
        if (std::abs(cell.volume() - geometry.volume()) > 1e-12 * geometry.volume())
          DUNE_THROW(NotImplemented, "DG passes need axis-aligned cube elements");
        for (auto iit = gridPart.ibegin(element); iit != gridPart.iend(element); ++iit)
        {
          const auto& intersection = *iit;
          const int f = intersection.indexInInside();
          const auto normal =
              intersection.integrationOuterNormal(typename std::decay_t<decltype(intersection)>::LocalCoordinate(0.5));
          const FieldVector<double, 2> expected = faceNormal(cell, f);
          if (std::abs(normal[0] - expected[0]) > 1e-12 * (cell.hx + cell.hy) ||
              std::abs(normal[1] - expected[1]) > 1e-12 * (cell.hx + cell.hy))
            DUNE_THROW(NotImplemented, "DG passes need axis-aligned cube elements");
          if (intersection.neighbor())
            neighbors_[4 * std::size_t(e) + f] = indexSet.index(intersection.outside());
          else if (intersection.boundary())
            boundary_[e] |= std::uint8_t(1u << f);
        }
      }
    }

    int size() const { return int(x0_.size()); }
    Cell cell(int e) const { return {x0_[e], y0_[e], hx_[e], hy_[e]}; }
    //! the cells' lower left corners and widths, element by element (for loads of consecutive elements)
    const double* x0() const { return x0_.data(); }
    const double* y0() const { return y0_.data(); }
    const double* hx() const { return hx_.data(); }
    const double* hy() const { return hy_.data(); }
    //! the element across face f, or -1
    int neighbor(int e, int f) const { return neighbors_[4 * std::size_t(e) + f]; }
    //! face f of e lies on the boundary and has no neighbour
    bool boundary(int e, int f) const { return (boundary_[e] >> f) & 1u; }

    //! outer normal of face f scaled by the face length
    static FieldVector<double, 2> faceNormal(const Cell& cell, int f)
    {
      const double sign = (f & 1) ? 1.0 : -1.0;
      return (f < 2) ? FieldVector<double, 2>{sign * cell.hy, 0.0} : FieldVector<double, 2>{0.0, sign * cell.hx};
    }
    static double faceLength(const Cell& cell, int f) { return (f < 2) ? cell.hy : cell.hx; }
    static FieldVector<double, 2> global(const Cell& cell, const FieldVector<double, 2>& local)
    {
      return {cell.x0 + local[0] * cell.hx, cell.y0 + local[1] * cell.hy};
    }

  private:
    std::vector<double> x0_, y0_, hx_, hy_;
    std::vector<int> neighbors_;
    std::vector<std::uint8_t> boundary_;
  };

} // namespace Dune

#endif
