#ifndef DUNE_FEM_PASS_LOCALDG_HH
#define DUNE_FEM_PASS_LOCALDG_HH

//! \file
//! \brief One DG pass of order 1: volume and face integrals of a discrete model, then the inverse mass.
//!
//! Per element E: sum over volume points of w|E| (F : grad phi + S phi), minus over faces the sum of
//! w g . phi; each interior (or periodic) face is evaluated once, from the element that comes first,
//! and its outside contribution is added to the neighbour's result; finally the result of E is
//! multiplied by 1/|E| (orthonormal basis). The time-step estimate is a third of the smallest
//! min(|E|, |N|) / sum(w * wave speed) over the faces. Everything that depends only on the grid and on
//! inserted functions is computed by the constructor; an application allocates nothing.
//!
//! Two loops give the same bits: the element loop (the reference), and a lane loop that evaluates W
//! consecutive elements at once wherever a run of elements has the same kinds of faces (along a row
//! of a structured grid) and the element loop elsewhere, with every sum in the element loop's order.
//! The lane loop is compiled twice, for the baseline instruction set (2 lanes) and for AVX2 (4 lanes),
//! and chosen at run time.

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include <dune/common/fvector.hh>
#include <dune/fem/pass/dgdiscretemodelcaller.hh>
#include <dune/fem/pass/dgpoints.hh>
#include <dune/fem/pass/dgtopology.hh>
#include <dune/fem/pass/lanes.hh>
#include <dune/fem/pass/pass.hh>

namespace Dune
{

  //! the loop a DG pass runs: the best one this processor has, or one of them by name
  enum class DGKernel
  {
    automatic,
    reference,
    portable,
    avx2
  };

  //! whether this processor runs kernel
  inline bool dgKernelAvailable(DGKernel kernel)
  {
    if (kernel == DGKernel::avx2)
      return __builtin_cpu_supports("avx2");
    return true;
  }

  namespace Impl
  {
    //! a discrete model may declare that it never reads the position at volume or face points
    template <class Model, class = void>
    struct UsesVolumePosition : std::true_type
    {
    };
    template <class Model>
    struct UsesVolumePosition<Model, std::void_t<decltype(Model::usesVolumePosition)>>
        : std::integral_constant<bool, Model::usesVolumePosition>
    {
    };
    template <class Model, class = void>
    struct UsesFacePosition : std::true_type
    {
    };
    template <class Model>
    struct UsesFacePosition<Model, std::void_t<decltype(Model::usesFacePosition)>>
        : std::integral_constant<bool, Model::usesFacePosition>
    {
    };
  } // namespace Impl

  template <class DiscreteModelImp, class PreviousPassImp, int passIdImp>
  class LocalDGPass
  {
  public:
    typedef DiscreteModelImp DiscreteModelType;
    typedef PreviousPassImp PreviousPassType;
    typedef typename DiscreteModelType::RangeType RangeType;
    typedef typename DiscreteModelType::JacobianRangeType JacobianRangeType;
    typedef typename DiscreteModelType::FaceData FaceData;
    typedef DGDiscreteModelCaller<DiscreteModelType, PreviousPassType> CallerType;
    typedef typename CallerType::ArgumentTuple ArgumentTuple;
    typedef typename Impl::ChainStart<PreviousPassType>::type::DestinationType::GridPartType GridPartType;
    static const int passId = passIdImp;
    static const int dimRange = DiscreteModelType::dimRange;
    static const bool constant = false;
    static_assert(DiscreteModelType::order == 1, "the DG pass is implemented for order 1");

    //! space is the result space (order-1 DG with dimRange components on the grid part of the chain)
    template <class Space>
    LocalDGPass(DiscreteModelType& model, PreviousPassType& previous, const Space& space)
        : model_(model), previous_(previous), caller_(previous), topology_(previous.topology())
    {
      if (!topology_)
        topology_ = std::make_shared<const DGTopology>(space.gridPart());
      if (std::size_t(space.size()) != std::size_t(3 * dimRange) * std::size_t(topology_->size()))
        DUNE_THROW(NotImplemented, "LocalDGPass needs an order-1 DG result space");
      static_assert(std::is_same<std::decay_t<decltype(space.gridPart())>, GridPartType>::value,
                    "the result space lives on the chain's grid part");
      gridPart_ = &space.gridPart();
    }

