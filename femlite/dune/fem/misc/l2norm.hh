/*
 * Integrates squared values over the elements of a grid part by quadrature and takes a single
 * square root at the end. Both public methods run the same element and point loop; norm gets its
 * sum from squaredNorm, while distance accumulates its own. A grid part without elements gives 0.
 */
#ifndef DUNE_FEM_MISC_L2NORM_HH
#define DUNE_FEM_MISC_L2NORM_HH

//! \file
//! \brief L2 norm of discrete functions: sqrt( sum_E sum_q w_q |E| |u(x_q)|^2 ), all components.

#include <cmath>
#include <cstddef>

#include <dune/fem/quadrature/cachingquadrature.hh>

namespace Dune
{

  namespace Fem
  {

    template <class GridPart>
    class L2Norm
    {
    public:
      typedef GridPart GridPartType;

      //! order < 0: twice the order of the function's space
      explicit L2Norm(const GridPart& gridPart, int order = -1) : gridPart_(gridPart), order_(order) {}

      template <class DiscreteFunction>
      double norm(const DiscreteFunction& u) const
      {
        return std::sqrt(squaredNorm(u));
      }

      //! ||u - v||
      template <class UFunction, class VFunction>
      double distance(const UFunction& u, const VFunction& v) const
      {
        // Only u's space sets the default order; v's is not consulted, so swapping the arguments
        // can change the quadrature. With order_ = -1 and a space of order 2 this gives 4; an
        // explicit 0 is kept.
        const int order = order_ < 0 ? 2 * u.space().order() : order_;
        double sum = 0;
        typename UFunction::RangeType a, b;
        for (const auto& element : elements(gridPart_))
        {
          const double volume = element.geometry().volume();
          const auto lu = u.localFunction(element);
          const auto lv = v.localFunction(element);
          CachingQuadrature<GridPart, 0> quad(element, order);
          for (std::size_t q = 0; q < quad.nop(); ++q)
          {
            lu.evaluate(quad[q], a);
            lv.evaluate(quad[q], b);
            a -= b;
            // The root must wait until all elements are summed, as squares add up and norms do
            // not. A difference (3, 4) with weight 0.5 and volume 2 adds 0.5 * 2 * 25 = 25.
            sum += quad.weight(q) * volume * a.two_norm2();
          }
        }
        return std::sqrt(sum);
      }

    private:
      template <class DiscreteFunction>
      double squaredNorm(const DiscreteFunction& u) const
      {
        const int order = order_ < 0 ? 2 * u.space().order() : order_;
        double sum = 0;
        typename DiscreteFunction::RangeType value;
        for (const auto& element : elements(gridPart_))
        {
          const double volume = element.geometry().volume();
          const auto lu = u.localFunction(element);
          CachingQuadrature<GridPart, 0> quad(element, order);
          for (std::size_t q = 0; q < quad.nop(); ++q)
          {
            lu.evaluate(quad[q], value);
            sum += quad.weight(q) * volume * value.two_norm2();
          }
        }
        return sum;
      }

      GridPart gridPart_;
      int order_;
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_MISC_L2NORM_HH
