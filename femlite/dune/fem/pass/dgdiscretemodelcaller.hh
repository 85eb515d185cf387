#ifndef DUNE_FEM_PASS_DGDISCRETEMODELCALLER_HH
#define DUNE_FEM_PASS_DGDISCRETEMODELCALLER_HH

//! \file
//! \brief Evaluates the inputs a discrete model selects at the points of a DG pass.
//!
//! Inputs computed by the chain (the argument, earlier DG passes) are order-1 DG functions whose DoFs
//! lie element by element (3 R per element, component fastest); they are evaluated from the fixed
//! basis tables. Inserted functions are constant: their volume values come from their cache, and at
//! faces they are read only once, when the pass builds its face data.
//! The lane forms evaluate W consecutive elements at once from their DoFs gathered into registers.

#include <array>
#include <cstddef>
#include <tuple>
#include <utility>

#include <dune/common/fvector.hh>
#include <dune/fem/pass/dgpoints.hh>
#include <dune/fem/pass/dgtopology.hh>
#include <dune/fem/pass/lanes.hh>
#include <dune/fem/pass/pass.hh>

namespace Dune
{

  template <class DiscreteModelImp, class PreviousPassImp>
  class DGDiscreteModelCaller
  {
    template <class Sel>
    struct Types;
    template <int... ids>
    struct Types<Selector<ids...>>
    {
      template <int id>
      using Pass = typename Impl::PassOfId<PreviousPassImp, id>::type;
      typedef std::tuple<typename Pass<ids>::RangeType...> ArgumentTuple;
      template <int W>
      using LaneArgumentTuple = std::tuple<std::array<Lanes<W>, Pass<ids>::dimRange>...>;
      //! the DoFs of the computed inputs on W elements (none for inserted ones)
      template <int W>
      using LaneDofTuple = std::tuple<std::array<Lanes<W>, Pass<ids>::constant ? 0 : 3 * Pass<ids>::dimRange>...>;
      static constexpr int idList[sizeof...(ids)] = {ids...};
    };

  public:
    typedef DiscreteModelImp DiscreteModelType;
    typedef PreviousPassImp PreviousPassType;
    typedef typename DiscreteModelType::SelectorType SelectorType;
    typedef typename Types<SelectorType>::ArgumentTuple ArgumentTuple;
    static const int numArgs = SelectorType::size;
    template <int W>
    using LaneArgumentTuple = typename Types<SelectorType>::template LaneArgumentTuple<W>;
    template <int W>
    using LaneDofTuple = typename Types<SelectorType>::template LaneDofTuple<W>;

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
    template <class Entity>
    void constantArguments(const Entity& element, const FieldVector<double, 2>& x, ArgumentTuple& args) const
    {
      fillConstant(element, x, args, std::make_index_sequence<numArgs>());
    }

    //! the DoFs of the computed inputs on the elements e, ..., e + W - 1
    template <int W>
    void gatherDofs(int e, LaneDofTuple<W>& dofs) const
    {
      gatherAll(e, dofs, std::make_index_sequence<numArgs>());
    }

    //! the DoFs on the elements e + 1, ..., e + W from those on e, ..., e + W - 1
    template <int W>
    void shiftDofs(int e, const LaneDofTuple<W>& dofs, LaneDofTuple<W>& next) const
    {
      shiftAll(e, dofs, next, std::make_index_sequence<numArgs>());
    }

    //! all selected inputs at volume point q of the elements e, ..., e + W - 1 (dofs from gatherDofs(e))
    template <int W>
    void volumeArguments(int e, int q, const double* phi, const LaneDofTuple<W>& dofs, LaneArgumentTuple<W>& args) const
    {
      fillVolumeLanes(e, q, phi, dofs, args, std::make_index_sequence<numArgs>());
    }

    //! the computed inputs at a point with basis values phi, from gathered DoFs
    template <int W>
    void faceArguments(const double* phi, const LaneDofTuple<W>& dofs, LaneArgumentTuple<W>& args) const
    {
      fillFaceLanes(phi, dofs, args, std::make_index_sequence<numArgs>());
    }

    //! lets every inserted input fill its cache
    void prepare() const { prepareAll(std::make_index_sequence<numArgs>()); }

  private:
    template <std::size_t i>
    const auto& input() const
    {
      return previous_.template find<Types<SelectorType>::idList[i]>();
    }

    template <int R, class Range>
    static void evaluateDG(const double* dofs, int e, const double* phi, Range& value)
    {
      const double* local = dofs + std::size_t(3 * R) * e;
      for (int c = 0; c < R; ++c)
        value[c] = local[c] * phi[0] + local[R + c] * phi[1] + local[2 * R + c] * phi[2];
    }

