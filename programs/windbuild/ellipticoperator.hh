#ifndef WINDBUILD_ELLIPTICOPERATOR_HH
#define WINDBUILD_ELLIPTICOPERATOR_HH

//! \file
//! \brief Mass plus coefficient-weighted stiffness of a vector Lagrange space, applied or assembled,
//!        and the load vector of a function.
//!
//! A(v, z) = integral of v . z + c(x) grad v : grad z, with the natural boundary condition; c is the
//! model's coefficient. The components do not couple.

#include <array>
#include <cstddef>
#include <vector>

#include <dune/fem/operator/common/operator.hh>
#include <dune/fem/quadrature/cachingquadrature.hh>
#include <dune/fem/space/common/basisfunctionset.hh>

template <class DiscreteFunction, class Model>
class EllipticOperator : public Dune::Fem::Operator<DiscreteFunction, DiscreteFunction>
{
public:
  typedef DiscreteFunction DiscreteFunctionType;
  typedef typename DiscreteFunction::DiscreteFunctionSpaceType DiscreteFunctionSpaceType;
  typedef typename DiscreteFunctionSpaceType::GridPartType GridPartType;
  typedef typename DiscreteFunctionSpaceType::RangeType RangeType;
  typedef typename DiscreteFunctionSpaceType::JacobianRangeType JacobianRangeType;
  typedef typename DiscreteFunctionSpaceType::DomainType DomainType;
  typedef typename DiscreteFunctionSpaceType::ScalarShapeFunctionSetType ShapeSetType;
  typedef Dune::Fem::CachingQuadrature<GridPartType, 0> QuadratureType;

  static const int dimRange = DiscreteFunctionSpaceType::dimRange;
  static const int numShapeFunctions = ShapeSetType::size;

  explicit EllipticOperator(const Model& model) : model_(model) {}

  const Model& model() const { return model_; }

  //! w = A u, without a matrix
  void operator()(const DiscreteFunctionType& u, DiscreteFunctionType& w) const override
  {
    w.clear();
    const DiscreteFunctionSpaceType& space = w.space();
    RangeType value;
    JacobianRangeType gradient;
    for (const auto& element : space)
    {
      const auto geometry = element.geometry();
      const double volume = geometry.volume();
      const auto uLocal = u.localFunction(element);
      auto wLocal = w.localFunction(element);
      const QuadratureType quad(element, 2 * space.order());
      for (std::size_t q = 0; q < quad.nop(); ++q)
      {
        uLocal.evaluate(quad[q], value);
        uLocal.jacobian(quad[q], gradient);
        const double weight = quad.weight(q) * volume;
        const double c = model_.coefficient(geometry.global(quad.point(q)));
        value *= weight;
        gradient *= weight * c;
        wLocal.axpy(quad[q], value, gradient);
      }
    }
  }

  //! matrix = A; only u's space is used. A is symmetric: a matrix not yet reserved stores its upper half.
  template <class MatrixOperator>
  void jacobian(const DiscreteFunctionType& u, MatrixOperator& matrix) const
  {
    matrix.reserveSymmetric();
    matrix.clear();
    const DiscreteFunctionSpaceType& space = u.space();

    std::array<double, numShapeFunctions * numShapeFunctions> local;
    std::array<DomainType, numShapeFunctions> grad;
    std::vector<double> c;
    // shape function values at the quadrature points, tabulated once per rule
    Dune::Fem::ShapeFunctionTable<ShapeSetType> table;
    int rule = -1;

    for (const auto& element : space)
    {
      const auto geometry = element.geometry();
      const double volume = geometry.volume();
      const QuadratureType quad(element, 2 * space.order());
      if (quad.rule() != rule)
      {
        table = Dune::Fem::ShapeFunctionTable<ShapeSetType>(quad);
        rule = quad.rule();
      }
      const double sx = 1.0 / element.width(0), sy = 1.0 / element.width(1);

      // the scalar matrix of the element: mass plus weighted stiffness of the shape functions
      local.fill(0.0);
      for (std::size_t q = 0; q < quad.nop(); ++q)
      {
        const double weight = quad.weight(q) * volume;
        const double cw = model_.coefficient(geometry.global(quad.point(q))) * weight;
        const double* phi = table.values(q);
        for (int k = 0; k < numShapeFunctions; ++k)
        {
          grad[k][0] = table.jacobian(q, k)[0] * sx;
          grad[k][1] = table.jacobian(q, k)[1] * sy;
        }
        // the products phi_k phi_l and grad_k . grad_l are formed symmetrically: the matrix is exactly symmetric
        for (int k = 0; k < numShapeFunctions; ++k)
          for (int l = k; l < numShapeFunctions; ++l)
            local[k * numShapeFunctions + l] += weight * (phi[k] * phi[l]) + cw * (grad[k] * grad[l]);
      }

      // one scalar entry serves every component
      auto localMatrix = matrix.localMatrix(element, element);
      for (int k = 0; k < numShapeFunctions; ++k)
        for (int l = k; l < numShapeFunctions; ++l)
          localMatrix.addSymmetric(k, l, local[k * numShapeFunctions + l]);
    }
    matrix.communicate();
  }

private:
  Model model_;
};

//! rhs_i = integral of f . phi_i, with f evaluated at the global quadrature points (order 5)
template <class Function, class DiscreteFunction>
void assembleRHS(const Function& f, DiscreteFunction& rhs)
{
  typedef typename DiscreteFunction::DiscreteFunctionSpaceType SpaceType;
  typedef Dune::Fem::CachingQuadrature<typename SpaceType::GridPartType, 0> QuadratureType;

  rhs.clear();
  typename SpaceType::RangeType value;
  for (const auto& element : rhs.space())
  {
    const auto geometry = element.geometry();
    const double volume = geometry.volume();
    auto local = rhs.localFunction(element);
    const QuadratureType quad(element, 5);
    for (std::size_t q = 0; q < quad.nop(); ++q)
    {
      f.evaluate(geometry.global(quad.point(q)), value);
      value *= quad.weight(q) * volume;
      local.axpy(quad[q], value);
    }
  }
}

#endif