    //! Fills the caches of the inserted inputs and the face data (once). Call it when the inserted
    //! functions hold their final values; the first application does it otherwise.
    void prepare()
    {
      previous_.prepare();
      if (prepared_)
        return;
      caller_.prepare();
      buildFaceData(*gridPart_);
      buildRuns();
      prepared_ = true;
    }

    //! the result of the last compute()
    const double* dofs() const { return dofs_.data(); }

    //! lets the earlier passes provide their results, then computes this pass's result into its own storage
    void compute()
    {
      prepare();
      previous_.compute();
      if (dofs_.empty())
        dofs_.resize(std::size_t(3 * dimRange) * topology_->size());
      apply(dofs_.data());
    }

    //! as compute(), with the result written into dest (3 dimRange DoFs per element)
    void compute(double* dest)
    {
      prepare();
      previous_.compute();
      apply(dest);
    }

    void setTime(double time)
    {
      time_ = time;
      previous_.setTime(time);
    }

    //! selects the loop of the next applications (automatic: AVX2 lanes where available)
    void setKernel(DGKernel kernel)
    {
      if (!dgKernelAvailable(kernel))
        DUNE_THROW(NotImplemented, "this processor has no AVX2");
      kernel_ = kernel;
    }
    DGKernel kernel() const { return kernel_; }
    double time() const { return time_; }

    //! the smallest of this pass's estimate and those of the earlier passes
    double timeStepEstimate() const { return std::min(dtEstimate(), previous_.timeStepEstimate()); }
    //! this pass's own estimate from its last application
    double dtEstimate() const { return dtMin_ * (1.0 / (2 * DiscreteModelType::order + 1)); }

    std::shared_ptr<const DGTopology> topology() const { return topology_; }

    template <int id>
    const auto& find() const
    {
      if constexpr (id == passId)
        return *this;
      else
        return previous_.template find<id>();
    }

  private:
    typedef DGReferenceTables T;
    static constexpr int R = dimRange;
    static constexpr int localSize = 3 * R;
    static constexpr bool storesFaceData = !std::is_empty<FaceData>::value;
    static constexpr bool volumePositions = Impl::UsesVolumePosition<DiscreteModelType>::value;
    static constexpr bool facePositions = Impl::UsesFacePosition<DiscreteModelType>::value;

    //! basis values at the volume points and at the points of each reference face
    struct BasisTables
    {
      double volume[T::volumePoints][3] = {};
      double face[4][T::facePoints][3] = {};
      constexpr BasisTables()
      {
        for (int q = 0; q < T::volumePoints; ++q)
          T::basis(T::gauss[q % 2], T::gauss[q / 2], volume[q]);
        for (int f = 0; f < 4; ++f)
          for (int l = 0; l < T::facePoints; ++l)
          {
            const double side = (f & 1) ? 1.0 : 0.0;
            if (f < 2)
              T::basis(side, T::gauss[l], face[f][l]);
            else
              T::basis(T::gauss[l], side, face[f][l]);
          }
      }
    };

    template <class GridPart>
    void buildFaceData(const GridPart& gridPart)
    {
      const DGTopology& topo = *topology_;
      typename DiscreteModelType::FacePoint point;
      ArgumentTuple in, out;
      for (auto it = gridPart.template begin<0>(); it != gridPart.template end<0>(); ++it)
      {
        const int e = gridPart.indexSet().index(*it);
        const DGTopology::Cell& cell = topo.cell(e);
        for (auto iit = gridPart.ibegin(*it); iit != gridPart.iend(*it); ++iit)
        {
          const int f = iit->indexInInside();
          const int nb = topo.neighbor(e, f);
          if (!evaluated(e, f, nb) && !(nb < 0 && topo.boundary(e, f)))
            continue;
          for (int l = 0; l < T::facePoints; ++l)
          {
            facePoint(cell, f, l, point);
            caller_.constantArguments(*it, T::facePoint(f, l), in);
            if constexpr (storesFaceData)
            {
              if (nb >= 0)
              {
                caller_.constantArguments(iit->outside(), T::facePoint(f ^ 1, l), out);
                faceData_.push_back(model_.interiorFaceData(point, in, out));
              }
              else
                faceData_.push_back(model_.boundaryFaceData(point, in));
            }
          }
        }
      }
      faceData_.shrink_to_fit();
    }

