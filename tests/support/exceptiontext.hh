#ifndef ORVO_TESTS_SUPPORT_EXCEPTIONTEXT_HH
#define ORVO_TESTS_SUPPORT_EXCEPTIONTEXT_HH

//! \file
//! \brief Test helpers for exception texts in dune-common's form "<name> [<function>:<file>:<line>]: <message>".

#include <cctype>
#include <string>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>

namespace OrvoTest
{

  //! the text of the Dune::Exception that what throws, or "no exception"
  template <class What>
  std::string messageOf(What what)
  {
    try
    {
      what();
    }
    catch (const Dune::Exception& e)
    {
      return e.what();
    }
    return "no exception";
  }

  inline bool endsWith(const std::string& s, const std::string& tail)
  {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
  }

  //! True when what has the form "<name> [<function>:<file>:<line>]: <message>".
  inline ::testing::AssertionResult hasDuneForm(const std::string& what, const std::string& name,
                                                const std::string& function, const std::string& file,
                                                const std::string& message)
  {
    const std::string head = name + " [" + function + ":" + file + ":";
    const std::string tail = "]: " + message;
    bool ok = what.size() > head.size() + tail.size() && what.compare(0, head.size(), head) == 0 &&
              what.compare(what.size() - tail.size(), tail.size(), tail) == 0;
    if (ok)
      for (std::size_t i = head.size(); i < what.size() - tail.size(); ++i)
        ok = ok && std::isdigit(static_cast<unsigned char>(what[i]));
    if (ok)
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got \"" << what << "\", expected \"" << head << "<line>" << tail << "\"";
  }

} // namespace OrvoTest

#endif
