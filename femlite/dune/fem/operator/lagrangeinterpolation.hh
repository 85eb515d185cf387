#ifndef DUNE_FEM_OPERATOR_LAGRANGEINTERPOLATION_HH
#define DUNE_FEM_OPERATOR_LAGRANGEINTERPOLATION_HH

//! \file
//! \brief Nodal interpolation into a Lagrange space: every node takes the function's value once.
//!
//! \code
//! Dune::Fem::LagrangeInterpolation< DiscreteFunction >::interpolateFunction( f, u );
//! \endcode
//! f is a grid function (a GridFunctionAdapter) or a function of global coordinates. Elements are walked
//! in iteration order and their points in point order; a node shared by several elements is evaluated
//! at the first one that reaches it.

#include <cstddef>
#include <vector>

#include <dune/fem/function/common/gridfunctionadapter.hh>

namespace Dune
{

  namespace Fem
  {

    template <class DiscreteFunction>
    class LagrangeInterpolation
    {
    public:
      typedef DiscreteFunction DiscreteFunctionType;
      typedef typename DiscreteFunction::DiscreteFunctionSpaceType SpaceType;
      typedef typename DiscreteFunction::RangeType RangeType;
      static const int dimRange = SpaceType::dimRange;

      template <class Function>
      static void interpolateFunction(const Function& f, DiscreteFunction& u)
      {
        const SpaceType& space = u.space();
        std::vector<bool> done(space.size() / dimRange, false);
        const auto points = space.lagrangePointSet();
        double* dofs = u.leakPointer();
        RangeType value;
        for (const auto& element : elements(space.gridPart()))
        {
          const auto geometry = element.geometry();
          for (std::size_t k = 0; k < points.nop(); ++k)
          {
            const std::size_t node = space.node(element, int(k));
            if (done[node])
              continue;
            done[node] = true;
            if constexpr (IsGridFunction<Function, typename SpaceType::EntityType>::value)
              f.localFunction(element).evaluate(points.point(k), value);
            else
              f.evaluate(geometry.global(points.point(k)), value);
            for (int c = 0; c < dimRange; ++c)
              dofs[dimRange * node + c] = value[c];
          }
        }
      }

      template <class Function>
      void operator()(const Function& f, DiscreteFunction& u) const
      {
        interpolateFunction(f, u);
      }
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_OPERATOR_LAGRANGEINTERPOLATION_HH
