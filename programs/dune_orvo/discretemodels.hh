#ifndef DUNE_ORVO_PLUMERUN_DISCRETEMODELS_HH
#define DUNE_ORVO_PLUMERUN_DISCRETEMODELS_HH

//! \file
//! \brief Point formulas of the two DG passes: sigma = -grad u, then du/dt = -div(u v + eps sigma) + S.
//!
//! Interface seen by Dune::LocalDGPass (all inline, no virtual calls):
//! - Selector: the pass ids of the argument tuple; ConstantIds of them come from inserted functions and
//!   are read only in the face-data hooks and at volume points;
//! - setEntity(volume), setNeighbor(volume);
//! - volumeFlux(point, args, F), sourceTerm(point, args, s) -> time-step estimate (if hasSource);
//! - interiorFaceData(face, argsIn, argsOut), boundaryFaceData(face, argsIn): computed once per run from
//!   the inserted functions alone;
//! - interiorFaceFlux(face, data, argsIn, argsOut, gIn, gOut), boundaryFaceFlux(face, data, argsIn, g):
//!   return the wave speed.
//! The flux formulas are templates over the point's number type: a pass that evaluates several
//! elements at once hands them points, arguments and results whose numbers are Lanes (and, like every
//! function on lanes, they are always inlined).

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

#include <dune/common/fmatrix.hh>
#include <dune/common/fvector.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/pass/dgpoints.hh>
#include <dune/fem/pass/lanes.hh>

namespace Dune
{

  //! Gradient pass: sigma = -grad u with central interior fluxes and the inside value on the boundary.
  template <class ModelImp, int polynomialOrder, int velocityId, int uId>
  class AdvDiffDModel1
  {
  public:
    typedef ModelImp ModelType;
    typedef Selector<velocityId, uId> SelectorType;
    static const int order = polynomialOrder;
    static const int dimRange = 2;
    static const bool hasSource = false;
    static const bool usesVolumePosition = false;
    static const bool usesFacePosition = false;
    typedef FieldVector<double, 2> RangeType;
    typedef FieldMatrix<double, 2, 2> JacobianRangeType;
    typedef DGVolumePoint<2> VolumePoint;
    typedef DGFacePoint<2> FacePoint;
    struct FaceData
    {
    };

    explicit AdvDiffDModel1(const ModelType& m) : model(&m) {}

    void setEntity(double volume) { insideVolume = volume; }
    void setNeighbor(double volume) { outsideVolume = volume; }

    template <class Point, class Args, class Jacobian>
    [[gnu::always_inline]] void volumeFlux(const Point&, const Args& args, Jacobian& f) const
    {
      const auto u = std::get<1>(args)[0];
      f[0][0] = u;
      f[0][1] = 0.0;
      f[1][0] = 0.0;
      f[1][1] = u;
    }

    template <class Args>
    double sourceTerm(const VolumePoint&, const Args&, RangeType& s) const
    {
      s = 0.0;
      return 0.0;
    }

    template <class Args>
    FaceData interiorFaceData(const FacePoint&, const Args&, const Args&) const
    {
      return FaceData();
    }
    template <class Args>
    FaceData boundaryFaceData(const FacePoint&, const Args&) const
    {
      return FaceData();
    }

    template <class Point, class Args, class Range>
    [[gnu::always_inline]] typename Point::Field interiorFaceFlux(const Point& p, const FaceData&, const Args& in,
                                                                  const Args& out, Range& gIn, Range& gOut) const
    {
      const auto mean = 0.5 * (std::get<1>(in)[0] + std::get<1>(out)[0]);
      gIn[0] = mean * p.normal[0];
      gIn[1] = mean * p.normal[1];
      gOut = gIn;
      return 2.0 * diffusionSpeedFactor * model->timeStepDiffusion;
    }

    template <class Point, class Args, class Range>
    [[gnu::always_inline]] typename Point::Field boundaryFaceFlux(const Point& p, const FaceData&, const Args& in,
                                                                  Range& g) const
    {
      const auto u = std::get<1>(in)[0];
      g[0] = u * p.normal[0];
      g[1] = u * p.normal[1];
      return diffusionSpeedFactor * model->timeStepDiffusion;
    }

