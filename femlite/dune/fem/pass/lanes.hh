#ifndef DUNE_FEM_PASS_LANES_HH
#define DUNE_FEM_PASS_LANES_HH

//! \file
//! \brief W doubles side by side in one register, for formulas written once for double and for lanes.
//!
//! Every operation works lane by lane with the IEEE operation of double (no fused multiply-add: the
//! project is built with -ffp-contract=off), so each lane gives the same bits as the scalar formula.
//! select, max, min, abs and any have overloads for double, so a formula template runs on both.
//! Every function that takes or returns lanes is always inlined (so are the formulas that use them):
//! a call between code built for AVX2 and code built without would pass 32-byte vectors differently.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// 32-byte lanes are only used inside functions compiled for AVX2
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace Dune
{

  namespace Impl
  {
    //! GCC vector types of W doubles, of W 64-bit masks and of W 64-bit patterns
    template <int W>
    struct LaneTypes;
    template <>
    struct LaneTypes<2>
    {
      typedef double Value __attribute__((vector_size(16)));
      typedef std::int64_t Mask __attribute__((vector_size(16)));
      typedef std::uint64_t Bits __attribute__((vector_size(16)));
    };
    template <>
    struct LaneTypes<4>
    {
      typedef double Value __attribute__((vector_size(32)));
      typedef std::int64_t Mask __attribute__((vector_size(32)));
      typedef std::uint64_t Bits __attribute__((vector_size(32)));
    };
  } // namespace Impl

  template <int W>
  struct LaneMask
  {
    typedef typename Impl::LaneTypes<W>::Mask Native;
    Native v;
  };

  template <int W>
  struct Lanes
  {
    static_assert(W == 2 || W == 4, "lanes of 2 or 4 doubles");
    typedef typename Impl::LaneTypes<W>::Value Native;
    static constexpr int width = W;
    Native v;

    [[gnu::always_inline]] Lanes() : v{} {}
    [[gnu::always_inline]] Lanes(double x) : v{} // broadcast
    {
      for (int k = 0; k < W; ++k)
        v[k] = x;
    }
    [[gnu::always_inline]] explicit Lanes(const Native& x) : v(x) {}

    [[gnu::always_inline]] double operator[](int k) const { return v[k]; }
    [[gnu::always_inline]] void set(int k, double x) { v[k] = x; }

    //! lane k from p[k]
    [[gnu::always_inline]] static Lanes load(const double* p)
    {
      Lanes r;
      std::memcpy(&r.v, p, sizeof r.v);
      return r;
    }
    //! lane k to p[k]
    [[gnu::always_inline]] void store(double* p) const { std::memcpy(p, &v, sizeof v); }
    //! lanes 1, ..., W - 1 of a, then x: the next element's values from this element's
    [[gnu::always_inline]] static Lanes shift(const Lanes& a, double x)
    {
      const Lanes b(x);
      if constexpr (W == 2)
        return Lanes(__builtin_shufflevector(a.v, b.v, 1, 2));
      else
        return Lanes(__builtin_shufflevector(a.v, b.v, 1, 2, 3, 4));
    }

    //! lane k from p[k * stride]
    [[gnu::always_inline]] static Lanes strided(const double* p, std::size_t stride)
    {
      Lanes r;
      for (int k = 0; k < W; ++k)
        r.v[k] = p[k * stride];
      return r;
    }
    //! lane k to p[k * stride]
    [[gnu::always_inline]] void storeStrided(double* p, std::size_t stride) const
    {
      for (int k = 0; k < W; ++k)
        p[k * stride] = v[k];
    }

    [[gnu::always_inline]] Lanes& operator+=(const Lanes& b)
    {
      v += b.v;
      return *this;
    }
    [[gnu::always_inline]] Lanes& operator-=(const Lanes& b)
    {
      v -= b.v;
      return *this;
    }
    [[gnu::always_inline]] Lanes& operator*=(const Lanes& b)
    {
      v *= b.v;
      return *this;
    }

    [[gnu::always_inline]] friend Lanes operator+(const Lanes& a, const Lanes& b) { return Lanes(a.v + b.v); }
    [[gnu::always_inline]] friend Lanes operator-(const Lanes& a, const Lanes& b) { return Lanes(a.v - b.v); }
    [[gnu::always_inline]] friend Lanes operator*(const Lanes& a, const Lanes& b) { return Lanes(a.v * b.v); }
    [[gnu::always_inline]] friend Lanes operator/(const Lanes& a, const Lanes& b) { return Lanes(a.v / b.v); }
    [[gnu::always_inline]] friend Lanes operator-(const Lanes& a) { return Lanes(-a.v); }
    [[gnu::always_inline]] friend Lanes operator+(const Lanes& a, double b) { return Lanes(a.v + b); }
    [[gnu::always_inline]] friend Lanes operator-(const Lanes& a, double b) { return Lanes(a.v - b); }
    [[gnu::always_inline]] friend Lanes operator*(const Lanes& a, double b) { return Lanes(a.v * b); }
    [[gnu::always_inline]] friend Lanes operator/(const Lanes& a, double b) { return Lanes(a.v / b); }
    [[gnu::always_inline]] friend Lanes operator+(double a, const Lanes& b) { return Lanes(a + b.v); }
    [[gnu::always_inline]] friend Lanes operator-(double a, const Lanes& b) { return Lanes(a - b.v); }
    [[gnu::always_inline]] friend Lanes operator*(double a, const Lanes& b) { return Lanes(a * b.v); }
    [[gnu::always_inline]] friend Lanes operator/(double a, const Lanes& b) { return Lanes(a / b.v); }

    [[gnu::always_inline]] friend LaneMask<W> operator<(const Lanes& a, const Lanes& b) { return {a.v < b.v}; }
    [[gnu::always_inline]] friend LaneMask<W> operator>(const Lanes& a, const Lanes& b) { return {a.v > b.v}; }
    [[gnu::always_inline]] friend LaneMask<W> operator<=(const Lanes& a, const Lanes& b) { return {a.v <= b.v}; }
    [[gnu::always_inline]] friend LaneMask<W> operator>=(const Lanes& a, const Lanes& b) { return {a.v >= b.v}; }
  };

  template <int W>
  [[gnu::always_inline]] inline Lanes<W> select(const LaneMask<W>& m, const Lanes<W>& a, const Lanes<W>& b)
  {
    return Lanes<W>(m.v ? a.v : b.v);
  }
  [[gnu::always_inline]] inline double select(bool m, double a, double b)
  {
    return m ? a : b;
  }

  //! std::max and std::min lane by lane: max(a, b) = (a < b) ? b : a, min(a, b) = (b < a) ? b : a
  template <int W>
  [[gnu::always_inline]] inline Lanes<W> max(const Lanes<W>& a, const Lanes<W>& b)
  {
    return select(a < b, b, a);
  }
  template <int W>
  [[gnu::always_inline]] inline Lanes<W> min(const Lanes<W>& a, const Lanes<W>& b)
  {
    return select(b < a, b, a);
  }
  [[gnu::always_inline]] inline double max(double a, double b)
  {
    return (a < b) ? b : a;
  }
  [[gnu::always_inline]] inline double min(double a, double b)
  {
    return (b < a) ? b : a;
  }

  //! |x|: the sign bit cleared, as std::abs
  template <int W>
  [[gnu::always_inline]] inline Lanes<W> abs(const Lanes<W>& x)
  {
    typedef typename Impl::LaneTypes<W>::Bits Bits;
    Bits bits;
    std::memcpy(&bits, &x.v, sizeof bits);
    bits &= Bits{} + 0x7fffffffffffffffull;
    Lanes<W> r;
    std::memcpy(&r.v, &bits, sizeof bits);
    return r;
  }
  [[gnu::always_inline]] inline double abs(double x)
  {
    return std::abs(x);
  }

  template <int W>
  [[gnu::always_inline]] inline bool any(const LaneMask<W>& m)
  {
    for (int k = 0; k < W; ++k)
      if (m.v[k])
        return true;
    return false;
  }
  [[gnu::always_inline]] inline bool any(bool m)
  {
    return m;
  }

} // namespace Dune

#pragma GCC diagnostic pop

#endif
