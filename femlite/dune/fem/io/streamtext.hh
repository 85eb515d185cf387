#ifndef DUNE_FEM_IO_STREAMTEXT_HH
#define DUNE_FEM_IO_STREAMTEXT_HH

//! \file
//! \brief Words and floating-point numbers read from text exactly as formatted stream input reads them
//!        in the classic locale, without a stream: no locale look-up and no allocation for numbers of
//!        fewer than 64 characters.

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <type_traits>

#include <locale.h>
#include <stdlib.h>

namespace Dune
{

  //! white space that stream input skips: blank and '\t' '\n' '\v' '\f' '\r'
  inline bool isStreamSpace(char c)
  {
    return c == ' ' || (unsigned char)(c - '\t') < 5;
  }

  //! pos moved past white space; true when it reached end
  inline bool skipStreamSpace(const char*& pos, const char* end)
  {
    while (pos != end && isStreamSpace(*pos))
      ++pos;
    return pos == end;
  }

  /** \brief one double or float at pos, as operator>> reads it
   *
   *  White space is skipped, then the longest run that a sign, digits, one decimal point and an exponent
   *  (only after a digit, with an optional sign) allow is taken and converted whole by strtod (strtof) in
   *  the "C" locale. False, with value untouched, when that run is no complete number or overflows; an
   *  underflow gives the rounded tiny value or zero. pos ends behind the run either way.
   */
  template <class Number>
  bool readStreamNumber(const char*& pos, const char* end, Number& value)
  {
    static_assert(std::is_same<Number, double>::value || std::is_same<Number, float>::value,
                  "stream numbers are double or float");
    const auto isDigit = [](char c) { return (unsigned char)(c - '0') < 10; };
    skipStreamSpace(pos, end);
    const char* const begin = pos;
    const char* p = pos;
    if (p != end && (*p == '+' || *p == '-'))
      ++p;
    bool digits = false, point = false;
    for (; p != end; ++p)
    {
      if (isDigit(*p))
        digits = true;
      else if (*p == '.' && !point)
        point = true;
      else
        break;
    }
    if (digits && p != end && (*p == 'e' || *p == 'E'))
    {
      ++p;
      if (p != end && (*p == '+' || *p == '-'))
        ++p;
      while (p != end && isDigit(*p))
        ++p;
    }
    pos = p;

    const std::size_t length = std::size_t(p - begin);
    if (length == 0)
      return false;
    char small[64];
    std::string large;
    char* text = small;
    if (length < sizeof(small))
    {
      std::memcpy(small, begin, length);
      small[length] = '\0';
    }
    else
    {
      large.assign(begin, length);
      text = &large[0];
    }
    static const locale_t classic = newlocale(LC_ALL_MASK, "C", locale_t(0));
    char* stop;
    Number v;
    if constexpr (std::is_same<Number, double>::value)
      v = strtod_l(text, &stop, classic);
    else
      v = strtof_l(text, &stop, classic);
    if (stop != text + length || !std::isfinite(v))
      return false;
    value = v;
    return true;
  }

} // namespace Dune

#endif // #ifndef DUNE_FEM_IO_STREAMTEXT_HH
