#ifndef DUNE_ORVO_PLUMERUN_STEPPER_HH
#define DUNE_ORVO_PLUMERUN_STEPPER_HH

//! \file
//! \brief The transport run's time loop: snapshots at the save times, a last snapshot, the end marker.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <dune/common/exceptions.hh>
#include <dune/fem/function/adaptivefunction.hh>
#include <dune/fem/gridpart/levelgridpart.hh>
#include <dune/fem/io/io.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/fem/operator/projection/l2projection.hh>
#include <dune/fem/serialoutputmap.hh>
#include <dune/fem/solver/odesolver.hh>
#include <dune/fem/solver/timeprovider.hh>
#include <dune/fem/space/common/functionspace.hh>
#include <dune/fem/space/discontinuousgalerkin.hh>

#include "dgoperator.hh"
#include "model.hh"

//! Writes snapshot number of solution into directory path as prefix_number (and its piece file).
template <class DiscreteFunctionType>
void writeSerialXdr(const std::string& path, const std::string& prefix, const DiscreteFunctionType& solution,
                    int number)
{
  if (!Dune::directoryExists(path))
    Dune::createDirectory(path);
  std::ostringstream filename;
  filename << prefix << "_" << number;
  Dune::Fem::SerialOutputMap<DiscreteFunctionType> map(solution, solution.space().gridPart().grid().localIdSet());
  map.write(path, filename.str());
}

//! true when name is prefix_<n> or prefix_<n>_<m>, the numbers in decimal without leading zeros
inline bool isSnapshotName(const std::string& name, const std::string& prefix)
{
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  std::size_t at = prefix.size();
  for (int part = 0; part < 2 && at < name.size(); ++part)
  {
    if (name[at] != '_')
      return false;
    const std::size_t first = ++at;
    while (at < name.size() && name[at] >= '0' && name[at] <= '9')
      ++at;
    if (at == first || (name[first] == '0' && at - first > 1))
      return false;
  }
  return at == name.size();
}

