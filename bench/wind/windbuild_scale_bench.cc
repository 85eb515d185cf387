//! \file
//! \brief windbuild on the shipped example at dune_orvo.startLevel 3 and 4 (400 x 400 and 800 x 800
//!        elements on the 50 x 50 macro grid): peak resident memory per element and time per CG iteration;
//!        at the end, whether each program's wind field file equals that of the first program.
//!
//! Other windbuild builds given as --windbuild=PATH run beside this one, level by level in the same run,
//! for before/after figures; --arg=KEY:VALUE is handed to every run (e.g. windbuild.endtime:0.02 for
//! fewer steps). Pinned to one core, with repetitions in random order:
//!   taskset -c 13 bench_wind_scale --windbuild=/tmp/base/build/bin/windbuild --benchmark_repetitions=3
//!     --benchmark_enable_random_interleaving=true
//! The programs run from the example's folder run/ beside share/ and write into temporary folders.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include "support/process.hh"

namespace
{
  namespace fs = std::filesystem;
  typedef std::chrono::steady_clock Clock;

  const fs::path source = ORVO_SOURCE_DIR;

  //! elements of the shipped macro grid: the product of the counts in its Interval block
  long macroElements()
  {
    std::ifstream dgf(source / "share/dune-orvo/common/plume.dgf");
    std::string line;
    while (std::getline(dgf, line) && line.rfind("Interval", 0) != 0)
      ;
    long nx = 0, ny = 0;
    for (int row = 0; row < 3 && std::getline(dgf, line);)
    {
      if (line.empty() || line[0] == '%')
        continue;
      if (++row == 3)
        std::istringstream(line) >> nx >> ny;
    }
    return nx * ny;
  }

  std::string contents(const fs::path& file)
  {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  //! true when both folders hold the same files with the same bytes
  bool sameFiles(const fs::path& a, const fs::path& b)
  {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(a))
    {
      ++count;
      const fs::path other = b / entry.path().filename();
      if (!fs::exists(other) || contents(entry.path()) != contents(other))
        return false;
    }
    return count == std::size_t(std::distance(fs::directory_iterator(b), fs::directory_iterator()));
  }

  //! the output folder of every run, and of the first run of each program at each level
  std::vector<fs::path> outputs;
  std::map<std::pair<int, std::size_t>, fs::path> firstOutput;

  // One whole run of program at the level, its CG trace on a pipe: the time from the first to the last
  // CG line over the iterations between them is the loop's time per iteration (the step's product,
  // update and solver start included).
  void Run(benchmark::State& state, const std::string& program, std::size_t index, int level,
           const std::vector<std::string>& extra)
  {
    fs::create_directories(source / "run");
    char pattern[] = "/tmp/windscale-XXXXXX";
    const fs::path out = mkdtemp(pattern);
    outputs.push_back(out);
    std::vector<std::string> args{program, "dune_orvo.startLevel:" + std::to_string(level),
                                  "windbuild.prefix:" + out.string() + "/", "fem.solver.verbose:true"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto _ : state)
    {
      int pipeEnds[2];
      if (pipe(pipeEnds) != 0)
      {
        state.SkipWithError("no pipe");
        break;
      }
      const auto start = Clock::now();
      const pid_t pid = fork();
      if (pid == 0)
      {
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        if (chdir((source / "run").c_str()) != 0)
          _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
      }
      close(pipeEnds[1]);

      long iterations = 0;
      Clock::time_point first, last;
      std::string pending;
      char buffer[4096];
      for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      {
        pending.append(buffer, std::size_t(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1))
          if (pending.compare(0, 13, "CG-Iteration:") == 0)
          {
            last = Clock::now();
            if (iterations++ == 0)
              first = last;
          }
      }
      close(pipeEnds[0]);

      int status = 0;
      rusage usage{};
      wait4(pid, &status, 0, &usage);
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      {
        state.SkipWithError("windbuild failed");
        break;
      }

      const double elements = double(macroElements() << (2 * level));
      state.counters["elements"] = elements;
      state.counters["peak B/element"] = 1024.0 * double(usage.ru_maxrss) / elements;
      state.counters["CG iterations"] = double(iterations);
      if (iterations > 1)
        state.counters["us/CG iteration"] =
            1e6 * std::chrono::duration<double>(last - first).count() / double(iterations - 1);
      firstOutput.emplace(std::make_pair(level, index), out);
    }
    state.SetLabel(program);
  }

} // namespace

int main(int argc, char** argv)
{
  std::vector<std::string> programs{OrvoTest::programPath("windbuild")}, extra;
  int kept = 1;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    if (arg.rfind("--windbuild=", 0) == 0)
      programs.push_back(arg.substr(12));
    else if (arg.rfind("--arg=", 0) == 0)
      extra.push_back(arg.substr(6));
    else
      argv[kept++] = argv[i];
  }
  argc = kept;

  for (const int level : {3, 4})
    for (std::size_t p = 0; p < programs.size(); ++p)
      benchmark::RegisterBenchmark(
          ("Windbuild/level:" + std::to_string(level) + "/program:" + std::to_string(p)).c_str(), Run, programs[p], p,
          level, extra)
          ->UseManualTime()
          ->Unit(benchmark::kSecond)
          ->Iterations(1)
          ->ComputeStatistics("min",
                              [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });

  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const auto& [run, dir] : firstOutput)
    if (run.second > 0 && firstOutput.count({run.first, 0}))
      std::cout << "level " << run.first << ": program " << run.second << " wrote "
                << (sameFiles(dir, firstOutput.at({run.first, 0})) ? "the same" : "another")
                << " wind field file as program 0\n";
  for (const fs::path& dir : outputs)
    fs::remove_all(dir);
  return 0;
}
