#ifndef WINDBUILD_HEATMODEL_HH
#define WINDBUILD_HEATMODEL_HH

//! \file
//! \brief Diffusion coefficient of the wind smoothing: strong where no sample lies near, weaker where many do.

#include <dune/fem/io/parameter.hh>
#include <dune/fem/solver/timeprovider.hh>

#include "winddata.hh"

namespace Problem
{

  //! c(x) = dt weight eps / (n(x) + 1), n(x) the number of wind samples within reach of x and dt the
  //! time provider's current step, read at every evaluation.
  template <class FunctionSpace>
  class HeatModel
  {
  public:
    typedef typename FunctionSpace::DomainType DomainType;
    typedef Dune::Fem::TimeProviderBase TimeProviderType;

    //! reads windbuild.eps
    HeatModel(const TimeProviderType& timeProvider, double weight) : timeProvider_(&timeProvider), weight_(weight)
    {
      Dune::Parameter::get("windbuild.eps", eps_);
    }

    double coefficient(const DomainType& x) const
    {
      const int n = WindDataReader::instance().count(x);
      return timeProvider_->deltaT() * weight_ * eps_ / (n + 1);
    }

    double weight() const { return weight_; }
    double eps() const { return eps_; }

  private:
    const TimeProviderType* timeProvider_;
    double weight_;
    double eps_ = 0.0;
  };

} // namespace Problem

#endif
