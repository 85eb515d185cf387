#ifndef DUNE_FEM_SOLVER_ODE_IMPLICITMIDPOINT_HH
#define DUNE_FEM_SOLVER_ODE_IMPLICITMIDPOINT_HH

//! \file
//! \brief Implicit midpoint rule on raw DoF arrays: Newton with a matrix-free GMRES(m) and cfl adaptation.
//!
//! The operator type needs size(), setTime(double), operator()(const double* u, double* f) const and
//! timeStepEstimate() const. All work vectors are allocated once, by the constructor.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <iostream>
#include <sstream>
#include <vector>

#include <dune/common/exceptions.hh>

#include <dune/fem/solver/ode/timeproviderbase.hh>

namespace DuneODE
{

  //! Everything the implicit solver is configured with (filled from the parameter table by ImplicitOdeSolver).
  struct ImplicitSettings
  {
    enum Verbosity
    {
      none = 0,
      noconv = 1,
      cfl = 2,
      full = 3
    };

    int minIterations = 14;   //!< fewer linear iterations per step than this let the cfl grow
    int maxIterations = 16;   //!< more linear iterations per step than this make the cfl shrink
    double cflIncrease = 1.1; //!< growth factor sigma
    Verbosity verbose = none;
    double cflStart = 1.0;
    double cflMax = DBL_MAX;
    int gmresCycles = 15; //!< restart length m
    double linearTolerance = 1e-8;
    bool linearRelative = false;   //!< tolerance relative to |b| instead of absolute
    int linearIterations = 1000;   //!< per linear solve
    double newtonTolerance = 1e-6; //!< absolute, on |update|_2
    int newtonIterations = 1000;
  };

  //! Work counters, for diagnostics and benchmarks.
  struct SolverCounters
  {
    long operatorCalls = 0;
    long linearIterations = 0;
    long newtonIterations = 0;
    long steps = 0;
    long failedSteps = 0;
  };

  namespace Impl
  {
    //! a dot product in four partial sums (entry i goes to sum i mod 4), added up at the end; the
    //! products can be added chunk by chunk (chunks of a multiple of four entries) in the same order
    struct Dot
    {
      double s[4] = {0.0, 0.0, 0.0, 0.0};
      void add(const double* a, const double* b, std::size_t begin, std::size_t end)
      {
        // the sums in locals: a and b might alias s for the compiler
        double s0 = s[0], s1 = s[1], s2 = s[2], s3 = s[3];
        std::size_t i = begin;
        for (; i + 4 <= end; i += 4)
        {
          s0 += a[i] * b[i];
          s1 += a[i + 1] * b[i + 1];
          s2 += a[i + 2] * b[i + 2];
          s3 += a[i + 3] * b[i + 3];
        }
        s[0] = s0, s[1] = s1, s[2] = s2, s[3] = s3;
        for (; i < end; ++i)
          s[i % 4] += a[i] * b[i];
      }
      double sum() const { return (s[0] + s[1]) + (s[2] + s[3]); }
    };

    inline double dot(const double* a, const double* b, std::size_t n)
    {
      Dot d;
      d.add(a, b, 0, n);
      return d.sum();
    }

    //! vectors are swept in chunks that stay in the first-level cache while several vectors meet them
    constexpr std::size_t chunk = 512;
  } // namespace Impl

  //! One-stage DIRK with A = 1/2, b = 1, c = 1/2 (implicit midpoint rule, order 2).
  template <class Op>
  class ImplicitMidpoint
  {
  public:
    ImplicitMidpoint(Op& op, Dune::Fem::TimeProviderBase& tp, const ImplicitSettings& settings)
        : op_(op), tp_(tp), s_(checked(settings)), n_(op.size()), cfl_(settings.cflStart), U_(n_), fU_(n_), y_(n_),
          shifted_(n_), V_((std::size_t(s_.gmresCycles) + 1) * n_),
          H_((std::size_t(s_.gmresCycles) + 1) * std::size_t(s_.gmresCycles)), cs_(s_.gmresCycles), sn_(s_.gmresCycles),
          g_(std::size_t(s_.gmresCycles) + 1), z_(s_.gmresCycles), basisNorm2_(std::size_t(s_.gmresCycles) + 1),
          dots_(std::size_t(s_.gmresCycles) + 1)
    {
    }

