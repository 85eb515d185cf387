#ifndef WINDBUILD_EQUILIBRATION_HH
#define WINDBUILD_EQUILIBRATION_HH

//! \file
//! \brief Shifts a wind field by the load vector of its mean non-negligible velocity.

#include <algorithm>
#include <cstddef>

#include <dune/fem/io/parameter.hh>
#include <dune/fem/quadrature/cachingquadrature.hh>

/** \brief u_i += factor * integral of mean . phi_i, factor from windbuild.equilbration.factor.
 *
 *  mean is the plain average of the field's values at the order-5 quadrature points where their length
 *  exceeds 1e-4 (quadrature weights play no part), or 0 when there is no such point.
 */
template <class DiscreteFunction>
void equilbrateSolution(DiscreteFunction& solution)
{
  typedef typename DiscreteFunction::DiscreteFunctionSpaceType SpaceType;
  typedef typename SpaceType::RangeType RangeType;
  typedef Dune::Fem::CachingQuadrature<typename SpaceType::GridPartType, 0> QuadratureType;

  DiscreteFunction correction(solution);
  correction.clear();

  RangeType sum(0.0), value;
  int count = 0;
  for (const auto& element : solution.space())
  {
    const auto local = solution.localFunction(element);
    const QuadratureType quad(element, 5);
    for (std::size_t q = 0; q < quad.nop(); ++q)
    {
      local.evaluate(quad[q], value);
      if (value.two_norm() > 1e-4)
      {
        sum += value;
        ++count;
      }
    }
  }
  RangeType mean = sum;
  mean /= double(std::max(count, 1));

  for (const auto& element : solution.space())
  {
    const double volume = element.geometry().volume();
    auto local = correction.localFunction(element);
    const QuadratureType quad(element, 5);
    for (std::size_t q = 0; q < quad.nop(); ++q)
    {
      RangeType load = mean;
      load *= quad.weight(q) * volume;
      local.axpy(quad[q], load);
    }
  }

  double factor = 0.0;
  Dune::Parameter::get("windbuild.equilbration.factor", factor);
  correction *= factor;
  solution += correction;
}

#endif
