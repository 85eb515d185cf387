// Fuzz target: parameter-file lines and command-line assignments.
// The input is read once as the parameter file "in.param" and once as a command line (one argument a
// line); then every key the input names is looked up with each typed lookup, and the table is written.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <dune/common/fvector.hh>
#include <dune/fem/io/parameter.hh>

#include "support.hh"

namespace
{

  using Dune::Parameter;

  // Empties the table and silences its traces again (an input may have set fem.verboserank).
  void resetTable()
  {
    OrvoFuzz::QuietStreams silence;
    Parameter::clear();
    static char name[] = "fuzz";
    static char quiet[] = "fem.verboserank:-1";
    char* args[] = { name, quiet, nullptr };
    int argc = 2;
    Parameter::append(argc, args);
    Parameter::clear();
  }

  std::vector<std::string> splitLines(const std::string& text)
  {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      lines.push_back(line);
    return lines;
  }

  // The key a line would set: after blanks and tabs, up to the first blank, tab or colon.
  bool keyOf(const std::string& line, std::string& key)
  {
    const std::size_t begin = line.find_first_not_of(" \t");
    if (begin == std::string::npos)
      return false;
    const std::size_t end = line.find_first_of(" \t:", begin);
    key = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    return true;
  }

  void lookUp(const std::string& key)
  {
    using OrvoFuzz::documentedOutcome;
    documentedOutcome([&] { Parameter::getValue<std::string>(key); });
    documentedOutcome([&] { Parameter::getValue<int>(key); });
    documentedOutcome([&] { Parameter::getValue<unsigned>(key); });
    documentedOutcome([&] { Parameter::getValue<double>(key); });
    documentedOutcome([&] { Parameter::getValue<float>(key); });
    documentedOutcome([&] { Parameter::getValue<bool>(key); });
    documentedOutcome([&] { Parameter::getValue<Dune::FieldVector<double, 2>>(key); });
    documentedOutcome([&] { Parameter::getValue<Dune::FieldVector<float, 3>>(key); });
    documentedOutcome([&] { Parameter::getValue<double>(key, 0.5); });
    documentedOutcome([&] { Parameter::getValue<std::string>(key, "word"); });
    documentedOutcome([&] { Parameter::getValidValue<double>(key, 1.0, Dune::ValidateGreater<double>(0.0)); });
    documentedOutcome([&] {
      double v;
      Parameter::getValid(key, Dune::ValidateNotLess<double>(-1.0), v);
    });
    static const std::string names[] = { "none", "some", "all" };
    documentedOutcome([&] { Parameter::getEnum(key, names); });
    documentedOutcome([&] { Parameter::getEnum(key, names, 1); });
  }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  OrvoFuzz::initializeMPI();
  const std::string& dir = OrvoFuzz::scratchDir();
  // Files an input can include: one that includes the input again (a cycle), and a directory.
  OrvoFuzz::writeFile(dir + "/inc.param", "paramfile: in.param\ninc.key: 1\n");
  OrvoFuzz::writeFile(dir + "/plain.param", "plain.key: 2 3\n% comment\n");
  std::string mk = "mkdir -p " + dir + "/dir";
  if (std::system(mk.c_str()) != 0)
    OrvoFuzz::fault("mkdir failed");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = splitLines(text);

  // as a parameter file
  resetTable();
  OrvoFuzz::writeFile("in.param", data, size);
  OrvoFuzz::documentedOutcome([] { Parameter::processFile("in.param"); });
  std::set<std::string> keys;
  for (const std::string& line : lines)
  {
    std::string key;
    if (keys.size() < 8 && keyOf(line, key) && keys.insert(key).second)
      lookUp(key);
  }
  OrvoFuzz::documentedOutcome([] {
    std::ostringstream out;
    Parameter::write(out, true);
    Parameter::write(out, false);
  });

  // as a command line: every argument holding a colon is an assignment and is taken out, the others stay
  resetTable();
  std::vector<std::string> args(lines.begin(), lines.begin() + std::min<std::size_t>(lines.size(), 64));
  for (std::string& a : args)
    a.erase(std::find(a.begin(), a.end(), '\0'), a.end());
  std::vector<char*> argv;
  static char name[] = "fuzz";
  argv.push_back(name);
  for (std::string& a : args)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  int argc = static_cast<int>(argv.size()) - 1;
  OrvoFuzz::documentedOutcome([&] { Parameter::append(argc, argv.data()); });
  std::size_t kept = 0;
  for (const std::string& a : args)
    if (a.find(':') == std::string::npos)
      ++kept;
  if (static_cast<std::size_t>(argc) != kept + 1 || argv[argc] != nullptr)
    OrvoFuzz::fault("command line: " + std::to_string(argc - 1) + " arguments left, expected "
                    + std::to_string(kept));
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).find(':') != std::string::npos)
      OrvoFuzz::fault("an assignment stayed on the command line: " + OrvoFuzz::escaped(argv[i]));
  keys.clear();
  for (const std::string& a : args)
  {
    std::string key;
    if (keys.size() < 8 && a.find(':') != std::string::npos && keyOf(a, key) && keys.insert(key).second)
      lookUp(key);
  }
  resetTable();
  return 0;
}
