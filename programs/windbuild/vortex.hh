#ifndef WINDBUILD_VORTEX_HH
#define WINDBUILD_VORTEX_HH

//! \file
//! \brief A periodic pattern of vortex cells, neighbouring cells turning in opposite senses.

#include <cmath>

#include <dune/fem/function/common/function.hh>
#include <dune/fem/io/parameter.hh>

namespace Problem
{

  //! (-m sin(kx) cos(ky), m cos(kx) sin(ky)) with k = 2 pi density: the divergence-free field of the
  //! stream function -(m/k) sin(kx) sin(ky), of period 1/density in both coordinates.
  template <class FunctionSpace>
  class VortexFunction : public Dune::Fem::Function<FunctionSpace, VortexFunction<FunctionSpace>>
  {
  public:
    typedef typename FunctionSpace::DomainType DomainType;
    typedef typename FunctionSpace::RangeType RangeType;

    //! reads windbuild.vortex.magnitude, then windbuild.vortex.density
    VortexFunction()
    {
      Dune::Parameter::get("windbuild.vortex.magnitude", magnitude);
      Dune::Parameter::get("windbuild.vortex.density", density);
    }

    VortexFunction(double m, int d) : magnitude(m), density(d) {}

    void evaluate(const DomainType& p, RangeType& value) const
    {
      const double twoPi = 6.283185307179586;
      const double kx = p[0] * twoPi * double(density);
      const double ky = p[1] * twoPi * double(density);
      value[0] = -magnitude * std::sin(kx) * std::cos(ky);
      value[1] = magnitude * std::cos(kx) * std::sin(ky);
    }

    double magnitude = 0.0;
    int density = 0;
  };

} // namespace Problem

#endif