    // The sums of an element's result, for double and for lanes: the weighted volume flux against the
    // basis gradients (s / h along each axis), and a value (source or face flux) against the basis values.
    template <class Real, class Flux>
    __attribute__((always_inline)) static void addVolumeFlux(Real* upd, const Real& weight, const Flux& flux,
                                                             const Real& gradX, const Real& gradY)
    {
      for (int r = 0; r < R; ++r)
      {
        upd[R + r] += weight * flux[r][0] * gradX;
        upd[2 * R + r] += weight * flux[r][1] * gradY;
      }
    }
    template <class Real, class Weight, class Range>
    __attribute__((always_inline)) static void add(Real* upd, const Weight& weight, const Range& value,
                                                   const double* phi)
    {
      for (int k = 0; k < 3; ++k)
        for (int r = 0; r < R; ++r)
          upd[R * k + r] += weight * value[r] * phi[k];
    }
    template <class Real, class Weight, class Range>
    __attribute__((always_inline)) static void subtract(Real* upd, const Weight& weight, const Range& value,
                                                        const double* phi)
    {
      for (int k = 0; k < 3; ++k)
        for (int r = 0; r < R; ++r)
          upd[R * k + r] -= weight * value[r] * phi[k];
    }

    //! an interior face is evaluated from the first of its two elements; a cell that is its own
    //! neighbour (one cell on a periodic axis) evaluates the face once, from its lower side
    static bool evaluated(int e, int f, int nb) { return nb > e || (nb == e && !(f & 1)); }

    void facePoint(const DGTopology::Cell& cell, int f, int l, typename DiscreteModelType::FacePoint& point) const
    {
      point.time = time_;
      point.x = DGTopology::global(cell, T::facePoint(f, l));
      point.normal = DGTopology::faceNormal(cell, f);
      point.length = DGTopology::faceLength(cell, f);
    }

    //! Kinds of face of a run of elements that the lane loop evaluates: the faces -x and +x join the
    //! elements e - 1 and e + 1 (only +x is evaluated here), each of -y and +y is skipped (evaluated from
    //! its other side, or no face), interior towards e + offset, or on the boundary.
    enum class FaceKind : std::uint8_t
    {
      skip,
      interior,
      boundary
    };
    struct Run
    {
      int start = 0, count = 0;
      FaceKind kind[2] = {FaceKind::skip, FaceKind::skip}; //!< faces 2 and 3
      int offset[2] = {0, 0};
      int entries = 0;        //!< face data entries per element
      int reach = INT_MAX;    //!< smallest offset of an interior face 2 or 3
      std::uint8_t first = 0; //!< the elements' firstTouch_ flags
      bool sameAs(const Run& r) const
      {
        return kind[0] == r.kind[0] && kind[1] == r.kind[1] && offset[0] == r.offset[0] && offset[1] == r.offset[1] &&
               first == r.first;
      }
    };

    //! firstTouch_ bits of an element: bit f, its face f is the first to add to the neighbour's sums
    //! (which then start from zero instead of from memory); untouched, nothing has added to its own
    //! sums when it is finished
    static constexpr std::uint8_t untouched = 1u << 4;

    //! the element's faces as a run of one, or false when the lane loop cannot take it
    bool classify(int e, Run& run) const
    {
      const DGTopology& topo = *topology_;
      run = Run();
      if (e == 0 || topo.neighbor(e, 0) != e - 1 || topo.neighbor(e, 1) != e + 1)
        return false;
      run.start = e;
      run.count = 1;
      run.first = firstTouch_[e];
      run.entries = T::facePoints;
      for (int side = 0; side < 2; ++side)
      {
        const int f = 2 + side;
        const int nb = topo.neighbor(e, f);
        if (nb == e)
          return false;
        if (nb > e)
        {
          run.kind[side] = FaceKind::interior;
          run.offset[side] = nb - e;
          run.reach = std::min(run.reach, nb - e);
        }
        else if (nb < 0 && topo.boundary(e, f))
          run.kind[side] = FaceKind::boundary;
        if (run.kind[side] != FaceKind::skip)
          run.entries += T::facePoints;
      }
      return true;
    }