    double insideVolume = -1.0;
    double outsideVolume = -1.0;
    const ModelType* model;
    double diffusionSpeedFactor = 4.0;
  };

  //! Transport pass: upwind advection, interior-penalty diffusion, the pulsed source in the vent's disc,
  //! outflow only on the boundary.
  template <class ModelImp, class NumFluxImp, int polynomialOrder, int velocityId, int uId, int sigmaId>
  class AdvDiffDModel2
  {
  public:
    typedef ModelImp ModelType;
    typedef NumFluxImp NumFluxType;
    typedef Selector<velocityId, uId, sigmaId> SelectorType;
    static const int order = polynomialOrder;
    static const int dimRange = 1;
    static const bool hasSource = true;
    static const bool usesVolumePosition = true; // the source
    static const bool usesFacePosition = false;
    typedef FieldVector<double, 1> RangeType;
    typedef FieldMatrix<double, 1, 2> JacobianRangeType;
    typedef DGVolumePoint<2> VolumePoint;
    typedef DGFacePoint<2> FacePoint;
    //! interior faces: the mean wind's normal flux vn = 0.5 (v_in + v_out) . n;
    //! boundary faces: the outflow coefficient (v_in . n when it points outwards, else 0)
    typedef double FaceData;

    //! the source pulse Q exp(-pulseDecay t^2) (1 - exp(-pulseOnset t)): decay rate in 1 / time^2
    static constexpr double pulseDecay = 12.5;
    //! onset rate of the pulse, in 1 / time
    static constexpr double pulseOnset = 100.0;
    //! points with a squared distance to the vent above R^2 (1 + farMargin) + farFloor skip the exact
    //! test: the relative margin (no unit) covers the rounding of the squared distance, the floor (a
    //! squared length) keeps the test for R = 0 and for radii whose square underflows
    static constexpr double farMargin = 1e-7;
    static constexpr double farFloor = 1e-300;

    AdvDiffDModel2(const ModelType& m, const NumFluxType& flux)
        : model(&m), numericalFlux(&flux), penalty(Parameter::getValue<double>("dgdiffusionflux.penalty", 1.5))
    {
      const double r = m.problem.radius;
      farSquared_ = (r >= 0.0) ? (1.0 + farMargin) * r * r + farFloor : -1.0;
    }

    void setEntity(double volume) { insideVolume = volume; }
    void setNeighbor(double volume)
    {
      outsideVolume = volume;
      penaltyScale_ = penaltyScale(insideVolume, outsideVolume);
    }

    template <class Point, class Args, class Jacobian>
    [[gnu::always_inline]] void volumeFlux(const Point&, const Args& args, Jacobian& f) const
    {
      const auto& v = std::get<0>(args);
      const auto u = std::get<1>(args)[0];
      const auto& sigma = std::get<2>(args);
      const double eps = model->diffusionCoefficient;
      f[0][0] = u * v[0] + eps * sigma[0];
      f[0][1] = u * v[1] + eps * sigma[1];
    }

    //! S = Q exp(-12.5 t^2) (1 - exp(-100 t)) inside the closed disc of radius R around the vent
    template <class Args>
    double sourceTerm(const VolumePoint& p, const Args&, RangeType& s) const
    {
      s = 0.0;
      const auto& problem = model->problem;
      const double dx = p.x[0] - problem.ventPosition[0];
      const double dy = p.x[1] - problem.ventPosition[1];
      const double d2 = dx * dx + dy * dy;
      // points clearly outside the disc skip the square root; the test itself is R >= dist
      if (d2 <= farSquared_ && problem.radius >= std::sqrt(d2))
      {
        // the pulse depends on the time alone: evaluate it once per time
        if (p.time != pulseTime_)
        {
          pulseTime_ = p.time;
          pulse_ =
              problem.concentration * std::exp(-pulseDecay * p.time * p.time) * (1.0 - std::exp(-pulseOnset * p.time));
        }
        s[0] = pulse_;
      }
      return 0.0;
    }

