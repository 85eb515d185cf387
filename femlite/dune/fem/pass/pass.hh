#ifndef DUNE_FEM_PASS_PASS_HH
#define DUNE_FEM_PASS_PASS_HH

//! \file
//! \brief Start of a pass chain: hands the operator's argument to the later passes.
//!
//! A chain is built back to front by template parameters: StartPass<DF, 0>, then
//! InsertFunctionPass<DF1, 1, Start>, then LocalDGPass<Model, Insert, 2>, ... Each pass knows its
//! predecessor and finds the pass of an id with find<id>(). Passes that compute (LocalDGPass) first
//! let their predecessors provide, then compute their own result.

#include <cfloat>
#include <memory>
#include <type_traits>

namespace Dune
{

  class DGTopology;

  //! first pass of a chain: the argument u (raw DoFs of a discrete function of type DF)
  template <class DiscreteFunctionImp, int passIdImp>
  class StartPass
  {
  public:
    typedef DiscreteFunctionImp DestinationType;
    typedef typename DestinationType::RangeType RangeType;
    static const int passId = passIdImp;
    static const int dimRange = RangeType::dimension;
    static const bool constant = false;

    //! the argument of the next applications
    void setArgument(const double* dofs) { dofs_ = dofs; }
    const double* dofs() const { return dofs_; }

    void compute() {}
    void prepare() const {}
    void setTime(double) {}
    double timeStepEstimate() const { return DBL_MAX; }
    std::shared_ptr<const DGTopology> topology() const { return nullptr; }

    template <int id>
    const StartPass& find() const
    {
      static_assert(id == passId, "no pass of this id in the chain");
      return *this;
    }

  private:
    const double* dofs_ = nullptr;
  };

  namespace Impl
  {
    //! the pass of a given id in the chain ending with Pass
    template <class Pass, int id, class = void>
    struct PassOfId
    {
      typedef typename PassOfId<typename Pass::PreviousPassType, id>::type type;
    };
    template <class Pass, int id>
    struct PassOfId<Pass, id, std::enable_if_t<Pass::passId == id>>
    {
      typedef Pass type;
    };

    //! the first pass of the chain ending with Pass (the one without a predecessor)
    template <class Pass, class = void>
    struct ChainStart
    {
      typedef Pass type;
    };
    template <class Pass>
    struct ChainStart<Pass, std::void_t<typename Pass::PreviousPassType>>
    {
      typedef typename ChainStart<typename Pass::PreviousPassType>::type type;
    };
  } // namespace Impl

} // namespace Dune

#endif
