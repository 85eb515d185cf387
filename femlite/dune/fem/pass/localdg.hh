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

#include <algorithm>
#include <cfloat>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <dune/common/fvector.hh>
#include <dune/fem/pass/dgdiscretemodelcaller.hh>
#include <dune/fem/pass/dgpoints.hh>
#include <dune/fem/pass/dgtopology.hh>
#include <dune/fem/pass/pass.hh>

namespace Dune
{

  namespace Impl
  {
    //! a discrete model may declare that it never reads the position at volume or face points
    template<class Model, class = void>
    struct UsesVolumePosition : std::true_type {};
    template<class Model>
    struct UsesVolumePosition<Model, std::void_t<decltype(Model::usesVolumePosition)>>
      : std::integral_constant<bool, Model::usesVolumePosition> {};
    template<class Model, class = void>
    struct UsesFacePosition : std::true_type {};
    template<class Model>
    struct UsesFacePosition<Model, std::void_t<decltype(Model::usesFacePosition)>>
      : std::integral_constant<bool, Model::usesFacePosition> {};
  } // namespace Impl

  template<class DiscreteModelImp, class PreviousPassImp, int passIdImp>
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
    static const int passId = passIdImp;
    static const int dimRange = DiscreteModelType::dimRange;
    static const bool constant = false;
    static_assert(DiscreteModelType::order == 1, "the DG pass is implemented for order 1");

    //! space is the result space (order-1 DG with dimRange components on the grid part of the chain)
    template<class Space>
    LocalDGPass(DiscreteModelType& model, PreviousPassType& previous, const Space& space)
      : model_(model), previous_(previous), caller_(previous), topology_(previous.topology())
    {
      if(!topology_)
        topology_ = std::make_shared<const DGTopology>(space.gridPart());
      if(std::size_t(space.size()) != std::size_t(3 * dimRange) * std::size_t(topology_->size()))
        DUNE_THROW(NotImplemented, "LocalDGPass needs an order-1 DG result space");
      const auto& gridPart = space.gridPart();
      build_ = [this, &gridPart]() { buildFaceData(gridPart); };
    }

    //! Fills the caches of the inserted inputs and the face data (once). Call it when the inserted
    //! functions hold their final values; the first application does it otherwise.
    void prepare()
    {
      previous_.prepare();
      if(!build_)
        return;
      caller_.prepare();
      build_();
      build_ = nullptr;
    }

    //! the result of the last compute()
    const double* dofs() const { return dofs_.data(); }

    //! lets the earlier passes provide their results, then computes this pass's result into its own storage
    void compute()
    {
      prepare();
      previous_.compute();
      if(dofs_.empty())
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

    void setTime(double time) { time_ = time; previous_.setTime(time); }
    double time() const { return time_; }

    //! the smallest of this pass's estimate and those of the earlier passes
    double timeStepEstimate() const { return std::min(dtEstimate(), previous_.timeStepEstimate()); }
    //! this pass's own estimate from its last application
    double dtEstimate() const { return dtMin_ * (1.0 / (2 * DiscreteModelType::order + 1)); }

    std::shared_ptr<const DGTopology> topology() const { return topology_; }

    template<int id>
    const auto& find() const
    {
      if constexpr(id == passId)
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
        for(int q = 0; q < T::volumePoints; ++q)
          T::basis(T::gauss[q % 2], T::gauss[q / 2], volume[q]);
        for(int f = 0; f < 4; ++f)
          for(int l = 0; l < T::facePoints; ++l)
          {
            const double side = (f & 1) ? 1.0 : 0.0;
            if(f < 2)
              T::basis(side, T::gauss[l], face[f][l]);
            else
              T::basis(T::gauss[l], side, face[f][l]);
          }
      }
    };

