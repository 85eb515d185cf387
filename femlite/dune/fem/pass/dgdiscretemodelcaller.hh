#ifndef DUNE_FEM_PASS_DGDISCRETEMODELCALLER_HH
#define DUNE_FEM_PASS_DGDISCRETEMODELCALLER_HH

//! \file
//! \brief Evaluates the inputs a discrete model selects at the points of a DG pass.
//!
//! Inputs computed by the chain (the argument, earlier DG passes) are order-1 DG functions whose DoFs
//! lie element by element (3 R per element, component fastest); they are evaluated from the fixed
//! basis tables. Inserted functions are constant: their volume values come from their cache, and at
//! faces they are read only once, when the pass builds its face data.

#include <cstddef>
#include <tuple>
#include <utility>

#include <dune/common/fvector.hh>
#include <dune/fem/pass/dgpoints.hh>
#include <dune/fem/pass/dgtopology.hh>
#include <dune/fem/pass/pass.hh>

namespace Dune
{

  template<class DiscreteModelImp, class PreviousPassImp>
  class DGDiscreteModelCaller
  {
    template<class Sel>
    struct Types;
    template<int... ids>
    struct Types<Selector<ids...>>
    {
      typedef std::tuple<typename Impl::PassOfId<PreviousPassImp, ids>::type::RangeType...> ArgumentTuple;
      static constexpr int idList[sizeof...(ids)] = { ids... };
    };

  public:
    typedef DiscreteModelImp DiscreteModelType;
    typedef PreviousPassImp PreviousPassType;
    typedef typename DiscreteModelType::SelectorType SelectorType;
    typedef typename Types<SelectorType>::ArgumentTuple ArgumentTuple;
    static const int numArgs = SelectorType::size;

    explicit DGDiscreteModelCaller(const PreviousPassType& previous) : previous_(previous) {}

    //! all selected inputs at volume point q of element e; phi are the basis values there
    void volumeArguments(int e, int q, const double* phi, ArgumentTuple& args) const
    {
      fillVolume(e, q, phi, args, std::make_index_sequence<numArgs>());
    }

    //! the computed (non-constant) inputs of element e at a point with basis values phi
    void faceArguments(int e, const double* phi, ArgumentTuple& args) const
    {
      fillFace(e, phi, args, std::make_index_sequence<numArgs>());
    }

    //! the inserted (constant) inputs at local point x of an element
    template<class Entity>
    void constantArguments(const Entity& element, const FieldVector<double, 2>& x, ArgumentTuple& args) const
    {
      fillConstant(element, x, args, std::make_index_sequence<numArgs>());
    }

    //! lets every inserted input fill its cache
    void prepare() const { prepareAll(std::make_index_sequence<numArgs>()); }

  private:
    template<std::size_t i>
    const auto& input() const
    {
      return previous_.template find<Types<SelectorType>::idList[i]>();
    }

    template<int R, class Range>
    static void evaluateDG(const double* dofs, int e, const double* phi, Range& value)
    {
      const double* local = dofs + std::size_t(3 * R) * e;
      for(int c = 0; c < R; ++c)
        value[c] = local[c] * phi[0] + local[R + c] * phi[1] + local[2 * R + c] * phi[2];
    }

    template<std::size_t... i>
    void fillVolume(int e, int q, const double* phi, ArgumentTuple& args, std::index_sequence<i...>) const
    {
      (fillVolumeOne<i>(e, q, phi, args), ...);
    }
    template<std::size_t i>
    void fillVolumeOne(int e, int q, const double* phi, ArgumentTuple& args) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr(Pass::constant)
        std::get<i>(args) = pass.volumeValue(e, q);
      else
        evaluateDG<Pass::dimRange>(pass.dofs(), e, phi, std::get<i>(args));
    }

    template<std::size_t... i>
    void fillFace(int e, const double* phi, ArgumentTuple& args, std::index_sequence<i...>) const
    {
      (fillFaceOne<i>(e, phi, args), ...);
    }
    template<std::size_t i>
    void fillFaceOne(int e, const double* phi, ArgumentTuple& args) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr(!Pass::constant)
        evaluateDG<Pass::dimRange>(pass.dofs(), e, phi, std::get<i>(args));
    }

    template<class Entity, std::size_t... i>
    void fillConstant(const Entity& element, const FieldVector<double, 2>& x, ArgumentTuple& args,
                      std::index_sequence<i...>) const
    {
      (fillConstantOne<i>(element, x, args), ...);
    }
    template<std::size_t i, class Entity>
    void fillConstantOne(const Entity& element, const FieldVector<double, 2>& x, ArgumentTuple& args) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr(Pass::constant)
        std::get<i>(args) = pass.evaluate(element, x);
    }

    template<std::size_t... i>
    void prepareAll(std::index_sequence<i...>) const
    {
      (prepareOne<i>(), ...);
    }
    template<std::size_t i>
    void prepareOne() const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr(Pass::constant)
        pass.prepare();
    }

    const PreviousPassType& previous_;
  };

} // namespace Dune

#endif