    //! the current cfl factor
    double cfl() const { return cfl_; }
    //! whether the last step converged (its result was taken)
    bool converged() const { return converged_; }
    //! total linear iterations of the last step
    int lastLinearIterations() const { return lastLinear_; }
    const SolverCounters& counters() const { return counters_; }

    //! one operator application on u at time t, so that the operator holds a time-step estimate
    void initializeEstimate(const double* u, double t)
    {
      op_.setTime(t);
      apply(u, fU_.data());
      tp_.provideTimeStepEstimate(op_.timeStepEstimate());
    }

    //! Advances u by one step of the provider's current size; u is unchanged when the step fails.
    void solve(double* u)
    {
      const double dt = tp_.deltaT();
      const double t = tp_.time();
      const double lambda = 0.5 * dt;
      tau_ = t + 0.5 * dt;
      lambda_ = lambda;
      const std::size_t n = n_;

      // u itself stays untouched until the step has succeeded
      // predictor: explicit Euler to the stage
      op_.setTime(tau_);
      apply(u, fU_.data());
      for (std::size_t i = 0; i < n; ++i)
        U_[i] = u[i] + lambda * fU_[i];

      int linear = 0;
      int newton = 0;
      bool ok = false;
      while (true)
      {
        op_.setTime(tau_);
        apply(U_.data(), fU_.data());
        normU_ = std::sqrt(Impl::dot(U_.data(), U_.data(), n));

        int its = 0;
        const bool linearOk = gmres(u, y_.data(), its);
        linear += its;
        if (!linearOk)
          break;

        for (std::size_t i = 0; i < n; ++i)
          U_[i] -= y_[i];
        ++newton;
        const double update = std::sqrt(Impl::dot(y_.data(), y_.data(), n));
        if (update < s_.newtonTolerance)
        {
          ok = newton < s_.newtonIterations;
          break;
        }
        if (newton >= s_.newtonIterations)
          break;
      }

      counters_.linearIterations += linear;
      counters_.newtonIterations += newton;
      lastLinear_ = linear;
      converged_ = ok;

      if (ok)
      {
        for (std::size_t i = 0; i < n; ++i)
          u[i] = -u[i] + 2.0 * U_[i];
        ++counters_.steps;
      }
      else
        ++counters_.failedSteps;

      adaptCfl(ok, linear, dt, newton);
    }

  private:
    //! the settings, refused before any work vector is sized from them
    static const ImplicitSettings& checked(const ImplicitSettings& settings)
    {
      if (settings.gmresCycles < 1)
        DUNE_THROW(Dune::InvalidStateException, "GMRES needs at least one cycle, got " << settings.gmresCycles);
      return settings;
    }

    void apply(const double* u, double* f)
    {
      ++counters_.operatorCalls;
      op_(u, f);
    }

    //! f(U_ + eps p) into result, with pp = p . p; returns lambda / eps for finishProduct
    double shiftedApply(const double* p, double pp, double* result)
    {
      const std::size_t n = n_;
      const double eps = (pp > DBL_EPSILON) ? std::sqrt((1.0 + normU_) * DBL_EPSILON / pp) : std::sqrt(DBL_EPSILON);
      for (std::size_t i = 0; i < n; ++i)
        shifted_[i] = U_[i] + eps * p[i];
      op_.setTime(tau_);
      apply(shifted_.data(), result); // result and p are different arrays
      return lambda_ / eps;
    }

    //! (I - lambda J) p on the entries [begin, end), matrix-free around U_ with fU_ = f(U_)
    void finishProduct(const double* p, double scale, double* result, std::size_t begin, std::size_t end) const
    {
      const double* fU = fU_.data();
      for (std::size_t i = begin; i < end; ++i)
        result[i] = p[i] - scale * (result[i] - fU[i]);
    }

    //! (I - lambda J) p
    void jacobianProduct(const double* p, double* result)
    {
      const double scale = shiftedApply(p, Impl::dot(p, p, n_), result);
      finishProduct(p, scale, result, 0, n_);
    }