    template <std::size_t... i>
    void fillVolume(int e, int q, const double* phi, ArgumentTuple& args, std::index_sequence<i...>) const
    {
      (fillVolumeOne<i>(e, q, phi, args), ...);
    }
    template <std::size_t i>
    void fillVolumeOne(int e, int q, const double* phi, ArgumentTuple& args) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr (Pass::constant)
        std::get<i>(args) = pass.volumeValue(e, q);
      else
        evaluateDG<Pass::dimRange>(pass.dofs(), e, phi, std::get<i>(args));
    }

    template <int R, int W, class Range>
    static void evaluateDG(const std::array<Lanes<W>, 3 * R>& local, const double* phi, Range& value)
    {
      for (int c = 0; c < R; ++c)
        value[c] = local[c] * phi[0] + local[R + c] * phi[1] + local[2 * R + c] * phi[2];
    }

    template <int W, std::size_t... i>
    void gatherAll(int e, LaneDofTuple<W>& dofs, std::index_sequence<i...>) const
    {
      (gatherOne<i>(e, std::get<i>(dofs)), ...);
    }
    template <std::size_t i, int W, std::size_t size>
    void gatherOne(int e, std::array<Lanes<W>, size>& local) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr (!Pass::constant)
      {
        const double* first = pass.dofs() + std::size_t(size) * e;
        for (std::size_t k = 0; k < size; ++k)
          local[k] = Lanes<W>::strided(first + k, size);
      }
    }

    template <int W, std::size_t... i>
    void shiftAll(int e, const LaneDofTuple<W>& dofs, LaneDofTuple<W>& next, std::index_sequence<i...>) const
    {
      (shiftOne<i>(e, std::get<i>(dofs), std::get<i>(next)), ...);
    }
    template <std::size_t i, int W, std::size_t size>
    void shiftOne(int e, const std::array<Lanes<W>, size>& local, std::array<Lanes<W>, size>& next) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr (!Pass::constant)
      {
        const double* last = pass.dofs() + std::size_t(size) * (e + W);
        for (std::size_t k = 0; k < size; ++k)
          next[k] = Lanes<W>::shift(local[k], last[k]);
      }
    }

    template <int W, std::size_t... i>
    void fillVolumeLanes(int e, int q, const double* phi, const LaneDofTuple<W>& dofs, LaneArgumentTuple<W>& args,
                         std::index_sequence<i...>) const
    {
      (fillVolumeLane<i>(e, q, phi, dofs, args), ...);
    }
    template <std::size_t i, int W>
    void fillVolumeLane(int e, int q, const double* phi, const LaneDofTuple<W>& dofs, LaneArgumentTuple<W>& args) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      auto& value = std::get<i>(args);
      if constexpr (Pass::constant)
      {
        for (int c = 0; c < Pass::dimRange; ++c)
          value[c] = Lanes<W>::load(pass.volumeComponent(q, c) + e);
      }
      else
        evaluateDG<Pass::dimRange>(std::get<i>(dofs), phi, value);
    }

    template <int W, std::size_t... i>
    void fillFaceLanes(const double* phi, const LaneDofTuple<W>& dofs, LaneArgumentTuple<W>& args,
                       std::index_sequence<i...>) const
    {
      (fillFaceLane<i>(phi, dofs, args), ...);
    }
    template <std::size_t i, int W>
    void fillFaceLane(const double* phi, const LaneDofTuple<W>& dofs, LaneArgumentTuple<W>& args) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr (!Pass::constant)
        evaluateDG<Pass::dimRange>(std::get<i>(dofs), phi, std::get<i>(args));
    }

    template <std::size_t... i>
    void fillFace(int e, const double* phi, ArgumentTuple& args, std::index_sequence<i...>) const
    {
      (fillFaceOne<i>(e, phi, args), ...);
    }
    template <std::size_t i>
    void fillFaceOne(int e, const double* phi, ArgumentTuple& args) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr (!Pass::constant)
        evaluateDG<Pass::dimRange>(pass.dofs(), e, phi, std::get<i>(args));
    }

    template <class Entity, std::size_t... i>
    void fillConstant(const Entity& element, const FieldVector<double, 2>& x, ArgumentTuple& args,
                      std::index_sequence<i...>) const
    {
      (fillConstantOne<i>(element, x, args), ...);
    }
    template <std::size_t i, class Entity>
    void fillConstantOne(const Entity& element, const FieldVector<double, 2>& x, ArgumentTuple& args) const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr (Pass::constant)
        std::get<i>(args) = pass.evaluate(element, x);
    }

    template <std::size_t... i>
    void prepareAll(std::index_sequence<i...>) const
    {
      (prepareOne<i>(), ...);
    }
    template <std::size_t i>
    void prepareOne() const
    {
      const auto& pass = input<i>();
      typedef std::decay_t<decltype(pass)> Pass;
      if constexpr (Pass::constant)
        pass.prepare();
    }

    const PreviousPassType& previous_;
  };

} // namespace Dune

#endif
