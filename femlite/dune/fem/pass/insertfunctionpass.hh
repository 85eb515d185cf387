#ifndef DUNE_FEM_PASS_INSERTFUNCTIONPASS_HH
#define DUNE_FEM_PASS_INSERTFUNCTIONPASS_HH

//! \file
//! \brief Pass that hands a fixed discrete function to the later passes of a chain.
//!
//! The function is taken by reference and must not change while the chain is in use: its values at
//! the DG volume points are cached on the first request (one array per point and component, element by
//! element), and the DG passes derive their face data
//! from it once.

#include <cfloat>
#include <memory>
#include <vector>

#include <dune/fem/pass/dgtopology.hh>
#include <dune/fem/pass/pass.hh>

namespace Dune
{

  template <class DiscreteFunctionImp, int passIdImp, class PreviousPassImp>
  class InsertFunctionPass
  {
  public:
    typedef PreviousPassImp PreviousPassType;
    typedef DiscreteFunctionImp DestinationType;
    typedef typename DestinationType::RangeType RangeType;
    static const int passId = passIdImp;
    static const int dimRange = RangeType::dimension;
    static const bool constant = true;

    InsertFunctionPass(const DestinationType& function, PreviousPassType& previous)
        : function_(function), previous_(previous)
    {
    }

    const DestinationType& function() const { return function_; }

    void compute() { previous_.compute(); }
    void setTime(double time)
    {
      time_ = time;
      previous_.setTime(time);
    }
    double time() const { return time_; }
    double timeStepEstimate() const { return DBL_MAX; }
    std::shared_ptr<const DGTopology> topology() const { return previous_.topology(); }

    template <int id>
    const auto& find() const
    {
      if constexpr (id == passId)
        return *this;
      else
        return previous_.template find<id>();
    }

    //! the function at local point x of an element
    template <class Entity>
    RangeType evaluate(const Entity& element, const FieldVector<double, 2>& x) const
    {
      RangeType value;
      function_.localFunction(element).evaluate(x, value);
      return value;
    }

    //! the function at volume point q of the element with index e (see prepare)
    RangeType volumeValue(int e, int q) const
    {
      RangeType value;
      for (int c = 0; c < dimRange; ++c)
        value[c] = volumeComponent(q, c)[e];
      return value;
    }

    //! component c at volume point q, element by element (see prepare)
    const double* volumeComponent(int q, int c) const
    {
      return volumeValues_.data() + std::size_t(q * dimRange + c) * elements_;
    }

    //! fills the cache of volume values (once)
    void prepare() const
    {
      previous_.prepare();
      if (!volumeValues_.empty())
        return;
      const auto& gridPart = function_.space().gridPart();
      elements_ = gridPart.indexSet().size(0);
      volumeValues_.resize(elements_ * DGReferenceTables::volumePoints * dimRange);
      for (auto it = gridPart.template begin<0>(); it != gridPart.template end<0>(); ++it)
      {
        const std::size_t e = gridPart.indexSet().index(*it);
        const auto local = function_.localFunction(*it);
        for (int q = 0; q < DGReferenceTables::volumePoints; ++q)
        {
          RangeType value;
          local.evaluate(DGReferenceTables::volumePoint(q), value);
          for (int c = 0; c < dimRange; ++c)
            volumeValues_[std::size_t(q * dimRange + c) * elements_ + e] = value[c];
        }
      }
    }

  private:
    const DestinationType& function_;
    PreviousPassType& previous_;
    double time_ = 0.0;
    //! component c at volume point q of element e at (q dimRange + c) elements + e
    mutable std::vector<double> volumeValues_;
    mutable std::size_t elements_ = 0;
  };

} // namespace Dune

#endif
