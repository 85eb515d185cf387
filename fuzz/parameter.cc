// Fuzz target: parameter-file lines and command-line assignments.
// The input is read once as the parameter file "in.param" and once as a command line (one argument a
// line); then the keys the input names are looked up with each typed lookup, and the table is written.
// The parsers of words and floating-point values are checked against formatted stream input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include <unistd.h>

#include <dune/common/fvector.hh>
#include <dune/fem/io/parameter.hh>

#include "support.hh"

namespace
{

  using Dune::Parameter;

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

  template <class Value>
  bool sameValue(const Value& a, const Value& b)
  {
    return a == b;
  }

  template <class Field, int size>
  bool sameValue(const Dune::FieldVector<Field, size>& a, const Dune::FieldVector<Field, size>& b)
  {
    for (int i = 0; i < size; ++i)
      if (!(a[i] == b[i]))
        return false;
    return true;
  }

  template <class Value>
  using Parser = Dune::ParameterImpl::Parser<Value>;

  template <class Value>
  bool sameBits(const Value& a, const Value& b)
  {
    if constexpr (std::is_same<Value, std::string>::value)
      return a == b;
    else
      return std::memcmp(&a, &b, sizeof(Value)) == 0;
  }

  // What formatted stream input makes of text: one value with only white space around it. The parsers
  // of words and floating-point values read without a stream and must agree with it.
  template <class Value>
  void compareWithStream(const std::string& text, bool parsed, const Value& value)
  {
    static std::istringstream in;
    in.clear();
    in.str(text);
    Value v;
    char rest;
    const bool streamParsed = (in >> v) && !(in >> rest);
    if (parsed != streamParsed || (parsed && !sameBits(value, v)))
      OrvoFuzz::fault("the parser and stream input disagree on " + OrvoFuzz::escaped(text));
  }

  const std::string names[] = {"none", "some", "all"};

  // Every typed lookup of a key, in a fixed order, checked against the parsers run on the stored text:
  // a lookup succeeds exactly when its parser takes the text, and then gives the parser's value. Each
  // lookup that must succeed is made. Of those that must fail one is made for the first key of a pass that
  // has any, chosen by the key: the others throw the same exception after the same bookkeeping (the entry
  // is marked used before the text is parsed), and exceptions are most of what a lookup costs.
  class LookUp
  {
  public:
    LookUp(const std::string& key, const std::string* text) : key_(key), present_(text != nullptr)
    {
      if (text)
        text_ = *text;
    }

    //! makes the lookups; failureMade tells whether a failing one was made for an earlier key
    void run(bool& failureMade)
    {
      // first which lookups must fail, then the lookups
      predict();
      std::size_t failures = 0;
      for (bool p : succeeds_)
        failures += !p;
      const std::size_t chosen = failures > 0 && !failureMade ? std::hash<std::string>()(key_) % failures : count;
      failureMade = failureMade || failures > 0;
      std::size_t failure = 0;
      for (std::size_t i = 0; i < count; ++i)
      {
        if (!succeeds_[i] && failure++ != chosen)
          continue;
        if (OrvoFuzz::documentedOutcomeQuiet([&] { make(i); }) != succeeds_[i])
          OrvoFuzz::fault("lookup " + std::to_string(i) + " of " + OrvoFuzz::escaped(key_) + " with the text " +
                          (present_ ? OrvoFuzz::escaped(text_) : std::string("(none)")) +
                          (succeeds_[i] ? " failed" : " succeeded"));
      }
    }

  private:
    static const std::size_t count = 14;

    template <class Value>
    bool parses(Value& value) const
    {
      return present_ && Parser<Value>::parse(text_, value);
    }

    void predict()
    {
      bool isWord = parses(word_), isDouble = parses(double_);
      succeeds_[0] = isWord;
      succeeds_[1] = parses(int_);
      succeeds_[2] = parses(unsigned_);
      succeeds_[3] = isDouble;
      succeeds_[4] = parses(float_);
      succeeds_[5] = parses(bool_);
      succeeds_[6] = parses(vector2_);
      succeeds_[7] = parses(vector3_);
      if (present_)
      {
        compareWithStream(text_, isWord, word_);
        compareWithStream(text_, isDouble, double_);
        compareWithStream(text_, succeeds_[4], float_);
        compareWithStream(text_, succeeds_[6], vector2_);
        compareWithStream(text_, succeeds_[7], vector3_);
      }
      // a lookup with a default enters the default text when the key has none
      if (!present_)
      {
        present_ = true;
        text_ = Parser<double>::toString(0.5);
        isWord = parses(word_);
        isDouble = parses(double_);
      }
      succeeds_[8] = isDouble;
      succeeds_[9] = isWord;
      succeeds_[10] = isDouble && double_ > 0.0;
      succeeds_[11] = isDouble && double_ >= -1.0;
      // the enumeration lookup: a name, or the index of one
      index_ = int(std::find(names, names + 3, word_) - names);
      succeeds_[12] = succeeds_[13] =
          isWord && (index_ < 3 || (Parser<int>::parse(word_, index_) && index_ >= 0 && index_ < 3));
    }