    void buildRuns()
    {
      const DGTopology& topo = *topology_;
      const int n = topo.size();
      // which face adds first to each element's sums, in the order of the element loop
      firstTouch_.assign(n, 0);
      {
        std::vector<bool> touched(n, false);
        for (int e = 0; e < n; ++e)
        {
          for (int f = 0; f < 4; ++f)
          {
            const int nb = topo.neighbor(e, f);
            if (nb < 0 || !evaluated(e, f, nb))
              continue;
            if (!touched[nb])
              firstTouch_[e] |= std::uint8_t(1u << f);
            touched[nb] = true;
          }
          if (!touched[e])
            firstTouch_[e] |= untouched;
        }
      }
      runs_.clear();
      Run run;
      for (int e = 0; e < n; ++e)
      {
        if (!classify(e, run))
          continue;
        if (!runs_.empty() && runs_.back().start + runs_.back().count == e && runs_.back().sameAs(run))
          ++runs_.back().count;
        else
          runs_.push_back(run);
      }
      runs_.shrink_to_fit();
    }

    DGKernel resolvedKernel() const
    {
      if (kernel_ != DGKernel::automatic)
        return kernel_;
      static const bool avx2 = dgKernelAvailable(DGKernel::avx2);
      return avx2 ? DGKernel::avx2 : DGKernel::portable;
    }

    void apply(double* dest)
    {
      switch (resolvedKernel())
      {
      case DGKernel::reference:
        applyReference(dest);
        break;
      case DGKernel::avx2:
        applyAvx2(dest);
        break;
      default:
        applyPortable(dest);
      }
    }

    //! the element loop
    void applyReference(double* dest)
    {
      const int n = topology_->size();
      std::fill(dest, dest + std::size_t(localSize) * n, 0.0);
      double dtMin = DBL_MAX;
      const FaceData none{};
      const FaceData* data = storesFaceData ? faceData_.data() : &none;
      // compile-time basis values: with the loops unrolled, the factors 1 and -1/+1 of the
      // basis at the Gauss points fold away (exact, so the sums are unchanged)
      constexpr BasisTables tables{};
      for (int e = 0; e < n; ++e)
        applyElement(tables, e, dest, dtMin, data);
      dtMin_ = dtMin;
    }

    __attribute__((flatten)) void applyPortable(double* dest) { applyLanes<2>(dest); }
    __attribute__((target("avx2"), flatten)) void applyAvx2(double* dest) { applyLanes<4>(dest); }

    //! the lane loop: blocks of W elements in the runs, the element loop elsewhere, in element order
    template <int W>
    __attribute__((always_inline)) inline void applyLanes(double* dest)
    {
      // dest is not cleared: the first face that adds to an element's sums starts them from zero
      // (firstTouch_), and an element that no face reaches is finished from zero
      const int n = topology_->size();
      const std::uint8_t* first = firstTouch_.data();
      double dtMin = DBL_MAX;
      Lanes<W> laneMin(DBL_MAX);
      const FaceData none{};
      const FaceData* data = storesFaceData ? faceData_.data() : &none;
      constexpr BasisTables tables{};
      int e = 0;
      for (const Run& run : runs_)
      {
        for (; e < run.start; ++e)
          applyElement(tables, e, dest, dtMin, data, first);
        // a block must not write a neighbour that it also reads or writes through another face
        if (run.reach <= W)
          continue;
        for (; e + W <= run.start + run.count; e += W)
        {
          applyBlock<W>(tables, run, e, dest, data, laneMin);
          if constexpr (storesFaceData)
            data += std::size_t(W) * run.entries;
        }
        // the rest of a run in half-width blocks
        if constexpr (W == 4)
          if (e + 2 <= run.start + run.count)
          {
            Lanes<2> halfMin(DBL_MAX);
            applyBlock<2>(tables, run, e, dest, data, halfMin);
            dtMin = std::min(dtMin, std::min(halfMin[0], halfMin[1]));
            if constexpr (storesFaceData)
              data += std::size_t(2) * run.entries;
            e += 2;
          }
      }
      for (; e < n; ++e)
        applyElement(tables, e, dest, dtMin, data, first);
      for (int k = 0; k < W; ++k)
        dtMin = std::min(dtMin, laneMin[k]);
      dtMin_ = dtMin;
    }