    template<class GridPart>
    void buildFaceData(const GridPart& gridPart)
    {
      const DGTopology& topo = *topology_;
      typename DiscreteModelType::FacePoint point;
      ArgumentTuple in, out;
      for(auto it = gridPart.template begin<0>(); it != gridPart.template end<0>(); ++it)
      {
        const int e = gridPart.indexSet().index(*it);
        const DGTopology::Cell& cell = topo.cell(e);
        for(auto iit = gridPart.ibegin(*it); iit != gridPart.iend(*it); ++iit)
        {
          const int f = iit->indexInInside();
          const int nb = topo.neighbor(e, f);
          if(!evaluated(e, f, nb) && !(nb < 0 && topo.boundary(e, f)))
            continue;
          for(int l = 0; l < T::facePoints; ++l)
          {
            facePoint(cell, f, l, point);
            caller_.constantArguments(*it, T::facePoint(f, l), in);
            if constexpr(storesFaceData)
            {
              if(nb >= 0)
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

    // The result is written only through dest; everything the loops read (tables, cell data, the
    // neighbour's partial sums) is held in locals so that stores to dest do not force reloads.
    void apply(double* dest)
    {
      const DGTopology& topo = *topology_;
      const int n = topo.size();
      std::fill(dest, dest + std::size_t(localSize) * n, 0.0);
      double dtMin = DBL_MAX;
      const FaceData none{};
      const FaceData* data = storesFaceData ? faceData_.data() : &none;

      // compile-time basis values: with the loops unrolled, the factors 1 and -1/+1 of the
      // basis at the Gauss points fold away (exact, so the sums are unchanged)
      constexpr BasisTables tables{};
      const auto& volumePhi = tables.volume;
      const auto& facePhi = tables.face;

      const double time = time_;

      for(int e = 0; e < n; ++e)
      {
        const DGTopology::Cell cell = topo.cell(e);
        const double volume = cell.volume();
        model_.setEntity(volume);
        double upd[localSize] = {};

        // volume part
        const double gradX = T::s / cell.hx;
        const double gradY = T::s / cell.hy;
#pragma GCC unroll 4
        for(int q = 0; q < T::volumePoints; ++q)
        {
          const double W = volume * T::volumeWeight(q);
          typename DiscreteModelType::VolumePoint vpoint;
          vpoint.time = time;
          ArgumentTuple args;
          JacobianRangeType flux;
          if constexpr(volumePositions)
            vpoint.x = DGTopology::global(cell, T::volumePoint(q));
          caller_.volumeArguments(e, q, volumePhi[q], args);
          model_.volumeFlux(vpoint, args, flux);
          for(int r = 0; r < R; ++r)
          {
            upd[R + r] += W * flux[r][0] * gradX;
            upd[2 * R + r] += W * flux[r][1] * gradY;
          }
          if constexpr(DiscreteModelType::hasSource)
          {
            RangeType source;
            const double estimate = model_.sourceTerm(vpoint, args, source);
            if(estimate > 2.0 * DBL_MIN)
              dtMin = std::min(dtMin, estimate);
            for(int r = 0; r < R; ++r)
              for(int k = 0; k < 3; ++k)
                upd[R * k + r] += W * source[r] * volumePhi[q][k];
          }
        }

        // faces (unrolled: the face index, normals and basis values become constants)
#pragma GCC unroll 4
        for(int f = 0; f < 4; ++f)
        {
          const int nb = topo.neighbor(e, f);
          double wsum = 0.0;
          double nbVolume = volume;
          typename DiscreteModelType::FacePoint fpoint;
          fpoint.time = time;
          if(nb >= 0)
          {
            if(!evaluated(e, f, nb))
              continue;
            nbVolume = topo.cell(nb).volume();
            model_.setNeighbor(nbVolume);
            double* destN = dest + std::size_t(localSize) * nb;
            // the neighbour's sums run in a local copy (same order of additions as in place)
            double nbUpd[localSize];
            std::copy(destN, destN + localSize, nbUpd);
            fpoint.normal = DGTopology::faceNormal(cell, f);
            fpoint.length = DGTopology::faceLength(cell, f);
#pragma GCC unroll 2
            for(int l = 0; l < T::facePoints; ++l)
            {
              if constexpr(facePositions)
                fpoint.x = DGTopology::global(cell, T::facePoint(f, l));
              const double* phiIn = facePhi[f][l];
              const double* phiOut = facePhi[f ^ 1][l];
              ArgumentTuple in, out;
              RangeType gIn, gOut;
              caller_.faceArguments(e, phiIn, in);
              caller_.faceArguments(nb, phiOut, out);
              const double ws = model_.interiorFaceFlux(fpoint, *data, in, out, gIn, gOut);
              if constexpr(storesFaceData)
                ++data;
              const double w = T::weight[l];
              wsum += w * ws;
              for(int k = 0; k < 3; ++k)
                for(int r = 0; r < R; ++r)
                {
                  upd[R * k + r] -= w * gIn[r] * phiIn[k];
                  nbUpd[R * k + r] += w * gOut[r] * phiOut[k];
                }
            }
            std::copy(nbUpd, nbUpd + localSize, destN);
          }
          else if(topo.boundary(e, f))
          {
            fpoint.normal = DGTopology::faceNormal(cell, f);
            fpoint.length = DGTopology::faceLength(cell, f);
#pragma GCC unroll 2
            for(int l = 0; l < T::facePoints; ++l)
            {
              if constexpr(facePositions)
                fpoint.x = DGTopology::global(cell, T::facePoint(f, l));
              const double* phiIn = facePhi[f][l];
              ArgumentTuple in;
              RangeType gIn;
              caller_.faceArguments(e, phiIn, in);
              const double ws = model_.boundaryFaceFlux(fpoint, *data, in, gIn);
              if constexpr(storesFaceData)
                ++data;
              const double w = T::weight[l];
              wsum += w * ws;
              for(int k = 0; k < 3; ++k)
                for(int r = 0; r < R; ++r)
                  upd[R * k + r] -= w * gIn[r] * phiIn[k];
            }
          }
          else
            continue;
          if(wsum > 2.0 * DBL_MIN)
            dtMin = std::min(dtMin, std::min(volume, nbVolume) / wsum);
        }

        double* destE = dest + std::size_t(localSize) * e;
        const double inverseVolume = 1.0 / volume;
        for(int k = 0; k < localSize; ++k)
          destE[k] = (destE[k] + upd[k]) * inverseVolume;
      }
      dtMin_ = dtMin;
    }

    DiscreteModelType& model_;
    PreviousPassType& previous_;
    CallerType caller_;
    std::shared_ptr<const DGTopology> topology_;
    double time_ = 0.0;
    double dtMin_ = DBL_MAX;
    std::function<void()> build_;
    std::vector<FaceData> faceData_;
    std::vector<double> dofs_;
  };

} // namespace Dune

#endif
