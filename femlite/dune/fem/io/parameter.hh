#ifndef DUNE_FEM_IO_PARAMETER_HH
#define DUNE_FEM_IO_PARAMETER_HH

//! \file
//! \brief The process-wide parameter table: keys with text values from the command line,
//!        parameter files, program code, defaults and the parameter block of a DGF file.

#include <charconv>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <dune/common/exceptions.hh>
#include <dune/common/fvector.hh>
#include <dune/fem/io/streamtext.hh>

namespace Dune
{

  //! a required parameter has no value
  class ParameterNotFound : public Exception
  {
  };
  //! a parameter value cannot be read as the requested type or is rejected
  class ParameterInvalid : public Exception
  {
  };

#ifndef DOXYGEN
  namespace ParameterImpl
  {

    //! a stream over text, one per thread and reused: building a stream and its locale costs more than a parse
    inline std::istringstream& textStream(const std::string& text)
    {
      static thread_local std::istringstream in;
      in.clear();
      in.str(text);
      return in;
    }

    //! conversion between values and their stored text
    template <class Value>
    struct Parser
    {
      //! true when text holds exactly one value of type Value (only white space around it)
      static bool parse(const std::string& text, Value& value)
      {
        const char* pos = text.data();
        const char* const end = pos + text.size();
        // words and floating-point numbers as the stream reads them, without it
        if constexpr (std::is_same<Value, double>::value || std::is_same<Value, float>::value)
        {
          Value v;
          if (!readStreamNumber(pos, end, v) || !skipStreamSpace(pos, end))
            return false;
          value = v;
          return true;
        }
        else if constexpr (std::is_same<Value, std::string>::value)
        {
          if (skipStreamSpace(pos, end))
            return false;
          const char* const word = pos;
          while (pos != end && !isStreamSpace(*pos))
            ++pos;
          const char* const wordEnd = pos;
          if (!skipStreamSpace(pos, end))
            return false;
          value.assign(word, wordEnd);
          return true;
        }
        std::istringstream& in = textStream(text);
        Value v;
        if (!(in >> v))
          return false;
        char rest;
        if (in >> rest)
          return false;
        value = v;
        return true;
      }

      //! the shortest text that reads back to the same value
      static std::string toString(const Value& value)
      {
        if constexpr (std::is_floating_point<Value>::value)
        {
          char buffer[64];
          const auto r = std::to_chars(buffer, buffer + sizeof(buffer), value);
          return std::string(buffer, r.ptr);
        }
        else if constexpr (std::is_integral<Value>::value)
          return std::to_string(value);
        else
        {
          std::ostringstream out;
          out << value;
          return out.str();
        }
      }
    };

    template <>
    struct Parser<bool>
    {
      static bool parse(const std::string& text, bool& value)
      {
        std::string word;
        if (!Parser<std::string>::parse(text, word))
          return false;
        if (word == "true" || word == "yes" || word == "1")
          value = true;
        else if (word == "false" || word == "no" || word == "0")
          value = false;
        else
          return false;
        return true;
      }

      static std::string toString(bool value) { return value ? "true" : "false"; }
    };

    template <class Field, int size>
    struct Parser<FieldVector<Field, size>>
    {
      static bool parse(const std::string& text, FieldVector<Field, size>& value)
      {
        if constexpr (std::is_same<Field, double>::value || std::is_same<Field, float>::value)
        {
          const char* pos = text.data();
          const char* const end = pos + text.size();
          FieldVector<Field, size> v;
          for (int i = 0; i < size; ++i)
            if (!readStreamNumber(pos, end, v[i]))
              return false;
          if (!skipStreamSpace(pos, end))
            return false;
          value = v;
          return true;
        }
        std::istringstream& in = textStream(text);
        FieldVector<Field, size> v;
        for (int i = 0; i < size; ++i)
          if (!(in >> v[i]))
            return false;
        char rest;
        if (in >> rest)
          return false;
        value = v;
        return true;
      }

      static std::string toString(const FieldVector<Field, size>& value)
      {
        std::string text;
        for (int i = 0; i < size; ++i)
          text += (i > 0 ? " " : "") + Parser<Field>::toString(value[i]);
        return text;
      }
    };