//! Removes the master and piece files of earlier snapshots named by prefix from directory path, so that
//! the directory holds one run only. Only regular files go: directories and symbolic links of such a
//! name stay, and no link is followed.
inline void removeStaleSnapshots(const std::string& path, const std::string& prefix)
{
  // a prefix with a directory part writes below path
  const std::size_t slash = prefix.rfind('/');
  const std::string directory = (path.empty() ? std::string(".") : path) + "/" +
                                (slash == std::string::npos ? std::string() : prefix.substr(0, slash + 1));
  const std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
  DIR* dir = ::opendir(directory.c_str());
  if (!dir)
    return;
  std::vector<std::string> stale;
  while (const dirent* entry = ::readdir(dir))
  {
    struct stat info;
    if (isSnapshotName(entry->d_name, base) &&
        ::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
      stale.push_back(entry->d_name);
  }
  for (const std::string& name : stale)
    ::unlinkat(::dirfd(dir), name.c_str(), 0);
  ::closedir(dir);
}

//! Writes the end marker file under a temporary name beside it and renames it into place, so that a
//! reader finds the whole marker or none.
//! \throws Dune::IOError "Couldn't open file '" + marker + "': " + the reason, when it cannot be written
inline void writeEndMarker(const std::string& marker)
{
  std::string reason;
  if (!Dune::replaceFile(marker, "The eagle has landed on his beagle!\n", reason))
    DUNE_THROW(Dune::IOError, "Couldn't open file '" << marker << "': " << reason);
}

//! Types of a transport run.
template <class GridImp, class ProblemImp>
struct StepperTraits
{
  typedef GridImp GridType;
  typedef ProblemImp ProblemType;
  typedef Dune::Fem::LevelGridPart<GridType> GridPartType;
  typedef Dune::Fem::FunctionSpace<double, double, 2, 1> FunctionSpaceType;
  typedef Dune::Fem::DiscontinuousGalerkinSpace<FunctionSpaceType, GridPartType, 1, Dune::Fem::CachingStorage>
      DiscreteSpaceType;
  typedef Dune::Fem::AdaptiveDiscreteFunction<DiscreteSpaceType> DiscreteFunctionType;
  typedef Dune::Fem::GridTimeProvider<GridType> TimeProviderType;
};

//! The time loop; subclasses create, drive and delete the solver.
template <class TraitsType>
class AlgorithmBase
{
public:
  typedef typename TraitsType::GridType GridType;
  typedef typename TraitsType::GridPartType GridPartType;
  typedef typename TraitsType::DiscreteSpaceType DiscreteSpaceType;
  typedef typename TraitsType::DiscreteFunctionType DiscreteFunctionType;
  typedef typename TraitsType::TimeProviderType TimeProviderType;

  //! reads dune_orvo.savestep (required, positive)
  explicit AlgorithmBase(GridType& g) : grid(g), gridPart(g), space(gridPart), nextSaveTime(0.0)
  {
    // a save step that is not positive would give no admissible time step
    Dune::Parameter::getValid<double>("dune_orvo.savestep", Dune::ValidateGreater<double>(0.0), saveStep);
  }

  virtual void initializeStep(TimeProviderType& timeProvider, DiscreteFunctionType& solution) = 0;
  virtual void step(TimeProviderType& timeProvider, DiscreteFunctionType& solution) = 0;
  virtual void finalizeStep(TimeProviderType& timeProvider, DiscreteFunctionType& solution) = 0;

  //! the whole run: snapshot 0, steps of at most half the save step, a snapshot after each step that
  //! began later than the next save time, the last snapshot, the end marker
  virtual void operator()(DiscreteFunctionType& solution)
  {
    const std::string prefix = Dune::Parameter::getValue<std::string>("xdr.filename", "xdroutput");
    const double startTime = Dune::Parameter::getValue<double>("dune_orvo.startTime", 0.0);
    nextSaveTime = startTime;
    const double endTime = Dune::Parameter::getValue<double>("dune_orvo.endTime", 0.9);
    const std::string path = Dune::Parameter::getValue<std::string>("fem.io.path", "./");
    const std::string marker = path + "/../END_TOKEN";

    TimeProviderType timeProvider(startTime, grid);
    initializeStep(timeProvider, solution);

    // a marker left by an earlier run must not make this one look finished (the marker's path passes
    // through the output directory, so that must exist first), nor may its later snapshots stand
    // beside this run's
    if (!Dune::directoryExists(path))
      Dune::createDirectory(path);
    ::unlink(marker.c_str()); // a file only, never a directory of that name
    removeStaleSnapshots(path, prefix);
    writeSerialXdr(path, prefix, solution, 0);

    timeProvider.provideTimeStepUpperBound(0.5 * saveStep);
    timeProvider.init();

    int n = 1;
    while (timeProvider.time() < endTime)
    {
      timeProvider.provideTimeStepUpperBound(0.5 * saveStep);
      step(timeProvider, solution);
      if (nextSaveTime < timeProvider.time())
      {
        nextSaveTime += saveStep;
        writeSerialXdr(path, prefix, solution, n);
        ++n;
      }
      timeProvider.next();
    }
    writeSerialXdr(path, prefix, solution, n);

    finalizeStep(timeProvider, solution);

    writeEndMarker(marker);
  }

protected:
  GridType& grid;
  GridPartType gridPart;
  DiscreteSpaceType space;
  double saveStep = 0.0;
  double nextSaveTime;

public:
  const DiscreteSpaceType& discreteSpace() const { return space; }
};

//! Implicit order-2 steps of the DG transport operator.
template <class GridImp, class ProblemImp>
class Stepper : public AlgorithmBase<StepperTraits<GridImp, ProblemImp>>
{
  typedef AlgorithmBase<StepperTraits<GridImp, ProblemImp>> BaseType;

public:
  typedef typename BaseType::GridType GridType;
  typedef typename BaseType::GridPartType GridPartType;
  typedef typename BaseType::DiscreteFunctionType DiscreteFunctionType;
  typedef typename BaseType::TimeProviderType TimeProviderType;
  typedef ProblemImp ProblemType;
  typedef AdvectionDiffusionModel<GridPartType, ProblemType> ModelType;
  typedef UpwindFlux<ModelType> FluxType;
  typedef Dune::DGAdvectionDiffusionOperator<ModelType, UpwindFlux, 1> OperatorType;
  typedef DuneODE::ImplicitOdeSolver<DiscreteFunctionType> OdeSolverType;

  //! failed steps in a row after which the run gives up
  static const int maxFailures = 10;

  Stepper(GridType& grid, const ProblemType& p)
      : BaseType(grid), problem(p), model(problem), flux(model), dgOperator(grid, flux)
  {
  }

  Stepper(const Stepper&) = delete;
  Stepper& operator=(const Stepper&) = delete;

  void initializeStep(TimeProviderType& timeProvider, DiscreteFunctionType& solution) override
  {
    DuneODE::ODEParameters parameters;
    odeSolver = std::make_unique<OdeSolverType>(dgOperator, timeProvider, 2, parameters);
    Dune::Fem::L2Projection<ProblemType, DiscreteFunctionType> projection;
    projection(problem, solution);
    odeSolver->initialize(solution);
  }

  //! One step; a step that does not converge is repeated with half the step size.
  void step(TimeProviderType& timeProvider, DiscreteFunctionType& solution) override
  {
    for (int failures = 0;;)
    {
      const double dt = timeProvider.deltaT();
      // a step too small to change the time would repeat for ever
      if (!(timeProvider.time() + dt > timeProvider.time()))
        DUNE_THROW(Dune::InvalidStateException,
                   "time step " << dt << " does not advance the time " << timeProvider.time());
      odeSolver->solve(solution);
      if (odeSolver->converged())
      {
        if (failures > 0)
          timeProvider.provideTimeStepUpperBound(0.5 * this->saveStep);
        return;
      }
      if (++failures >= maxFailures)
        DUNE_THROW(Dune::InvalidStateException, "time step at t = " << timeProvider.time() << " did not converge in "
                                                                    << maxFailures << " attempts (last step size " << dt
                                                                    << ")");
      // the rejected step is not taken: the time stays and the step size becomes half of it
      timeProvider.provideTimeStepUpperBound(0.5 * dt);
      timeProvider.next(0.5 * dt / timeProvider.factor());
      if (!timeProvider.timeStepValid() || timeProvider.deltaT() < 1e-12 * this->saveStep)
        DUNE_THROW(Dune::InvalidStateException,
                   "time step at t = " << timeProvider.time() << " did not converge down to step size " << 0.5 * dt);
    }
  }

  void finalizeStep(TimeProviderType&, DiscreteFunctionType&) override
  {
    if (odeSolver)
      lastCounters = odeSolver->counters();
    odeSolver.reset();
  }

  const OperatorType& spaceOperator() const { return dgOperator; }
  OperatorType& spaceOperator() { return dgOperator; }
  //! the solver's work so far (zero when there is none)
  DuneODE::SolverCounters counters() const { return odeSolver ? odeSolver->counters() : lastCounters; }

protected:
  const ProblemType& problem;
  ModelType model;
  FluxType flux;
  OperatorType dgOperator;
  std::unique_ptr<OdeSolverType> odeSolver; //!< exists between initializeStep and finalizeStep
  DuneODE::SolverCounters lastCounters;
};

#endif
