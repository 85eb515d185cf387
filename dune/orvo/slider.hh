#ifndef DUNE_ORVO_SLIDER_HH
#define DUNE_ORVO_SLIDER_HH

//! \file
//! \brief A control that selects one integer position out of a range.

#include <utility>

#include <dune/common/fvector.hh>

#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {

    /** \brief Selects one integer position out of a range, limited to an active sub-range.
     *
     *  Draws the full range as a track, the active range as a band on it, the position as a handle
     *  and, beside the handle, arrows towards the directions the position can still move. While a
     *  button is held the position follows the pointer and the programmatic setters are ignored.
     *  Horizontal variant: the axis is x; the vertical variant exchanges x and y, including the two
     *  components of the margin.
     *
     *  The colours come from the parameter table at construction: "userinterface.slider.background"
     *  (default 1 1 1), ".foreground" (0 0 0), ".inactive" (0.8 0.8 0.8) and ".active" (0.7 0.7 1).
     */
    template <Orientation orientation>
    class SliderWidget : public Widget
    {
    public:
      typedef std::pair<unsigned long, unsigned long> Range;

      /** \brief range: lowest and highest position; margin: empty border along x and y on each side;
       *         handleWidth: half the handle's width in steps
       *  \throws Dune::RangeError when range.first is not below range.second
       *  \throws Dune::ParameterInvalid when a colour does not read as three numbers
       */
      SliderWidget(const Range& range, const FieldVector<double, 2>& margin, float handleWidth);

      unsigned long position() const { return position_; }
      const Range& range() const { return range_; }
      const Range& activeRange() const { return activeRange_; }
      bool dragging() const { return dragging_; }

      //! value limited to the active range
      unsigned long clamp(unsigned long value) const;

      //! moves to clamp(value); ignored while dragging
      void setPosition(unsigned long value);
      //! one step up inside the active range; ignored while dragging
      void incPosition();
      //! one step down inside the active range; ignored while dragging
      void decPosition();

      /** \brief the positions that can be chosen; acts also while dragging
       *
       *  Both ends are limited to the full range and exchanged when inverted; the position is
       *  clamped into the result.
       */
      void setActiveRange(const Range& r);

      //! sets the position from a pointer position in the unit square
      void followMouse(const FieldVector<double, 2>& pointer);

      void draw() override;
      void mouseMove(const FieldVector<double, 2>& position, const FieldVector<double, 2>& delta,
                     unsigned long long time) override;
      void mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long time) override;
      void mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long time) override;

    private:
      // length of one position step along the axis
      float step() const;

      Range range_;
      Range activeRange_;
      unsigned long position_;
      bool dragging_ = false;
      FieldVector<double, 2> margin_;
      float handleWidth_;
      FieldVector<float, 3> background_;
      FieldVector<float, 3> foreground_;
      FieldVector<float, 3> inactive_;
      FieldVector<float, 3> active_;
    };

    extern template class SliderWidget<horizontal>;
    extern template class SliderWidget<vertical>;

  } // namespace Orvo
} // namespace Dune

#endif