    // The result is written only through dest; everything the loops read (tables, cell data, the
    // neighbour's partial sums) is held in locals so that stores to dest do not force reloads.
    //! first: the firstTouch_ flags, or null when dest starts cleared
    __attribute__((always_inline)) inline void applyElement(const BasisTables& tables, int e, double* dest,
                                                            double& dtMin, const FaceData*& data,
                                                            const std::uint8_t* first = nullptr)
    {
      const DGTopology& topo = *topology_;
      const auto& volumePhi = tables.volume;
      const auto& facePhi = tables.face;

      const double time = time_;

      {
        const DGTopology::Cell cell = topo.cell(e);
        const double volume = cell.volume();
        model_.setEntity(volume);
        double upd[localSize] = {};

        // volume part
        const double gradX = T::s / cell.hx;
        const double gradY = T::s / cell.hy;
#pragma GCC unroll 4
        for (int q = 0; q < T::volumePoints; ++q)
        {
          const double W = volume * T::volumeWeight(q);
          typename DiscreteModelType::VolumePoint vpoint;
          vpoint.time = time;
          ArgumentTuple args;
          JacobianRangeType flux;
          if constexpr (volumePositions)
            vpoint.x = DGTopology::global(cell, T::volumePoint(q));
          caller_.volumeArguments(e, q, volumePhi[q], args);
          model_.volumeFlux(vpoint, args, flux);
          addVolumeFlux(upd, W, flux, gradX, gradY);
          if constexpr (DiscreteModelType::hasSource)
          {
            RangeType source;
            const double estimate = model_.sourceTerm(vpoint, args, source);
            if (estimate > 2.0 * DBL_MIN)
              dtMin = std::min(dtMin, estimate);
            add(upd, W, source, volumePhi[q]);
          }
        }

        // faces (unrolled: the face index, normals and basis values become constants)
#pragma GCC unroll 4
        for (int f = 0; f < 4; ++f)
        {
          const int nb = topo.neighbor(e, f);
          double wsum = 0.0;
          double nbVolume = volume;
          typename DiscreteModelType::FacePoint fpoint;
          fpoint.time = time;
          if (nb >= 0)
          {
            if (!evaluated(e, f, nb))
              continue;
            nbVolume = topo.cell(nb).volume();
            model_.setNeighbor(nbVolume);
            double* destN = dest + std::size_t(localSize) * nb;
            // the neighbour's sums run in a local copy (same order of additions as in place)
            double nbUpd[localSize];
            if (first && (first[e] >> f & 1u))
              std::fill(nbUpd, nbUpd + localSize, 0.0);
            else
              std::copy(destN, destN + localSize, nbUpd);
            fpoint.normal = DGTopology::faceNormal(cell, f);
            fpoint.length = DGTopology::faceLength(cell, f);
#pragma GCC unroll 2
            for (int l = 0; l < T::facePoints; ++l)
            {
              if constexpr (facePositions)
                fpoint.x = DGTopology::global(cell, T::facePoint(f, l));
              const double* phiIn = facePhi[f][l];
              const double* phiOut = facePhi[f ^ 1][l];
              ArgumentTuple in, out;
              RangeType gIn, gOut;
              caller_.faceArguments(e, phiIn, in);
              caller_.faceArguments(nb, phiOut, out);
              const double ws = model_.interiorFaceFlux(fpoint, *data, in, out, gIn, gOut);
              if constexpr (storesFaceData)
                ++data;
              const double w = T::weight[l];
              wsum += w * ws;
              subtract(upd, w, gIn, phiIn);
              add(nbUpd, w, gOut, phiOut);
            }
            std::copy(nbUpd, nbUpd + localSize, destN);
          }
          else if (topo.boundary(e, f))
          {
            fpoint.normal = DGTopology::faceNormal(cell, f);
            fpoint.length = DGTopology::faceLength(cell, f);
#pragma GCC unroll 2
            for (int l = 0; l < T::facePoints; ++l)
            {
              if constexpr (facePositions)
                fpoint.x = DGTopology::global(cell, T::facePoint(f, l));
              const double* phiIn = facePhi[f][l];
              ArgumentTuple in;
              RangeType gIn;
              caller_.faceArguments(e, phiIn, in);
              const double ws = model_.boundaryFaceFlux(fpoint, *data, in, gIn);
              if constexpr (storesFaceData)
                ++data;
              const double w = T::weight[l];
              wsum += w * ws;
              subtract(upd, w, gIn, phiIn);
            }
          }
          else
            continue;
          if (wsum > 2.0 * DBL_MIN)
            dtMin = std::min(dtMin, std::min(volume, nbVolume) / wsum);
        }

        double* destE = dest + std::size_t(localSize) * e;
        const double inverseVolume = 1.0 / volume;
        for (int k = 0; k < localSize; ++k)
          destE[k] = (((first && (first[e] & untouched)) ? 0.0 : destE[k]) + upd[k]) * inverseVolume;
      }
    }

