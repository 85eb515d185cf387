#ifndef DUNE_FEM_SOLVER_CGINVERSEOPERATOR_HH
#define DUNE_FEM_SOLVER_CGINVERSEOPERATOR_HH

//! \file
//! \brief Conjugate gradients for symmetric positive definite operators on discrete functions.

#include <cmath>
#include <cstddef>
#include <iostream>
#include <limits>
#include <memory>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/operator/common/operator.hh>
#include <dune/fem/operator/matrix/assembledoperator.hh>
#include <dune/fem/solver/diagonalpreconditioner.hh>

namespace Dune
{
  namespace Fem
  {

    /** \brief Inverse of a symmetric positive definite operator by conjugate gradients.
     *
     *  Applying it solves op(x) = b, starting from the value x holds. The iteration stops when the
     *  squared residual (with a preconditioner: the residual's product with the preconditioned residual)
     *  is at most absLimit^2 (b.b), or after maxIter steps. A residual or step length that is not finite,
     *  or a search direction without positive curvature, ends the solve with InvalidStateException.
     *
     *  Reads fem.solver.verbose (trace of each step on stderr) and fem.preconditioning; with the latter
     *  true and an assembled matrix as operator, a diagonal preconditioner is built and owned.
     */
    template <class DiscreteFunction>
    class CGInverseOperator : public Operator<DiscreteFunction, DiscreteFunction>
    {
    public:
      typedef DiscreteFunction DiscreteFunctionType;
      typedef Operator<DiscreteFunction, DiscreteFunction> OperatorType;
      typedef DiagonalPreconditioner<DiscreteFunction, OperatorType> PreconditionerType;

      //! redEps is not used: the stop test is relative to the right-hand side, with absLimit
      CGInverseOperator(const OperatorType& op, double redEps, double absLimit,
                        unsigned int maxIter = std::numeric_limits<unsigned int>::max())
          : op_(op), matrix_(dynamic_cast<const AssembledMatrixOperator<DiscreteFunction>*>(&op)), epsilon_(absLimit),
            maxIter_(maxIter)
      {
        (void)redEps;
        verbose_ = Parameter::getValue<bool>("fem.solver.verbose", false);
        if (Parameter::getValue<bool>("fem.preconditioning", false) &&
            dynamic_cast<const AssembledMatrixOperator<DiscreteFunction>*>(&op))
          preconditioner_.reset(new PreconditionerType(op));
      }

      //! solves op(x) = b; x holds the start value on entry
      void operator()(const DiscreteFunctionType& b, DiscreteFunctionType& x) const override { solve(b, x, nullptr); }

      //! solves op(x) = b like operator(), with b's storage as one of the work vectors: b's values are
      //! lost, and the solver keeps one vector fewer
      void solveConsuming(DiscreteFunctionType& b, DiscreteFunctionType& x) const { solve(b, x, &b); }

      //! number of steps of the last solve
      unsigned int iterations() const { return iterations_; }
      bool hasPreconditioner() const { return bool(preconditioner_); }

    private:
      // four partial sums: the products are summed in another order than one by one, within rounding
      static double dot(const double* a, const double* b, std::size_t n)
      {
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        std::size_t i = 0;
        for (; i + 4 <= n; i += 4)
        {
          s0 += a[i] * b[i];
          s1 += a[i + 1] * b[i + 1];
          s2 += a[i + 2] * b[i + 2];
          s3 += a[i + 3] * b[i + 3];
        }
        for (; i < n; ++i)
          s0 += a[i] * b[i];
        return (s0 + s1) + (s2 + s3);
      }

      // h = op(p), returning p . h
      double applyDot(const DiscreteFunctionType& p, DiscreteFunctionType& h) const
      {
        if (matrix_)
          return matrix_->applyDot(p, h);
        op_(p, h);
        return dot(p.leakPointer(), h.leakPointer(), p.size());
      }

      // p = beta p - r, then h = op(p), returning p . h
      double directionApplyDot(double beta, DiscreteFunctionType& p, const DiscreteFunctionType& r,
                               DiscreteFunctionType& h) const
      {
        if (matrix_)
          return matrix_->directionApplyDot(beta, p, r, h);
        double* d = p.leakPointer();
        const double* s = r.leakPointer();
        for (std::size_t i = 0; i < p.size(); ++i)
          d[i] = beta * d[i] - s[i];
        return applyDot(p, h);
      }

      // x += alpha p; r += alpha h; returns r . r
      static double update(double alpha, const double* p, const double* h, double* x, double* r, std::size_t n)
      {
        double s0 = 0.0, s1 = 0.0;
        std::size_t i = 0;
        for (; i + 2 <= n; i += 2)
        {
          x[i] += alpha * p[i];
          x[i + 1] += alpha * p[i + 1];
          r[i] += alpha * h[i];
          r[i + 1] += alpha * h[i + 1];
          s0 += r[i] * r[i];
          s1 += r[i + 1] * r[i + 1];
        }
        for (; i < n; ++i)
        {
          x[i] += alpha * p[i];
          r[i] += alpha * h[i];
          s0 += r[i] * r[i];
        }
        return s0 + s1;
      }

      // the work vector w, made on first use and kept
      static DiscreteFunctionType& work(std::unique_ptr<DiscreteFunctionType>& w, const DiscreteFunctionType& x)
      {
        if (!w || w->size() != x.size())
          w.reset(new DiscreteFunctionType("cg work", x.space()));
        return *w;
      }

