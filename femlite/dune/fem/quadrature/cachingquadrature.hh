#ifndef DUNE_FEM_QUADRATURE_CACHINGQUADRATURE_HH
#define DUNE_FEM_QUADRATURE_CACHINGQUADRATURE_HH

//! \file
//! \brief Gauss quadratures on square elements and their faces.
//!
//! How to use:
//! \code
//! Dune::Fem::CachingQuadrature< GridPart, 0 > quad( element, order );          // m x m points, x fastest
//! for( std::size_t q = 0; q < quad.nop(); ++q )
//!   sum += quad.weight( q ) * element.geometry().integrationElement( quad.point( q ) ) * f( quad.point( q ) );
//!
//! Dune::Fem::CachingQuadrature< GridPart, 1 > faceQuad( gridPart, intersection, order, FaceQuadrature::INSIDE );
//! faceQuad.point( l )        // element coordinates in the inside (or outside) element
//! faceQuad.localPoint( l )   // coordinate along the face: the same for both sides
//! \endcode
//! The point sets are fixed per rule (quad.rule() is m, the number of points per axis), so tables of
//! basis values can be computed once per rule: see ShapeFunctionTable in basisfunctionset.hh.
//! Point q of a face rule lies on face f of the element at the parameter g_q: (0,g) (1,g) (g,0) (g,1).

#include <array>
#include <cstddef>

#include <dune/common/exceptions.hh>
#include <dune/common/fvector.hh>

namespace Dune
{

  namespace Fem
  {

    //! One-dimensional Gauss rule on [0,1] with m points (exact up to order 2m-1).
    struct GaussRule1D
    {
      int m;
      std::array<double, 5> points;
      std::array<double, 5> weights;
    };

    //! the number of Gauss points per axis for a requested order: the smallest m with 2m-1 >= order
    inline int gaussPointsForOrder(int order)
    {
      if (order <= 1)
        return 1;
      const int m = (order + 2) / 2;
      if (m > 5)
        DUNE_THROW(NotImplemented, "Gauss rules are available up to order 9 (requested " << order << ").");
      return m;
    }

    //! the rules with 1 to 5 points; the constants are the correctly rounded values
    inline constexpr GaussRule1D gaussRules1D[5] = {
        {1, {0.5}, {1.0}},
        {2, {0.2113248654051871, 0.7886751345948129}, {0.5, 0.5}},
        {3,
         {0.11270166537925831, 0.5, 0.8872983346207417},
         {0.2777777777777778, 0.4444444444444444, 0.2777777777777778}},
        {4,
         {0.06943184420297371, 0.33000947820757187, 0.6699905217924281, 0.9305681557970263},
         {0.17392742256872692, 0.32607257743127305, 0.32607257743127305, 0.17392742256872692}},
        {5,
         {0.046910077030668004, 0.23076534494715845, 0.5, 0.7692346550528415, 0.953089922969332},
         {0.11846344252809454, 0.23931433524968324, 0.28444444444444444, 0.23931433524968324, 0.11846344252809454}}};

    //! the rule with m points (1 <= m <= 5)
    inline const GaussRule1D& gaussRule1D(int m)
    {
      return gaussRules1D[m - 1];
    }

    //! Tensor-product rule on the reference square, point q = qa + m*qb.
    struct CubeRule
    {
      int m = 0;
      int nop = 0;
      std::array<FieldVector<double, 2>, 25> points;
      std::array<double, 25> weights;
    };

    inline const CubeRule& cubeRule(int m)
    {
      struct Table
      {
        CubeRule rules[5];
        Table()
        {
          for (int n = 1; n <= 5; ++n)
          {
            const GaussRule1D& g = gaussRule1D(n);
            CubeRule& r = rules[n - 1];
            r.m = n;
            r.nop = n * n;
            for (int b = 0; b < n; ++b)
              for (int a = 0; a < n; ++a)
              {
                r.points[a + n * b] = FieldVector<double, 2>{g.points[a], g.points[b]};
                r.weights[a + n * b] = 1.0 * g.weights[a] * g.weights[b];
              }
          }
        }
      };
      static const Table table;
      return table.rules[m - 1];
    }

    //! point q on face f of the reference square, at the 1-D parameter t
    inline FieldVector<double, 2> facePoint(int face, double t)
    {
      switch (face)
      {
      case 0:
        return FieldVector<double, 2>{0.0, t};
      case 1:
        return FieldVector<double, 2>{1.0, t};
      case 2:
        return FieldVector<double, 2>{t, 0.0};
      default:
        return FieldVector<double, 2>{t, 1.0};
      }
    }

