#ifndef DUNE_ORVO_PLUMERUN_PROBLEM_HH
#define DUNE_ORVO_PLUMERUN_PROBLEM_HH

//! \file
//! \brief The transport problem: eruption parameters and the initial concentration.

#include <dune/common/fvector.hh>
#include <dune/fem/function/common/function.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/space/common/functionspace.hh>

namespace Dune
{

  //! Eruption of a vent: position, strength and radius of the source, diffusion of the cloud.
  //! As a function of the plane it is the initial concentration, zero everywhere.
  template <class GridType>
  class U0 : public Fem::Function<Fem::FunctionSpace<double, double, 2, 1>, U0<GridType>>
  {
  public:
    typedef Fem::FunctionSpace<double, double, 2, 1> FunctionSpaceType;
    typedef typename FunctionSpaceType::DomainType DomainType;
    typedef typename FunctionSpaceType::RangeType RangeType;

    //! reads dune_orvo.startTime, .vulcano.concentration, .vulcano.radius, .diffusion, .vulcano.position
    U0()
    {
      startTime = Parameter::getValue<double>("dune_orvo.startTime", 0.0);
      concentration = Parameter::getValue<double>("dune_orvo.vulcano.concentration");
      radius = Parameter::getValue<double>("dune_orvo.vulcano.radius");
      diffusion = Parameter::getValue<double>("dune_orvo.diffusion", 0.01);
      ventPosition = Parameter::getValue<FieldVector<double, 2>>("dune_orvo.vulcano.position");
    }

    void evaluate(const DomainType&, RangeType& value) const { value = 0.0; }
    void operator()(const DomainType& x, RangeType& value) const { evaluate(x, value); }

    double startTime = 0.0;
    FieldVector<double, 2> ventPosition;
    double concentration = 0.0;
    double radius = 0.0;
    double diffusion = 0.0;
  };

} // namespace Dune

#endif