    //! Restarted GMRES without preconditioner for (I - lambda J) y = F, from y = 0, with the Newton
    //! residual F = U - lambda f(U) - u formed where it is needed (it is not stored).
    //! Success iff the residual met the tolerance within fewer than the allowed iterations.
    bool gmres(const double* u, double* y, int& iterations)
    {
      const std::size_t n = n_;
      const int m = s_.gmresCycles;
      const double lambda = lambda_;
      const double* U = U_.data();
      const double* fU = fU_.data();
      auto b = [U, fU, u, lambda](std::size_t i) { return U[i] - lambda * fU[i] - u[i]; };
      double tol = s_.linearTolerance;
      if (s_.linearRelative)
      {
        double bb = 0.0;
        for (std::size_t i = 0; i < n; ++i)
          bb += b(i) * b(i);
        tol *= std::sqrt(bb);
      }
      for (std::size_t i = 0; i < n; ++i)
        y[i] = 0.0;
      iterations = 0;
      bool first = true;

      while (true)
      {
        // r = b - A y, kept in the first basis vector; A 0 = 0 exactly, so the first cycle needs no product
        double* v0 = basis(0);
        if (first)
        {
          for (std::size_t i = 0; i < n; ++i)
            v0[i] = b(i);
        }
        else
        {
          jacobianProduct(y, v0);
          for (std::size_t i = 0; i < n; ++i)
            v0[i] = b(i) - v0[i];
        }
        first = false;
        const double beta = std::sqrt(Impl::dot(v0, v0, n));
        // a zero residual is exact whatever the tolerance (a relative one is 0 for b = 0)
        if (beta < tol || beta == 0.0)
          return iterations < s_.linearIterations;
        if (iterations >= s_.linearIterations)
          return false;

        const double inverseBeta = 1.0 / beta;
        basisNorm2_[0] = scaleAndNorm(v0, inverseBeta);
        std::fill(g_.begin(), g_.end(), 0.0);
        g_[0] = beta;

        int j = 0;
        bool met = false;
        for (; j < m; ++j)
        {
          double* vn = basis(j + 1);
          const double* vj = basis(j);
          const double scale = shiftedApply(vj, basisNorm2_[j], vn);
          ++iterations;
          // classical Gram-Schmidt, one pass: the product is finished and met with every basis vector
          // chunk by chunk, then the projections are taken off and the norm summed in a second sweep
          Impl::Dot* dots = dots_.data();
          for (int i = 0; i <= j; ++i)
            dots[i] = Impl::Dot();
          for (std::size_t begin = 0; begin < n; begin += Impl::chunk)
          {
            const std::size_t end = std::min(n, begin + Impl::chunk);
            finishProduct(vj, scale, vn, begin, end);
            for (int i = 0; i <= j; ++i)
              dots[i].add(vn, basis(i), begin, end);
          }
          for (int i = 0; i <= j; ++i)
            h(i, j) = dots[i].sum();
          Impl::Dot norm;
          for (std::size_t begin = 0; begin < n; begin += Impl::chunk)
          {
            const std::size_t end = std::min(n, begin + Impl::chunk);
            for (int i = 0; i <= j; ++i)
            {
              const double hij = h(i, j);
              const double* vi = basis(i);
              for (std::size_t k = begin; k < end; ++k)
                vn[k] -= hij * vi[k];
            }
            norm.add(vn, vn, begin, end);
          }
          const double hn = std::sqrt(norm.sum());
          h(j + 1, j) = hn;
          if (hn > 0.0)
          {
            basisNorm2_[j + 1] = scaleAndNorm(vn, 1.0 / hn);
          }
          else
            basisNorm2_[j + 1] = 0.0;
          // previous rotations on the new column, then a new one
          for (int i = 0; i < j; ++i)
          {
            const double a = h(i, j), c = h(i + 1, j);
            h(i, j) = cs_[i] * a + sn_[i] * c;
            h(i + 1, j) = -sn_[i] * a + cs_[i] * c;
          }
          const double a = h(j, j), c = h(j + 1, j);
          const double rho = std::hypot(a, c);
          if (rho == 0.0)
          {
            // the operator annihilated the Krylov vector: nothing more to gain in this cycle
            cs_[j] = 1.0;
            sn_[j] = 0.0;
            break;
          }
          cs_[j] = a / rho;
          sn_[j] = c / rho;
          h(j, j) = rho;
          h(j + 1, j) = 0.0;
          g_[j + 1] = -sn_[j] * g_[j];
          g_[j] = cs_[j] * g_[j];
          if (std::abs(g_[j + 1]) < tol)
          {
            met = true;
            ++j;
            break;
          }
          if (iterations >= s_.linearIterations)
          {
            ++j;
            break;
          }
        }

        // back substitution and update
        for (int i = j - 1; i >= 0; --i)
        {
          double sum = g_[i];
          for (int k = i + 1; k < j; ++k)
            sum -= h(i, k) * z_[k];
          z_[i] = sum / h(i, i);
        }
        for (std::size_t begin = 0; begin < n; begin += Impl::chunk)
        {
          const std::size_t end = std::min(n, begin + Impl::chunk);
          for (int i = 0; i < j; ++i)
          {
            const double zi = z_[i];
            const double* vi = basis(i);
            for (std::size_t k = begin; k < end; ++k)
              y[k] += zi * vi[k];
          }
        }

        if (met)
          return iterations < s_.linearIterations;
        if (iterations >= s_.linearIterations)
          return false;
        if (j == 0)
          return false; // no progress possible
      }
    }

