#ifndef DUNE_FEM_FUNCTION_COMMON_GRIDFUNCTIONADAPTER_HH
#define DUNE_FEM_FUNCTION_COMMON_GRIDFUNCTIONADAPTER_HH

//! \file
//! \brief A function of global coordinates seen element by element, like a discrete function.

#include <string>
#include <type_traits>
#include <utility>

#include <dune/fem/quadrature/cachingquadrature.hh>

namespace Dune
{

  namespace Fem
  {

    //! True for grid functions (objects with localFunction( element )), false for functions of x.
    template <class Function, class Element, class = void>
    struct IsGridFunction : std::false_type
    {
    };
    template <class Function, class Element>
    struct IsGridFunction<
        Function, Element,
        std::void_t<decltype(std::declval<const Function&>().localFunction(std::declval<const Element&>()))>>
        : std::true_type
    {
    };

    /** \brief Wraps a function f of global coordinates: its local function at element coordinate x
     *  gives f( geometry.global( x ) ).
     */
    template <class FunctionImp, class GridPart>
    class GridFunctionAdapter
    {
    public:
      typedef FunctionImp FunctionType;
      typedef GridPart GridPartType;
      typedef typename GridPart::template Codim<0>::EntityType EntityType;
      typedef typename FunctionImp::FunctionSpaceType FunctionSpaceType;
      typedef typename FunctionSpaceType::DomainType DomainType;
      typedef typename FunctionSpaceType::RangeType RangeType;
      typedef typename FunctionSpaceType::JacobianRangeType JacobianRangeType;

      //! the adapter's stand-in for a space: grid part and order
      class SpaceType
      {
      public:
        SpaceType(const GridPart& gridPart, int order) : gridPart_(gridPart), order_(order) {}
        const GridPart& gridPart() const { return gridPart_; }
        int order() const { return order_; }

      private:
        const GridPart& gridPart_;
        int order_;
      };

      class LocalFunctionType
      {
      public:
        LocalFunctionType(const FunctionImp& f, const EntityType& element, int order)
            : f_(&f), geometry_(element.geometry()), order_(order)
        {
        }
        template <class Point>
        void evaluate(const Point& x, RangeType& value) const
        {
          f_->evaluate(geometry_.global(coordinate(x)), value);
        }
        template <class Point>
        void jacobian(const Point& x, JacobianRangeType& jac) const
        {
          f_->jacobian(geometry_.global(coordinate(x)), jac);
        }
        int order() const { return order_; }

      private:
        const FunctionImp* f_;
        typename EntityType::Geometry geometry_;
        int order_;
      };

      GridFunctionAdapter(const std::string& name, const FunctionImp& f, const GridPart& gridPart, int order = 111)
          : name_(name), function_(f), space_(gridPart, order)
      {
      }

      const std::string& name() const { return name_; }
      const SpaceType& space() const { return space_; }
      const GridPart& gridPart() const { return space_.gridPart(); }
      const FunctionImp& function() const { return function_; }
      int order() const { return space_.order(); }

      LocalFunctionType localFunction(const EntityType& element) const
      {
        return LocalFunctionType(function_, element, space_.order());
      }
      //! the value at a global point
      void evaluate(const DomainType& x, RangeType& value) const { function_.evaluate(x, value); }

    private:
      std::string name_;
      const FunctionImp& function_;
      SpaceType space_;
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_FUNCTION_COMMON_GRIDFUNCTIONADAPTER_HH
