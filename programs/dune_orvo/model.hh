#ifndef DUNE_ORVO_PLUMERUN_MODEL_HH
#define DUNE_ORVO_PLUMERUN_MODEL_HH

//! \file
//! \brief Coefficients of u_t + div(u v) - div(eps grad u) = S shared by both DG passes, and the flux holder.

//! The problem and its diffusion coefficients.
template <class GridPartImp, class ProblemImp>
class AdvectionDiffusionModel
{
public:
  typedef GridPartImp GridPartType;
  typedef ProblemImp ProblemType;

  explicit AdvectionDiffusionModel(const ProblemType& p)
      : problem(p), diffusionCoefficient(p.diffusion), timeStepDiffusion(p.diffusion)
  {
  }

  const ProblemType& problem;
  double diffusionCoefficient; //!< eps of the transport pass
  double timeStepDiffusion;    //!< diffusion in the gradient pass's wave speeds
};

//! Holder of the model that the DG operator is built from; the upwind rule lives in the transport pass.
template <class ModelImp>
class UpwindFlux
{
public:
  typedef ModelImp ModelType;

  explicit UpwindFlux(const ModelType& m) : model(m) {}

  const ModelType& model;
};

#endif
