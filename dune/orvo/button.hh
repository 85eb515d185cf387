#ifndef DUNE_ORVO_BUTTON_HH
#define DUNE_ORVO_BUTTON_HH

//! \file
//! \brief A push button: filled square, label from a display list, outline; runs an action on release.

#include <dune/common/fvector.hh>

#include <dune/orvo/functor.hh>
#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {

    //! A push button. It draws the same pressed or not; positions are not tested (the container routed them).
    //!
    //! | calls                | action runs | pressed after |
    //! |----------------------|-------------|---------------|
    //! | up                   | no          | false         |
    //! | down, up             | once        | false         |
    //! | down, down, up       | once        | false         |
    //! | down, move(s), up    | once        | false         |
    //!
    //! Parameters (read by initialize()): "userinterface.button.background" (1 1 1),
    //! "userinterface.button.linecolor" (0 0 0), "userinterface.button.linewidth" (3, pixels, must be > 0).
    class ButtonWidget : public Widget
    {
    public:
      //! \param label  display list drawing the label into the unit square; owned from successful construction
      //! \param action run on a release after a press; not owned, may be null
      //! \throws what initialize() throws; the label then stays the caller's
      ButtonWidget(unsigned int label, AbstractFunctor* action);
      //! deletes the label display list
      ~ButtonWidget();

      ButtonWidget(const ButtonWidget&) = delete;
      ButtonWidget& operator=(const ButtonWidget&) = delete;

      //! not pressed; read the three parameters in the order above
      //! \throws Dune::ParameterInvalid for a value that does not read as its type,
      //!         Dune::InvalidStateException for a line width that is not positive
      void initialize();

      //! Expects fill polygon mode or leaves it at fill; leaves the line width at the button's.
      void draw() override;
      void mouseMove(const FieldVector<double, 2>& position, const FieldVector<double, 2>& delta,
                     unsigned long long time) override;
      void mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long time) override;
      //! clears the press, then runs the action: the action may delete the button
      void mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long time) override;

      //! a press reached the button and its release has not
      bool isPressed() const { return pressed_; }

    private:
      AbstractFunctor* action_; //!< not owned
      unsigned int label_;      //!< owned; deleted in ~ButtonWidget()
      bool pressed_;
      FieldVector<float, 3> background_;
      FieldVector<float, 3> lineColor_;
      float lineWidth_;
    };

  } // namespace Orvo
} // namespace Dune

#endif