    //! the text a verbose trace shows for a default (operator<< of its type)
    template <class Value>
    std::string printed(const Value& value)
    {
      std::ostringstream out;
      out << value;
      return out.str();
    }

  }    // namespace ParameterImpl
#endif // #ifndef DOXYGEN

  //! accepts values greater than a threshold
  template <class Value>
  struct ValidateGreater
  {
    explicit ValidateGreater(const Value& threshold) : threshold_(threshold) {}
    bool operator()(const Value& value) const { return value > threshold_; }
    void print(std::ostream& out) const
    {
      out << "ValidateLess: valid values are: > " << threshold_ << std::endl << std::endl;
    }

  private:
    Value threshold_;
  };

  //! accepts values less than a threshold
  template <class Value>
  struct ValidateLess
  {
    explicit ValidateLess(const Value& threshold) : threshold_(threshold) {}
    bool operator()(const Value& value) const { return value < threshold_; }
    void print(std::ostream& out) const
    {
      out << "ValidateLess: valid values are: < " << threshold_ << std::endl << std::endl;
    }

  private:
    Value threshold_;
  };

  //! accepts values not greater than a threshold
  template <class Value>
  struct ValidateNotGreater
  {
    explicit ValidateNotGreater(const Value& threshold) : threshold_(threshold) {}
    bool operator()(const Value& value) const { return value <= threshold_; }
    void print(std::ostream& out) const
    {
      out << "ValidateNotGreater: valid values are: <= " << threshold_ << std::endl << std::endl;
    }

  private:
    Value threshold_;
  };

  //! accepts values not less than a threshold
  template <class Value>
  struct ValidateNotLess
  {
    explicit ValidateNotLess(const Value& threshold) : threshold_(threshold) {}
    bool operator()(const Value& value) const { return value >= threshold_; }
    void print(std::ostream& out) const
    {
      out << "ValidateNotLess: valid values are: >= " << threshold_ << std::endl << std::endl;
    }

  private:
    Value threshold_;
  };

  /** \brief the parameter table of the process (all members static)
   *
   *  A key keeps the first value it receives; every later value is dropped.
   *  Values are text; typed lookups parse the stored text. A lookup with a default
   *  that finds no value enters the default, so sources read later cannot change it.
   *  Traces (when fem.verboserank selects this process) and warnings go to std::cerr.
   */
  class Parameter
  {
    struct Entry
    {
      std::string value;
      std::string source;
      bool used = false;
      bool hasDefault = false;
      std::string defaultValue;
      bool isDefault = false;
    };

  public:
    //! enters every argument "key:value" (no comment stripping) and removes it from argv
    static void append(int& argc, char** argv);
    //! enters key with the raw value; the key "paramfile" reads the value as a file at once
    static void append(const std::string& key, const std::string& value);
    static void append(const std::string& key, const char* value) { append(key, std::string(value)); }
    //! enters key with the text of value
    template <class Value>
    static void append(const std::string& key, const Value& value)
    {
      append(key, ParameterImpl::Parser<Value>::toString(value));
    }
    //! same as processFile
    static void append(const std::string& filename) { processFile(filename); }

    //! reads a parameter file; its "paramfile" includes are read after its last line
    static void processFile(const std::string& filename);
    //! reads the FemParameter block of a DGF file
    static void processDGF(const std::string& filename);

    //! true when the table holds key (whatever its value)
    static bool exists(const std::string& key);
    //! the stored text of key, or nullptr when the table has none; the key is not marked used
    static const std::string* storedText(const std::string& key);

    //! required lookup
    template <class Value>
    static void get(const std::string& key, Value& value)
    {
      if (!ParameterImpl::Parser<Value>::parse(map(key), value))
        DUNE_THROW(ParameterInvalid, "Parameter '" << key << "' invalid.");
    }

    //! lookup with a default, entered when the key has no value
    template <class Value>
    static void get(const std::string& key, const Value& defaultValue, Value& value)
    {
      if (!ParameterImpl::Parser<Value>::parse(mapDefault(key, defaultValue), value))
        DUNE_THROW(ParameterInvalid, "Parameter '" << key << "' invalid.");
    }

    static void get(const std::string& key, const char* defaultValue, std::string& value)
    {
      get(key, std::string(defaultValue), value);
    }

    template <class Value>
    static Value getValue(const std::string& key)
    {
      Value value;
      get(key, value);
      return value;
    }

