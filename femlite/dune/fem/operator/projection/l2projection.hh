#ifndef DUNE_FEM_OPERATOR_PROJECTION_L2PROJECTION_HH
#define DUNE_FEM_OPERATOR_PROJECTION_L2PROJECTION_HH

//! \file
//! \brief L2 projection into a discontinuous Galerkin space with an orthonormal basis.
//!
//! \code
//! Dune::Fem::L2Projection< Problem, DiscreteFunction > projection;   // order 2*p by default
//! projection( problem, u );   // problem: a Function (global x) or a grid function (localFunction)
//! \endcode
//! The form L2Projection< DomainField, RangeField, Function, DiscreteFunction > is accepted as well.

#include <type_traits>

#include <dune/fem/function/common/gridfunctionadapter.hh>
#include <dune/fem/operator/common/operator.hh>
#include <dune/fem/quadrature/cachingquadrature.hh>

namespace Dune
{

  namespace Fem
  {

    //! L2Projection< Function, DiscreteFunction >, or with the field types first:
    //! L2Projection< DomainField, RangeField, Function, DiscreteFunction >
    template <class FirstType, class SecondType, class ThirdType = void, class FourthType = void>
    class L2Projection;

    template <class FunctionType, class DiscreteFunction>
    class L2Projection<FunctionType, DiscreteFunction, void, void>
    {
    public:
      typedef DiscreteFunction DiscreteFunctionType;
      typedef typename DiscreteFunction::DiscreteFunctionSpaceType SpaceType;
      typedef typename SpaceType::GridPartType GridPartType;
      typedef typename DiscreteFunction::RangeType RangeType;
      static_assert(!SpaceType::continuousSpace, "the projection needs a diagonal mass matrix (DG space)");

      //! order < 0: twice the space's order
      explicit L2Projection(int order = -1, bool = true) : order_(order) {}

      /** \brief dest = projection of f: clear, add the weighted values per element, multiply by 1/|E| */
      template <class Function>
      void operator()(const Function& f, DiscreteFunction& dest) const
      {
        const SpaceType& space = dest.space();
        const int order = order_ < 0 ? 2 * space.order() : order_;
        dest.clear();
        RangeType value;
        for (const auto& element : elements(space.gridPart()))
        {
          const auto geometry = element.geometry();
          const double volume = geometry.volume();
          auto lf = dest.localFunction(element);
          CachingQuadrature<GridPartType, 0> quad(element, order);
          if constexpr (IsGridFunction<Function, typename SpaceType::EntityType>::value)
          {
            const auto flocal = f.localFunction(element);
            for (std::size_t q = 0; q < quad.nop(); ++q)
            {
              flocal.evaluate(quad[q], value);
              value *= quad.weight(q) * volume;
              lf.axpy(quad[q], value);
            }
          }
          else
          {
            for (std::size_t q = 0; q < quad.nop(); ++q)
            {
              f.evaluate(geometry.global(quad.point(q)), value);
              value *= quad.weight(q) * volume;
              lf.axpy(quad[q], value);
            }
          }
          const double inverseVolume = 1.0 / volume;
          for (int i = 0; i < lf.numDofs(); ++i)
            lf[i] *= inverseVolume;
        }
      }

    private:
      int order_;
    };

    //! the form with field types first
    template <class DomainField, class RangeField, class FunctionType, class DiscreteFunction>
    class L2Projection : public L2Projection<FunctionType, DiscreteFunction>
    {
    public:
      using L2Projection<FunctionType, DiscreteFunction>::L2Projection;
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_OPERATOR_PROJECTION_L2PROJECTION_HH