    //! A quadrature point: the quadrature and the point's number.
    template <class Quadrature>
    class QuadraturePointWrapper
    {
    public:
      QuadraturePointWrapper(const Quadrature& quad, std::size_t q) : quad_(quad), q_(q) {}
      const Quadrature& quadrature() const { return quad_; }
      std::size_t index() const { return q_; }
      decltype(auto) point() const { return quad_.point(q_); }
      double weight() const { return quad_.weight(q_); }

    private:
      const Quadrature& quad_;
      std::size_t q_;
    };

    //! element coordinate of a point given either directly or as a quadrature point
    template <class Field, int dimension>
    inline const FieldVector<Field, dimension>& coordinate(const FieldVector<Field, dimension>& x)
    {
      return x;
    }
    template <class Quadrature>
    inline FieldVector<double, 2> coordinate(const QuadraturePointWrapper<Quadrature>& x)
    {
      return x.point();
    }

    //! side of a face quadrature
    struct FaceQuadrature
    {
      enum Side
      {
        INSIDE,
        OUTSIDE
      };
    };

    template <class GridPart, int codim>
    class CachingQuadrature;

    //! Element quadrature: the m x m Gauss rule of the requested order.
    template <class GridPart>
    class CachingQuadrature<GridPart, 0>
    {
    public:
      typedef typename GridPart::template Codim<0>::EntityType EntityType;
      typedef FieldVector<double, 2> CoordinateType;
      typedef QuadraturePointWrapper<CachingQuadrature> QuadraturePointWrapperType;
      static const int codimension = 0;

      CachingQuadrature(const EntityType&, int order) : rule_(&cubeRule(gaussPointsForOrder(order))) {}

      std::size_t nop() const { return rule_->nop; }
      const CoordinateType& point(std::size_t q) const { return rule_->points[q]; }
      double weight(std::size_t q) const { return rule_->weights[q]; }
      //! the exact order of the rule (2m-1)
      int order() const { return 2 * rule_->m - 1; }
      //! points per axis, the key of the point set
      int rule() const { return rule_->m; }
      std::size_t cachingPoint(std::size_t q) const { return q; }
      QuadraturePointWrapperType operator[](std::size_t q) const { return QuadraturePointWrapperType(*this, q); }

    private:
      const CubeRule* rule_;
    };

    //! Face quadrature: m Gauss points along the face, seen from the inside or the outside element.
    template <class GridPart>
    class CachingQuadrature<GridPart, 1> : public FaceQuadrature
    {
    public:
      typedef typename GridPart::IntersectionType IntersectionType;
      typedef FieldVector<double, 2> CoordinateType;
      typedef FieldVector<double, 1> LocalCoordinateType;
      typedef QuadraturePointWrapper<CachingQuadrature> QuadraturePointWrapperType;
      static const int codimension = 1;

      CachingQuadrature(const GridPart&, const IntersectionType& intersection, int order, Side side)
          : rule_(&gaussRule1D(gaussPointsForOrder(order))),
            face_(side == INSIDE ? intersection.indexInInside() : intersection.indexInOutside())
      {
        for (int l = 0; l < rule_->m; ++l)
          points_[l] = facePoint(face_, rule_->points[l]);
      }

      std::size_t nop() const { return rule_->m; }
      //! the point in coordinates of the element on this side
      const CoordinateType& point(std::size_t l) const { return points_[l]; }
      //! the point along the face
      LocalCoordinateType localPoint(std::size_t l) const { return LocalCoordinateType(rule_->points[l]); }
      double weight(std::size_t l) const { return rule_->weights[l]; }
      int order() const { return 2 * rule_->m - 1; }
      int rule() const { return rule_->m; }
      //! the face of the element on this side
      int faceIndex() const { return face_; }
      //! number of the point among all faces' points: face*m + l
      std::size_t cachingPoint(std::size_t l) const { return face_ * rule_->m + l; }
      QuadraturePointWrapperType operator[](std::size_t l) const { return QuadraturePointWrapperType(*this, l); }

    private:
      const GaussRule1D* rule_;
      int face_;
      std::array<CoordinateType, 5> points_;
    };

    //! element quadrature (no caching is needed: the point sets are static)
    template <class GridPart, int codim>
    using ElementQuadrature = CachingQuadrature<GridPart, codim>;

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_QUADRATURE_CACHINGQUADRATURE_HH