    template <class Value>
    void expect(const Value& got, const Value& expected) const
    {
      if (!sameValue(got, expected))
        OrvoFuzz::fault("a lookup of " + OrvoFuzz::escaped(key_) + " gives another value than the parser for " +
                        OrvoFuzz::escaped(text_));
    }

    void make(std::size_t i) const
    {
      switch (i)
      {
      case 0:
        expect(Parameter::getValue<std::string>(key_), word_);
        break;
      case 1:
        expect(Parameter::getValue<int>(key_), int_);
        break;
      case 2:
        expect(Parameter::getValue<unsigned>(key_), unsigned_);
        break;
      case 3:
        expect(Parameter::getValue<double>(key_), double_);
        break;
      case 4:
        expect(Parameter::getValue<float>(key_), float_);
        break;
      case 5:
        expect(Parameter::getValue<bool>(key_), bool_);
        break;
      case 6:
        expect(Parameter::getValue<Dune::FieldVector<double, 2>>(key_), vector2_);
        break;
      case 7:
        expect(Parameter::getValue<Dune::FieldVector<float, 3>>(key_), vector3_);
        break;
      case 8:
        expect(Parameter::getValue<double>(key_, 0.5), double_);
        break;
      case 9:
        expect(Parameter::getValue<std::string>(key_, "word"), word_);
        break;
      case 10:
        expect(Parameter::getValidValue<double>(key_, 1.0, Dune::ValidateGreater<double>(0.0)), double_);
        break;
      case 11:
      {
        double v;
        Parameter::getValid(key_, Dune::ValidateNotLess<double>(-1.0), v);
        expect(v, double_);
        break;
      }
      case 12:
        expect(Parameter::getEnum(key_, names), index_);
        break;
      case 13:
        expect(Parameter::getEnum(key_, names, 1), index_);
        break;
      }
    }

    std::string key_, text_;
    bool present_;
    bool succeeds_[count] = {};
    std::string word_;
    int int_ = 0;
    unsigned unsigned_ = 0;
    double double_ = 0.0;
    float float_ = 0.0f;
    bool bool_ = false;
    int index_ = 0;
    Dune::FieldVector<double, 2> vector2_;
    Dune::FieldVector<float, 3> vector3_;
  };

  // looks up at most 8 of the keys, the first ones of the lines
  void lookUp(const std::vector<std::string>& lines, bool assignmentsOnly)
  {
    OrvoFuzz::QuietStreams quiet;
    std::set<std::string> keys;
    bool failureMade = false;
    for (const std::string& line : lines)
    {
      std::string key;
      if (keys.size() < 8 && (!assignmentsOnly || line.find(':') != std::string::npos) && keyOf(line, key) &&
          keys.insert(key).second)
      {
        LookUp(key, Parameter::storedText(key)).run(failureMade);
      }
    }
  }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  OrvoFuzz::initializeMPI();
  const std::string& dir = OrvoFuzz::scratchDir();
  // Files an input can include: one that includes the input again (a cycle), and a directory. The
  // command line is read in "cl", where "in.param" is a small file that includes itself: the input as a
  // file is read once, in the first pass.
  for (const std::string sub : {"", "/cl"})
  {
    const std::string mk = "mkdir -p " + dir + sub + "/dir";
    if (std::system(mk.c_str()) != 0)
      OrvoFuzz::fault("mkdir failed");
    OrvoFuzz::writeFile(dir + sub + "/inc.param", "paramfile: in.param\ninc.key: 1\n");
    OrvoFuzz::writeFile(dir + sub + "/plain.param", "plain.key: 2 3\n% comment\n");
  }
  OrvoFuzz::writeFile(dir + "/cl/in.param", "paramfile: in.param\nin.key: x\n");
  OrvoFuzz::clearTable();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = splitLines(text);

  // as a parameter file (the table is empty and quiet: every input leaves it so)
  OrvoFuzz::writeFile("in.param", data, size);
  OrvoFuzz::documentedOutcome([] { Parameter::processFile("in.param"); });
  lookUp(lines, false);
  OrvoFuzz::documentedOutcome(
      []
      {
        std::ostringstream out;
        Parameter::write(out, true);
        Parameter::write(out, false);
      });

  // as a command line: every argument holding a colon is an assignment and is taken out, the others stay
  OrvoFuzz::clearTable();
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
  if (chdir("cl") != 0)
    OrvoFuzz::fault("cannot enter cl");
  OrvoFuzz::documentedOutcome([&] { Parameter::append(argc, argv.data()); });
  if (chdir("..") != 0)
    OrvoFuzz::fault("cannot leave cl");
  std::size_t kept = 0;
  for (const std::string& a : args)
    if (a.find(':') == std::string::npos)
      ++kept;
  if (static_cast<std::size_t>(argc) != kept + 1 || argv[argc] != nullptr)
    OrvoFuzz::fault("command line: " + std::to_string(argc - 1) + " arguments left, expected " + std::to_string(kept));
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]).find(':') != std::string::npos)
      OrvoFuzz::fault("an assignment stayed on the command line: " + OrvoFuzz::escaped(argv[i]));
  lookUp(args, true);
  OrvoFuzz::clearTable();
  return 0;
}
