#include <dune/orvo/slider.hh>

#include <algorithm>
#include <cmath>

#include <GL/gl.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      // Proportions of the drawing. Across the axis: fractions of the usable height between the two
      // margins, centred on 0.5. Along it: multiples of the handle's half width, handleWidth steps.
      constexpr float trackHalfThickness = 0.15f; // of the usable height
      constexpr float arrowHalfHeight = 0.125f;   // of the usable height
      constexpr float arrowBase = 1.5f;           // half handle widths from the handle's centre to an arrow's base
      constexpr float arrowTip = 3.5f;            // half handle widths from the handle's centre to an arrow's tip

      // a vertex given along the slider's axis (a) and across it (c)
      template <Orientation orientation>
      inline void vertex(float a, float c)
      {
        if (orientation == horizontal)
          glVertex2f(a, c);
        else
          glVertex2f(c, a);
      }

      template <Orientation orientation>
      inline void quad(float a0, float a1, float c0, float c1)
      {
        vertex<orientation>(a0, c0);
        vertex<orientation>(a1, c0);
        vertex<orientation>(a1, c1);
        vertex<orientation>(a0, c1);
      }

      FieldVector<float, 3> colour(const std::string& key, const FieldVector<float, 3>& def)
      {
        FieldVector<float, 3> value;
        Parameter::get(key, def, value);
        return value;
      }
    } // namespace

    template <Orientation orientation>
    SliderWidget<orientation>::SliderWidget(const Range& range, const FieldVector<double, 2>& margin, float handleWidth)
        : range_(range), activeRange_(range), position_(range.first), margin_(margin), handleWidth_(handleWidth)
    {
      // the step length divides by the range's length
      if (range.first >= range.second)
        DUNE_THROW(RangeError, "A slider needs a range whose first end lies below its second, not ("
                                   << range.first << ", " << range.second << ").");
      background_ = colour("userinterface.slider.background", FieldVector<float, 3>{1.0f, 1.0f, 1.0f});
      foreground_ = colour("userinterface.slider.foreground", FieldVector<float, 3>{0.0f, 0.0f, 0.0f});
      inactive_ = colour("userinterface.slider.inactive", FieldVector<float, 3>{0.8f, 0.8f, 0.8f});
      active_ = colour("userinterface.slider.active", FieldVector<float, 3>{0.7f, 0.7f, 1.0f});
    }

    template <Orientation orientation>
    float SliderWidget<orientation>::step() const
    {
      const float usable = float(1.0 - 2.0 * margin_[orientation]);
      return usable / float(range_.second - range_.first);
    }

    template <Orientation orientation>
    unsigned long SliderWidget<orientation>::clamp(unsigned long value) const
    {
      return std::max(activeRange_.first, std::min(value, activeRange_.second));
    }

    template <Orientation orientation>
    void SliderWidget<orientation>::setPosition(unsigned long value)
    {
      if (!dragging_)
        position_ = clamp(value);
    }

    template <Orientation orientation>
    void SliderWidget<orientation>::incPosition()
    {
      if (!dragging_ && position_ < activeRange_.second)
        ++position_;
    }

    template <Orientation orientation>
    void SliderWidget<orientation>::decPosition()
    {
      if (!dragging_ && position_ > activeRange_.first)
        --position_;
    }

    template <Orientation orientation>
    void SliderWidget<orientation>::setActiveRange(const Range& r)
    {
      // both ends limited to the full range, so a range beside it cannot leave the invariant
      // min <= first <= second <= max
      auto limit = [this](unsigned long v) { return std::max(range_.first, std::min(v, range_.second)); };
      unsigned long lower = limit(r.first);
      unsigned long upper = limit(r.second);
      if (lower > upper)
        std::swap(lower, upper);
      activeRange_ = Range(lower, upper);
      position_ = clamp(position_);
    }

    template <Orientation orientation>
    void SliderWidget<orientation>::followMouse(const FieldVector<double, 2>& pointer)
    {
      const double p = pointer[orientation];
      const double m = margin_[orientation];
      if (!(p > m)) // also a pointer that is not a number
      {
        position_ = activeRange_.first;
        return;
      }
      if (p >= 1.0 - m)
      {
        position_ = activeRange_.second;
        return;
      }
      const double s = step();
      const unsigned long n = range_.second - range_.first;
      // the nearest step, a half going up; capped at n before the conversion, since the single
      // precision step can put it beyond n and double(n) can exceed every unsigned long
      const double index = std::floor(((p - m) + 0.5 * s) / s);
      const unsigned long k = index < double(n) ? std::min(static_cast<unsigned long>(index), n) : n;
      position_ = clamp(range_.first + k);
    }

    template <Orientation orientation>
    void SliderWidget<orientation>::mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long)
    {
      dragging_ = true;
      followMouse(position);
    }

    template <Orientation orientation>
    void SliderWidget<orientation>::mouseMove(const FieldVector<double, 2>& position, const FieldVector<double, 2>&,
                                              unsigned long long)
    {
      if (dragging_)
        followMouse(position);
    }

    template <Orientation orientation>
    void SliderWidget<orientation>::mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long)
    {
      if (dragging_)
      {
        followMouse(position);
        dragging_ = false;
      }
    }

    template <Orientation orientation>
    void SliderWidget<orientation>::draw()
    {
      const float m = float(margin_[orientation]);
      const float n = float(margin_[1 - orientation]);
      const float s = step();
      const float h = float(1.0 - 2.0 * margin_[1 - orientation]);
      const float hs = handleWidth_ * s;
      const float offset = float(position_ - range_.first);
      const float trackLow = 0.5f - trackHalfThickness * h;
      const float trackHigh = 0.5f + trackHalfThickness * h;

      glBegin(GL_QUADS);
      glColor3f(background_[0], background_[1], background_[2]);
      quad<orientation>(0.0f, 1.0f, 0.0f, 1.0f);
      glColor3f(inactive_[0], inactive_[1], inactive_[2]);
      quad<orientation>(m, 1.0f - m, trackLow, trackHigh);
      glColor3f(active_[0], active_[1], active_[2]);
      quad<orientation>(m + float(activeRange_.first - range_.first) * s,
                        (1.0f - m) - float(range_.second - activeRange_.second) * s, trackLow, trackHigh);
      glColor3f(foreground_[0], foreground_[1], foreground_[2]);
      quad<orientation>(m + (offset - handleWidth_) * s, m + (offset + handleWidth_) * s, n, 1.0f - n);
      glEnd();

      const float c = m + offset * s;
      const float y0 = 0.5f - arrowHalfHeight * h;
      const float y1 = 0.5f + arrowHalfHeight * h;
      glBegin(GL_TRIANGLES);
      glColor3f(foreground_[0], foreground_[1], foreground_[2]);
      if (position_ > activeRange_.first)
      {
        vertex<orientation>(c - arrowBase * hs, y0);
        vertex<orientation>(c - arrowTip * hs, 0.5f);
        vertex<orientation>(c - arrowBase * hs, y1);
      }
      if (position_ < activeRange_.second)
      {
        vertex<orientation>(c + arrowBase * hs, y0);
        vertex<orientation>(c + arrowTip * hs, 0.5f);
        vertex<orientation>(c + arrowBase * hs, y1);
      }
      glEnd();
    }

    template class SliderWidget<horizontal>;
    template class SliderWidget<vertical>;

  } // namespace Orvo
} // namespace Dune