    template <class Value>
    static Value getValue(const std::string& key, const Value& defaultValue)
    {
      Value value;
      get(key, defaultValue, value);
      return value;
    }

    static std::string getValue(const std::string& key, const char* defaultValue)
    {
      return getValue<std::string>(key, std::string(defaultValue));
    }

    //! required lookup whose value must pass the validator
    template <class Value, class Validator>
    static void getValid(const std::string& key, const Validator& validator, Value& value)
    {
      Value v;
      if (!ParameterImpl::Parser<Value>::parse(map(key), v) || !validator(v))
        DUNE_THROW(ParameterInvalid, "Parameter '" << key << "' invalid.");
      value = v;
    }

    //! lookup with a default whose value must pass the validator; a rejection is explained on std::cerr
    template <class Value, class Validator>
    static void getValid(const std::string& key, const Value& defaultValue, const Validator& validator, Value& value)
    {
      Value v;
      if (!ParameterImpl::Parser<Value>::parse(mapDefault(key, defaultValue), v) || !validator(v))
      {
        std::cerr << std::endl << "Parameter '" << key << "' invalid." << std::endl;
        validator.print(std::cerr);
        DUNE_THROW(ParameterInvalid, "Parameter '" << key << "' invalid.");
      }
      value = v;
    }

    template <class Value, class Validator>
    static Value getValidValue(const std::string& key, const Value& defaultValue, const Validator& validator)
    {
      Value value;
      getValid(key, defaultValue, validator, value);
      return value;
    }

    //! index of the stored name among names (or the stored index 0..n-1)
    template <int n>
    static int getEnum(const std::string& key, const std::string (&names)[n])
    {
      return getEnum(key, std::vector<std::string>(names, names + n));
    }

    //! as above; names[defaultIndex] is entered when the key has no value
    template <int n>
    static int getEnum(const std::string& key, const std::string (&names)[n], int defaultIndex)
    {
      return getEnum(key, std::vector<std::string>(names, names + n), defaultIndex);
    }

    static int getEnum(const std::string& key, const std::vector<std::string>& names);
    static int getEnum(const std::string& key, const std::vector<std::string>& names, int defaultIndex);

    //! true when fem.verboserank names this process
    static bool verbose();

    //! writes the table to path + "/" + fileName (+ timestamp) + extension, whole or not at all; a file
    //! that cannot be written only gives the warning "Warning: Unable to write parameter file '<name>'"
    static void write(const std::string& path, const std::string& fileName, const std::string& extension,
                      bool writeAll);
    //! as above with path from fem.prefix (default "."); only rank 0 writes
    static void write(const std::string& fileName = "parameter.log", const std::string& extension = "",
                      bool writeAll = true);
    //! writes the table grouped by source; unused keys are commented out with "# "
    static void write(std::ostream& out, bool writeAll = true);

    //! empties the table (the verbosity setting stays)
    static void clear();

  private:
    //! the stored text of a key that must exist; marks it used
    static const std::string& map(const std::string& key);

    template <class Value>
    static const std::string& mapDefault(const std::string& key, const Value& defaultValue)
    {
      const std::string text = ParameterImpl::Parser<Value>::toString(defaultValue);
      Entry* entry = find(key);
      if (!entry)
        return insertDefault(key, text, ParameterImpl::printed(defaultValue)).value;
      if (!entry->used)
      {
        Value stored;
        entry->isDefault = ParameterImpl::Parser<Value>::parse(entry->value, stored) && (stored == defaultValue);
      }
      entry->used = true;
      entry->hasDefault = true;
      entry->defaultValue = text;
      return entry->value;
    }

    static Entry* find(const std::string& key);
    static Entry& insertDefault(const std::string& key, const std::string& text, const std::string& printed);

    struct Table;
    static Table& table();
    static bool insert(const std::string& key, const std::string& value, const std::string& source, int line);
    static bool processLine(std::string_view line, bool stripComments, const std::string& source, int lineNumber,
                            std::vector<std::string>& includes);
    static void noticeSpecialKey(const std::string& key);
    static void processFiles(const std::vector<std::string>& files);
    //! false when filename is an include past the bounds of the current top-level read (warned once)
    static bool startRead(const std::string& filename);
  };

} // namespace Dune

#endif // #ifndef DUNE_FEM_IO_PARAMETER_HH