    //! v *= factor; returns v . v afterwards
    double scaleAndNorm(double* v, double factor) const
    {
      Impl::Dot norm;
      for (std::size_t begin = 0; begin < n_; begin += Impl::chunk)
      {
        const std::size_t end = std::min(n_, begin + Impl::chunk);
        for (std::size_t k = begin; k < end; ++k)
          v[k] *= factor;
        norm.add(v, v, begin, end);
      }
      return norm.sum();
    }

    void adaptCfl(bool ok, int linear, double dt, int newton)
    {
      double factor = 1.0;
      if (!ok)
        factor = 0.5;
      else if (linear < s_.minIterations)
        factor = s_.cflIncrease;
      else if (linear > s_.maxIterations)
        factor = double(s_.maxIterations) / (s_.cflIncrease * double(linear));

      if (!(factor >= DBL_MIN && factor <= DBL_MAX))
      {
        std::ostringstream text;
        text << factor;
        DUNE_THROW(Dune::InvalidStateException, "invalid cfl factor: " << text.str());
      }
      // no growth while the step size is held by an upper bound: it would have no effect now and
      // give an oversized step once the bound is gone
      if (factor > 1.0 && tp_.timeStepBounded())
        factor = 1.0;

      const double before = cfl_;
      if (factor < 1.0 || cfl_ <= s_.cflMax)
        cfl_ *= factor;

      if (ok)
      {
        tp_.provideTimeStepEstimate(cfl_ * op_.timeStepEstimate());
        if (s_.verbose >= ImplicitSettings::cfl && cfl_ != before)
          std::cerr << " New cfl number is: " << cfl_ << ", iterations per time step(ILS: " << linear
                    << ", Newton: " << newton << ")" << std::endl;
      }
      else
      {
        tp_.provideTimeStepEstimate(cfl_ * dt);
        tp_.invalidateTimeStep();
        if (s_.verbose >= ImplicitSettings::noconv)
          std::cerr << "No convergence: New cfl number is " << cfl_ << std::endl;
      }
    }

    double* basis(int k) { return V_.data() + std::size_t(k) * n_; }
    double& h(int i, int j) { return H_[std::size_t(i) * s_.gmresCycles + j]; }

    Op& op_;
    Dune::Fem::TimeProviderBase& tp_;
    ImplicitSettings s_;
    std::size_t n_;
    double cfl_;
    double tau_ = 0.0;
    double lambda_ = 0.0;
    double normU_ = 0.0;
    bool converged_ = false;
    int lastLinear_ = 0;
    SolverCounters counters_;

    std::vector<double> U_, fU_, y_, shifted_;
    std::vector<double> V_, H_, cs_, sn_, g_, z_;
    std::vector<double> basisNorm2_; //!< |v_k|^2 of the basis vectors (about 1)
    std::vector<Impl::Dot> dots_;
  };

} // namespace DuneODE

#endif
