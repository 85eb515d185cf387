#ifndef ORVO_TESTS_SUPPORT_DGCHAIN_HH
#define ORVO_TESTS_SUPPORT_DGCHAIN_HH

//! \file
//! \brief The transport operator's pass chain on a structured grid with a wind given as a function, as
//!        the tests and benchmarks build it (the parameter table must hold the problem's keys).

#include <array>
#include <bitset>
#include <functional>
#include <vector>

#include <dune/grid/spgrid.hh>

#include <dune_orvo/dgoperator.hh>
#include <dune_orvo/model.hh>
#include <dune_orvo/problem.hh>

namespace OrvoTest
{
  typedef Dune::SPGrid<double, 2> DGGrid;
  typedef Dune::FieldVector<double, 2> DGVec;

  struct DGChain
  {
    typedef Dune::U0<DGGrid> Problem;
    typedef AdvectionDiffusionModel<Dune::Fem::LevelGridPart<DGGrid>, Problem> Model;
    typedef UpwindFlux<Model> Flux;
    typedef Dune::DGAdvectionDiffusionOperator<Model, UpwindFlux, 1> Operator;
    typedef std::function<DGVec(const DGVec&)> WindFunction;

    struct Wind
    {
      WindFunction v;
      void evaluate(const DGVec& x, DGVec& value) const { value = v(x); }
    };

    //! refine: global refinements of the grid before the chain is built on its finest level
    DGChain(const DGVec& lower, const DGVec& upper, std::array<int, 2> cells, std::bitset<2> periodic,
            WindFunction wind, int refine = 0)
        : grid(lower, upper, cells, periodic), refined(grid, refine), problem(), model(problem), flux(model),
          op(grid, flux, Wind{std::move(wind)}), startPass(op.startPass()), gradientPass(op.gradientPass()),
          transportPass(op.transportPass())
    {
    }

    //! du/dt at time for the DoFs u
    std::vector<double> apply(const std::vector<double>& u, double time)
    {
      std::vector<double> f(u.size());
      op.setTime(time);
      op(u.data(), f.data());
      return f;
    }

    //! the number of DoFs (three per element)
    int size() const { return 3 * grid.size(0); }
    double volume() const { return grid.levelData(grid.maxLevel()).volume; }

    // the ODE operator's view
    void setTime(double t) { op.setTime(t); }
    double timeStepEstimate() const { return op.timeStepEstimate(); }
    void operator()(const double* u, double* f) const { op(u, f); }

    DGGrid grid;
    struct Refined
    {
      Refined(DGGrid& grid, int levels) { grid.globalRefine(levels); }
    } refined;
    Problem problem;
    Model model;
    Flux flux;
    Operator op;
    Operator::StartPassType& startPass;
    Operator::GradientPassType& gradientPass;
    Operator::TransportPassType& transportPass;
  };

} // namespace OrvoTest

#endif