    //! the same at W points at once; lanes near the vent take the formula above
    template <int W, class Args, class Range>
    [[gnu::always_inline]] Lanes<W> sourceTerm(const DGVolumePoint<2, Lanes<W>>& p, const Args& args, Range& s) const
    {
      const auto& problem = model->problem;
      const Lanes<W> dx = p.x[0] - problem.ventPosition[0];
      const Lanes<W> dy = p.x[1] - problem.ventPosition[1];
      s[0] = 0.0;
      if (!any(dx * dx + dy * dy <= Lanes<W>(farSquared_)))
        return 0.0;
      Lanes<W> estimate;
      for (int k = 0; k < W; ++k)
      {
        VolumePoint point;
        point.time = p.time;
        point.x = {p.x[0][k], p.x[1][k]};
        RangeType value;
        estimate.set(k, sourceTerm(point, args, value));
        s[0].set(k, value[0]);
      }
      return estimate;
    }

    template <class Args>
    FaceData interiorFaceData(const FacePoint& p, const Args& in, const Args& out) const
    {
      const auto& vIn = std::get<0>(in);
      const auto& vOut = std::get<0>(out);
      return 0.5 * ((vIn[0] + vOut[0]) * p.normal[0] + (vIn[1] + vOut[1]) * p.normal[1]);
    }

    template <class Args>
    FaceData boundaryFaceData(const FacePoint& p, const Args& in) const
    {
      const auto& v = std::get<0>(in);
      const double vb = (v[0] * p.normal[0] + v[1] * p.normal[1]) / p.length;
      return vb > 0.0 ? vb * p.length : 0.0;
    }

    template <class Point, class Args, class Range>
    [[gnu::always_inline]] typename Point::Field interiorFaceFlux(const Point& p, const typename Point::Field& vn,
                                                                  const Args& in, const Args& out, Range& gIn,
                                                                  Range& gOut) const
    {
      typedef typename Point::Field Real;
      const Real uIn = std::get<1>(in)[0];
      const Real uOut = std::get<1>(out)[0];
      const auto& sIn = std::get<2>(in);
      const auto& sOut = std::get<2>(out);
      const double eps = model->diffusionCoefficient;
      const Real upwind = select(vn > Real(0.0), uIn, uOut);
      // K = P eps |n|^2 / (0.5 (|E| + |N|))
      const Real K = penaltyScaleAt(p) * (p.length * p.length);
      const Real sigmaN = (sIn[0] + sOut[0]) * p.normal[0] + (sIn[1] + sOut[1]) * p.normal[1];
      gIn[0] = upwind * vn + 0.5 * eps * sigmaN + K * (uIn - uOut);
      gOut = gIn;
      return max(diffusionSpeedFactor * K, abs(vn));
    }

    template <class Point, class Args, class Range>
    [[gnu::always_inline]] typename Point::Field boundaryFaceFlux(const Point&, const typename Point::Field& outflow,
                                                                  const Args& in, Range& g) const
    {
      g[0] = outflow * std::get<1>(in)[0];
      return 0.0;
    }

    double insideVolume = -1.0;
    double outsideVolume = -1.0;
    const ModelType* model;
    const NumFluxType* numericalFlux;
    double penalty;
    double diffusionSpeedFactor = 4.0;

  private:
    template <class Real>
    [[gnu::always_inline]] Real penaltyScale(const Real& inside, const Real& outside) const
    {
      return penalty * model->diffusionCoefficient / (0.5 * (inside + outside));
    }
    //! a scalar pass has set the neighbour; lanes carry both volumes in the point
    double penaltyScaleAt(const FacePoint&) const { return penaltyScale_; }
    template <int W>
    [[gnu::always_inline]] Lanes<W> penaltyScaleAt(const DGFacePoint<2, Lanes<W>>& p) const
    {
      return penaltyScale(p.insideVolume, p.outsideVolume);
    }

    double farSquared_ = 0.0;
    double penaltyScale_ = 0.0;
    mutable double pulseTime_ = std::numeric_limits<double>::quiet_NaN();
    mutable double pulse_ = 0.0;
  };

} // namespace Dune

#endif