    //! the elements e, ..., e + W - 1 of a run, lane k holding element e + k; every value and every
    //! sum as in applyElement, so each lane gives the element loop's bits
    template <int W>
    __attribute__((always_inline)) inline void applyBlock(const BasisTables& tables, const Run& run, int e,
                                                          double* dest, const FaceData* data, Lanes<W>& laneMin)
    {
      typedef Lanes<W> L;
      typedef typename CallerType::template LaneArgumentTuple<W> LaneArguments;
      typedef typename CallerType::template LaneDofTuple<W> LaneDofs;
      typedef std::array<L, R> LaneRange;
      typedef std::conditional_t<storesFaceData, L, FaceData> LaneFaceData;
      static_assert(!storesFaceData || std::is_same<FaceData, double>::value, "face data of one double");
      const auto& volumePhi = tables.volume;
      const auto& facePhi = tables.face;
      const DGTopology& topo = *topology_;
      const double time = time_;

      auto faceData = [ data, &run ](int slot) __attribute__((always_inline))
      {
        if constexpr (storesFaceData)
          return L::strided(data + slot, run.entries);
        else
          return FaceData{};
      };

      const L x0 = L::load(topo.x0() + e), y0 = L::load(topo.y0() + e);
      const L hx = L::load(topo.hx() + e), hy = L::load(topo.hy() + e);
      const L volume = hx * hy;
      LaneDofs own;
      caller_.template gatherDofs<W>(e, own);
      std::array<L, localSize> upd;

      // volume part
      const L gradX = T::s / hx;
      const L gradY = T::s / hy;
#pragma GCC unroll 4
      for (int q = 0; q < T::volumePoints; ++q)
      {
        const L Wq = volume * T::volumeWeight(q);
        DGVolumePoint<2, L> vpoint;
        vpoint.time = time;
        LaneArguments args;
        std::array<std::array<L, 2>, R> flux;
        if constexpr (volumePositions)
        {
          const auto local = T::volumePoint(q);
          vpoint.x = {x0 + local[0] * hx, y0 + local[1] * hy};
        }
        caller_.template volumeArguments<W>(e, q, volumePhi[q], own, args);
        model_.volumeFlux(vpoint, args, flux);
        addVolumeFlux(upd.data(), Wq, flux, gradX, gradY);
        if constexpr (DiscreteModelType::hasSource)
        {
          LaneRange source;
          const L estimate = model_.sourceTerm(vpoint, args, source);
          laneMin = select(estimate > L(2.0 * DBL_MIN), min(laneMin, estimate), laneMin);
          add(upd.data(), Wq, source, volumePhi[q]);
        }
      }

      auto facePointAt = [&](int f, DGFacePoint<2, L>& fpoint) __attribute__((always_inline))
      {
        fpoint.time = time;
        const double sign = (f & 1) ? 1.0 : -1.0;
        if (f < 2)
          fpoint.normal = {L(sign) * hy, L(0.0)};
        else
          fpoint.normal = {L(0.0), L(sign) * hx};
        fpoint.length = (f < 2) ? hy : hx;
        fpoint.insideVolume = volume;
      };
      auto facePosition = [&](int f, int l, DGFacePoint<2, L>& fpoint) __attribute__((always_inline))
      {
        if constexpr (facePositions)
        {
          const auto local = T::facePoint(f, l);
          fpoint.x = {x0 + local[0] * hx, y0 + local[1] * hy};
        }
      };
      auto lower = [&laneMin](const L& bound, const L& wsum) __attribute__((always_inline))
      {
        laneMin = select(wsum > L(2.0 * DBL_MIN), min(laneMin, bound / wsum), laneMin);
      };

      // an interior face towards the elements e + offset, ..., evaluated once; its face data at slot
      auto interior = [&](int f, int offset, int slot) __attribute__((always_inline))
      {
        const L nbVolume = L::load(topo.hx() + e + offset) * L::load(topo.hy() + e + offset);
        LaneDofs other;
        if (offset == 1)
          caller_.template shiftDofs<W>(e, own, other);
        else
          caller_.template gatherDofs<W>(e + offset, other);
        double* destN = dest + std::size_t(localSize) * (e + offset);
        std::array<L, localSize> nbUpd;
        if (!(run.first >> f & 1u))
          for (int k = 0; k < localSize; ++k)
            nbUpd[k] = L::strided(destN + k, localSize);
        DGFacePoint<2, L> fpoint;
        facePointAt(f, fpoint);
        fpoint.outsideVolume = nbVolume;
        L wsum = 0.0;
#pragma GCC unroll 2
        for (int l = 0; l < T::facePoints; ++l)
        {
          facePosition(f, l, fpoint);
          const double* phiIn = facePhi[f][l];
          const double* phiOut = facePhi[f ^ 1][l];
          LaneArguments in, out;
          LaneRange gIn, gOut;
          caller_.template faceArguments<W>(phiIn, own, in);
          caller_.template faceArguments<W>(phiOut, other, out);
          const LaneFaceData value = faceData(slot + l);
          const L ws = model_.interiorFaceFlux(fpoint, value, in, out, gIn, gOut);
          const double w = T::weight[l];
          wsum += w * ws;
          subtract(upd.data(), w, gIn, phiIn);
          add(nbUpd.data(), w, gOut, phiOut);
        }
        for (int k = 0; k < localSize; ++k)
          nbUpd[k].storeStrided(destN + k, localSize);
        lower(min(volume, nbVolume), wsum);
      };

      auto boundary = [&](int f, int slot) __attribute__((always_inline))
      {
        DGFacePoint<2, L> fpoint;
        facePointAt(f, fpoint);
        L wsum = 0.0;
#pragma GCC unroll 2
        for (int l = 0; l < T::facePoints; ++l)
        {
          facePosition(f, l, fpoint);
          const double* phiIn = facePhi[f][l];
          LaneArguments in;
          LaneRange gIn;
          caller_.template faceArguments<W>(phiIn, own, in);
          const LaneFaceData value = faceData(slot + l);
          const L ws = model_.boundaryFaceFlux(fpoint, value, in, gIn);
          const double w = T::weight[l];
          wsum += w * ws;
          subtract(upd.data(), w, gIn, phiIn);
        }
        lower(min(volume, volume), wsum);
      };

      // faces in the element loop's order: +x, then -y and +y
      interior(1, 1, 0);
      int slot = T::facePoints;
      for (int side = 0; side < 2; ++side)
      {
        if (run.kind[side] == FaceKind::interior)
          interior(2 + side, run.offset[side], slot);
        else if (run.kind[side] == FaceKind::boundary)
          boundary(2 + side, slot);
        else
          continue;
        slot += T::facePoints;
      }

      double* destE = dest + std::size_t(localSize) * e;
      const L inverseVolume = 1.0 / volume;
      const bool fromZero = run.first & untouched;
      for (int k = 0; k < localSize; ++k)
        (((fromZero ? L(0.0) : L::strided(destE + k, localSize)) + upd[k]) * inverseVolume)
            .storeStrided(destE + k, localSize);
    }

    DiscreteModelType& model_;
    PreviousPassType& previous_;
    CallerType caller_;
    std::shared_ptr<const DGTopology> topology_;
    double time_ = 0.0;
    double dtMin_ = DBL_MAX;
    const GridPartType* gridPart_ = nullptr;
    bool prepared_ = false; //!< face data and runs are built
    DGKernel kernel_ = DGKernel::automatic;
    std::vector<FaceData> faceData_;
    std::vector<Run> runs_;
    std::vector<std::uint8_t> firstTouch_;
    std::vector<double> dofs_;
  };

} // namespace Dune

#endif
