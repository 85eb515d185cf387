#ifndef WINDBUILD_WINDFIELD_HH
#define WINDBUILD_WINDFIELD_HH

//! \file
//! \brief The sampled wind as a function of the grid point, and the base of functions that carry a time.

#include <dune/fem/function/common/function.hh>

#include "winddata.hh"

//! A function with a time, set by its owner.
template <class FunctionSpace, class Impl>
class EvolutionFunction : public Dune::Fem::Function<FunctionSpace, Impl>
{
public:
  EvolutionFunction() : time(0.0) {}

  void setTime(double t) { time = t; }
  double getTime() const { return time; }

protected:
  double time;
};

namespace Problem
{

  //! Mean velocity of the wind samples within the sampling radius of a point, second component
  //! negated; (0, 0) out of reach of every sample. The samples are those of the process's reader.
  template <class FunctionSpace>
  class WindField : public EvolutionFunction<FunctionSpace, WindField<FunctionSpace>>
  {
  public:
    typedef typename FunctionSpace::DomainType DomainType;
    typedef typename FunctionSpace::RangeType RangeType;

    void evaluate(const DomainType& x, RangeType& value) const { WindDataReader::instance().mean(x, value); }
  };

} // namespace Problem

#endif
