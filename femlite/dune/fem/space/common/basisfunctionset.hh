#ifndef DUNE_FEM_SPACE_COMMON_BASISFUNCTIONSET_HH
#define DUNE_FEM_SPACE_COMMON_BASISFUNCTIONSET_HH

//! \file
//! \brief Vector-valued basis functions built from a scalar shape function set, bound to an element.
//!
//! A scalar shape function set (ShapeSet) provides, on the reference square [0,1]^2,
//!   static const int size;
//!   static double evaluate( int k, const FieldVector< double, 2 > &x );
//!   static FieldVector< double, 2 > jacobian( int k, const FieldVector< double, 2 > &x );   // reference gradient
//! Local DoF i of a space with R components belongs to shape function i / R and component i % R.

#include <array>
#include <cstddef>
#include <vector>

#include <dune/common/fvector.hh>
#include <dune/fem/quadrature/cachingquadrature.hh>

namespace Dune
{

  namespace Fem
  {

    //! storage tags of the space templates (basis values are tabulated either way)
    struct CachingStorage
    {
    };
    struct SimpleStorage
    {
    };

    /** \brief Scalar shape functions tabulated at the points of one quadrature rule.
     *
     *  Build it once (for example per rule and face) and look the values up in the hot loops; the
     *  gradients are reference gradients: multiply component d by 1/h_d of the element.
     */
    template <class ShapeSet>
    class ShapeFunctionTable
    {
    public:
      static const int numShapeFunctions = ShapeSet::size;
      typedef FieldVector<double, 2> CoordinateType;

      ShapeFunctionTable() = default;

      template <class Quadrature>
      explicit ShapeFunctionTable(const Quadrature& quad)
      {
        std::vector<CoordinateType> points(quad.nop());
        for (std::size_t q = 0; q < quad.nop(); ++q)
          points[q] = quad.point(q);
        init(points);
      }

      explicit ShapeFunctionTable(const std::vector<CoordinateType>& points) { init(points); }

      std::size_t nop() const { return nop_; }
      //! value of shape function k at point q
      double value(std::size_t q, int k) const { return values_[q * numShapeFunctions + k]; }
      //! reference gradient of shape function k at point q
      const CoordinateType& jacobian(std::size_t q, int k) const { return jacobians_[q * numShapeFunctions + k]; }
      //! all values at point q, numShapeFunctions contiguous doubles
      const double* values(std::size_t q) const { return values_.data() + q * numShapeFunctions; }

    private:
      void init(const std::vector<CoordinateType>& points)
      {
        nop_ = points.size();
        values_.resize(nop_ * numShapeFunctions);
        jacobians_.resize(nop_ * numShapeFunctions);
        for (std::size_t q = 0; q < nop_; ++q)
          for (int k = 0; k < numShapeFunctions; ++k)
          {
            values_[q * numShapeFunctions + k] = ShapeSet::evaluate(k, points[q]);
            jacobians_[q * numShapeFunctions + k] = ShapeSet::jacobian(k, points[q]);
          }
      }

      std::size_t nop_ = 0;
      std::vector<double> values_;
      std::vector<CoordinateType> jacobians_;
    };

    /** \brief The basis of a space with R components on one element.
     *
     *  evaluate / jacobian take element coordinates (or quadrature points); jacobians are global
     *  (reference gradients divided by the element's widths).
     */
    template <class FunctionSpace, class ShapeSet, class Element>
    class VectorialBasisFunctionSet
    {
    public:
      typedef FunctionSpace FunctionSpaceType;
      typedef typename FunctionSpace::RangeType RangeType;
      typedef typename FunctionSpace::JacobianRangeType JacobianRangeType;
      typedef FieldVector<double, 2> CoordinateType;
      typedef Element EntityType;
      static const int dimRange = FunctionSpace::dimRange;
      static const int numShapeFunctions = ShapeSet::size;
      static const int localSize = dimRange * ShapeSet::size;

      VectorialBasisFunctionSet() = default;
      explicit VectorialBasisFunctionSet(const Element& element)
          : element_(element), scale_{1.0 / element.width(0), 1.0 / element.width(1)}
      {
      }

      const Element& entity() const { return element_; }
      int size() const { return localSize; }
      int numBaseFunctions() const { return localSize; }
      int order() const { return ShapeSet::order; }

      //! value of basis function i: shape function i / R in component i % R
      template <class Point>
      void evaluate(int i, const Point& x, RangeType& phi) const
      {
        phi = 0;
        phi[i % dimRange] = ShapeSet::evaluate(i / dimRange, coordinate(x));
      }

      //! global jacobian of basis function i
      template <class Point>
      void jacobian(int i, const Point& x, JacobianRangeType& jac) const
      {
        jac = 0;
        const CoordinateType g = ShapeSet::jacobian(i / dimRange, coordinate(x));
        jac[i % dimRange][0] = g[0] * scale_[0];
        jac[i % dimRange][1] = g[1] * scale_[1];
      }

      //! sum_i dofs[i] phi_i(x)
      template <class Point, class Dofs>
      void evaluateAll(const Point& x, const Dofs& dofs, RangeType& value) const
      {
        const CoordinateType& y = coordinate(x);
        value = 0;
        for (int k = 0; k < numShapeFunctions; ++k)
        {
          const double s = ShapeSet::evaluate(k, y);
          for (int c = 0; c < dimRange; ++c)
            value[c] += dofs[k * dimRange + c] * s;
        }
      }

      //! sum_i dofs[i] grad phi_i(x), global
      template <class Point, class Dofs>
      void jacobianAll(const Point& x, const Dofs& dofs, JacobianRangeType& jac) const
      {
        const CoordinateType& y = coordinate(x);
        jac = 0;
        for (int k = 0; k < numShapeFunctions; ++k)
        {
          const CoordinateType g = ShapeSet::jacobian(k, y);
          for (int c = 0; c < dimRange; ++c)
          {
            jac[c][0] += dofs[k * dimRange + c] * g[0];
            jac[c][1] += dofs[k * dimRange + c] * g[1];
          }
        }
        for (int c = 0; c < dimRange; ++c)
        {
          jac[c][0] *= scale_[0];
          jac[c][1] *= scale_[1];
        }
      }

      //! dofs[i] += factor . phi_i(x)
      template <class Point, class Dofs>
      void axpy(const Point& x, const RangeType& factor, Dofs& dofs) const
      {
        const CoordinateType& y = coordinate(x);
        for (int k = 0; k < numShapeFunctions; ++k)
        {
          const double s = ShapeSet::evaluate(k, y);
          for (int c = 0; c < dimRange; ++c)
            dofs[k * dimRange + c] += factor[c] * s;
        }
      }

      //! dofs[i] += factor : grad phi_i(x), global gradients
      template <class Point, class Dofs>
      void axpy(const Point& x, const JacobianRangeType& factor, Dofs& dofs) const
      {
        const CoordinateType& y = coordinate(x);
        for (int k = 0; k < numShapeFunctions; ++k)
        {
          const CoordinateType g = ShapeSet::jacobian(k, y);
          const double gx = g[0] * scale_[0], gy = g[1] * scale_[1];
          for (int c = 0; c < dimRange; ++c)
            dofs[k * dimRange + c] += factor[c][0] * gx + factor[c][1] * gy;
        }
      }

    private:
      Element element_;
      std::array<double, 2> scale_ = {{1.0, 1.0}};
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_SPACE_COMMON_BASISFUNCTIONSET_HH