      // spare, if given, is b itself: it is read before it serves as the vector that starts from b - op(x)
      void solve(const DiscreteFunctionType& b, DiscreteFunctionType& x, DiscreteFunctionType* spare) const
      {
        // b = 0 has the exact solution 0, which the relative stop test could only reach by underflow
        if (dot(b.leakPointer(), b.leakPointer(), b.size()) == 0.0)
        {
          x.clear();
          iterations_ = 0;
          return;
        }
        if (preconditioner_)
          solvePreconditioned(b, x, work(h_, x), spare ? *spare : work(r_, x), work(p_, x), work(s_, x));
        else
          solvePlain(b, x, work(h_, x), work(r_, x), spare ? *spare : work(p_, x));
      }

      void checkResidual(double rho, unsigned int k) const
      {
        if (!std::isfinite(rho))
          DUNE_THROW(InvalidStateException, "CG: residual not finite after " << k << " iterations.");
      }

      // the step length rho / (p.Ap); p.Ap <= 0 means op is not positive definite along p
      double stepLength(double rho, double curvature, unsigned int k) const
      {
        if (!(curvature > 0.0))
          DUNE_THROW(InvalidStateException,
                     "CG: search direction without positive curvature (" << curvature << ") in iteration " << k << ".");
        const double alpha = rho / curvature;
        if (!std::isfinite(alpha))
          DUNE_THROW(InvalidStateException, "CG: step length not finite in iteration " << k << ".");
        return alpha;
      }

      void trace(unsigned int k, double rho) const
      {
        if (verbose_)
          std::cerr << "CG-Iteration: " << k << ", Residuum: " << rho << "\n";
      }

      // pf may be bf itself
      void solvePlain(const DiscreteFunctionType& bf, DiscreteFunctionType& xf, DiscreteFunctionType& hf,
                      DiscreteFunctionType& rf, DiscreteFunctionType& pf) const
      {
        const std::size_t n = xf.size();
        const double* b = bf.leakPointer();
        double* x = xf.leakPointer();
        double* h = hf.leakPointer();
        double* r = rf.leakPointer();
        double* p = pf.leakPointer();

        const double tol = epsilon_ * epsilon_ * dot(b, b, n);
        checkResidual(tol, 0);
        op_(xf, hf);
        for (std::size_t i = 0; i < n; ++i)
        {
          r[i] = h[i] - b[i];
          p[i] = b[i] - h[i];
        }
        double rho = dot(r, r, n), rhoPrev = rho;
        checkResidual(rho, 0);

        unsigned int k = 0;
        while (rho > tol && k < maxIter_)
        {
          // the next direction p = beta p - r, in the product's pass where the matrix allows
          const double curvature = k > 0 ? directionApplyDot(rho / rhoPrev, pf, rf, hf) : applyDot(pf, hf);
          const double alpha = stepLength(rho, curvature, k);
          rhoPrev = rho;
          rho = update(alpha, p, h, x, r, n);
          trace(k, rho);
          ++k;
          checkResidual(rho, k);
        }
        iterations_ = k;
      }

      // the residual pf may be bf itself
      void solvePreconditioned(const DiscreteFunctionType& bf, DiscreteFunctionType& xf, DiscreteFunctionType& hf,
                               DiscreteFunctionType& pf, DiscreteFunctionType& qf, DiscreteFunctionType& sf) const
      {
        const std::size_t n = xf.size();
        const double* b = bf.leakPointer();
        double* x = xf.leakPointer();
        double* h = hf.leakPointer();
        double* p = pf.leakPointer(); // residual b - Ax
        double* q = qf.leakPointer(); // search direction
        double* s = sf.leakPointer(); // preconditioned residual

        // an indefinite preconditioner makes p.D^-1 p meaningless as a measure of the residual
        if (!preconditioner_->positive())
          DUNE_THROW(InvalidStateException, "CG: the diagonal preconditioner is not positive definite.");

        const double tol = epsilon_ * epsilon_ * dot(b, b, n);
        checkResidual(tol, 0);
        op_(xf, hf);
        for (std::size_t i = 0; i < n; ++i)
          p[i] = b[i] - h[i];
        preconditioner_->applyPrecond(p, q);
        for (std::size_t i = 0; i < n; ++i)
          s[i] = q[i];
        double rho = dot(p, q, n), rhoPrev = rho;
        checkResidual(rho, 0);

        unsigned int k = 0;
        while (rho > tol && k < maxIter_)
        {
          if (k > 0)
          {
            const double beta = rho / rhoPrev;
            for (std::size_t i = 0; i < n; ++i)
              q[i] = beta * q[i] + s[i];
          }
          const double alpha = stepLength(rho, applyDot(qf, hf), k);
          for (std::size_t i = 0; i < n; ++i)
          {
            x[i] += alpha * q[i];
            p[i] -= alpha * h[i];
          }
          preconditioner_->applyPrecond(p, s);
          rhoPrev = rho;
          rho = dot(p, s, n);
          trace(k, rho);
          ++k;
          checkResidual(rho, k);
        }
        iterations_ = k;
      }

      const OperatorType& op_;
      const AssembledMatrixOperator<DiscreteFunction>* matrix_; // the fused product when op is a matrix
      double epsilon_;
      unsigned int maxIter_;
      bool verbose_ = false;
      std::unique_ptr<PreconditionerType> preconditioner_;
      // work vectors, each made on its first use and kept; s_ only with the preconditioner
      mutable std::unique_ptr<DiscreteFunctionType> h_, r_, p_, s_;
      mutable unsigned int iterations_ = 0;
    };

  } // namespace Fem
} // namespace Dune

#endif
