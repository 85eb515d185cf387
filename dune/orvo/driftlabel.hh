#ifndef DUNE_ORVO_DRIFTLABEL_HH
#define DUNE_ORVO_DRIFTLABEL_HH

//! \file
//! \brief A widget showing laid-out markup text from one texture, with clickable button areas.

#include <istream>
#include <list>
#include <map>
#include <memory>
#include <string>

#include <dune/common/fvector.hh>

#include <orvohost/event.hh>
#include <orvohost/texture.hh>

#include <dune/orvo/functor.hh>
#include <dune/orvo/opengl/displaylist.hh>
#include <dune/orvo/text/box.hh>
#include <dune/orvo/text/typecase.hh>
#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {

    //! An AbstractFunctor holding a callable by value; calling it calls the callable.
    template <class Callable>
    class FunctorWrapper : public AbstractFunctor
    {
    public:
      explicit FunctorWrapper(const Callable& functor) : functor(functor) {}

      void operator()() override { functor(); }

      Callable functor;
    };

    //! Renders a paragraph with its top-left corner at (0, 0) of the current modelview matrix.
    class RenderParBox
    {
    public:
      //! \param parBox not owned; aligned, and alive while the functor runs
      explicit RenderParBox(const ParBox* parBox) : parBox(parBox) {}

      void operator()() const { parBox->render(BoxInterface::Point{0.0f, parBox->ascent}); }

      const ParBox* parBox;
    };

    /** \brief Markup text laid out as one paragraph over an opaque background; button boxes are clickable.
     *
     *  The text area is size[0] x size[1] layout units with its top-left corner at the layout origin, y downward;
     *  it fills the unit square, so the unit-square point (u, v) shows the layout point (u size[0], v size[1]).
     *  One layout unit is resolution pixels of the texture along each axis. The text is laid out and rendered
     *  only by setText, into a texture of round(size[0] resolution[0]) x round(size[1] resolution[1]) pixels;
     *  a frame costs the background quad and one display-list call. Content outside the area is cut off.
     *
     *  A press selects the last button area (in text order) under the pointer; the following release fires the
     *  event bound to that area's name if it lies inside the same area, and otherwise nothing. The widget
     *  clears the press before it calls the event's trigger() and touches nothing of itself afterwards: a
     *  trigger may call setText or delete the widget.
     *
     *  Events are not owned: the destructor leaves them alone, deleteEvents() deletes them.
     *  Parameter, read at construction: "userinterface.text.background" (1 1 1).
     *  Construction, setText, draw and destruction need the OpenGL context to be current.
     */
    class DriftLabelWidget : public Widget
    {
    public:
      typedef FieldVector<float, 2> Vector;

      //! \throws Dune::InvalidStateException for a resolution or size component that is not a positive
      //!         finite number, or a texture size beyond the int range; GLError when no display list can be
      //!         made; what the font state stack's setup throws; Dune::ParameterInvalid for a background
      //!         that does not read as three numbers
      DriftLabelWidget(const Vector& resolution, const Vector& size);
      //! the same resolution along both axes
      DriftLabelWidget(float resolution, const Vector& size);
      //! then setText(fileName); throws what it throws
      DriftLabelWidget(const Vector& resolution, const Vector& size, const std::string& fileName);
      DriftLabelWidget(float resolution, const Vector& size, const std::string& fileName);
      //! then setText(text); throws what it throws
      DriftLabelWidget(const Vector& resolution, const Vector& size, std::istream& text);
      DriftLabelWidget(float resolution, const Vector& size, std::istream& text);

      //! deletes the paragraph, the display list and the texture; bound events stay alive
      ~DriftLabelWidget() override;

      DriftLabelWidget(const DriftLabelWidget&) = delete;
      DriftLabelWidget& operator=(const DriftLabelWidget&) = delete;

      //! Lay out and render a new markup text, replacing paragraph, image and click areas.
      //!
      //! The old text and its click areas (and a pending press) are dropped first: after a failure the
      //! widget draws its background alone and has no click areas until the next successful setText.
      //! \throws Dune::InvalidStateException for a markup error, GLError when the display list cannot be
      //!         recorded, and what the texture's load throws
      void setText(std::istream& text);
      //! setText with the content of the file, opened as named; a file that cannot be read is an empty text
      void setText(const std::string& fileName);

      //! Bind event to name and return the event bound before (null if none); a null event unbinds.
      //! The caller keeps ownership of the returned event.
      Event* setEvent(const std::string& name, Event* event);
      //! delete every distinct bound event once, then unbind all names
      void deleteEvents();

      //! background quad with glColor4f(background, 1), then the text's display list (if there is a text);
      //! changes no matrix
      void draw() override;
      void mouseMove(const FieldVector<double, 2>& position, const FieldVector<double, 2>& delta,
                     unsigned long long time) override;
      void mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long time) override;
      void mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long time) override;

      //! the text area in layout units
      const Vector& size() const { return size_; }
      const FieldVector<float, 3>& background() const { return background_; }
      //! the current paragraph, null before the first and after a failed setText
      const ParBox* parBox() const { return parBox_.get(); }
      const Texture& texture() const { return texture_; }
      const DisplayList& displayList() const { return displayList_; }
      //! the click areas of the current text in layout units, in text order
      const std::list<ActiveBox>& activeBoxes() const { return activeBoxes_; }
      //! the area that received the last press, or null
      const ActiveBox* pressed() const { return pressed_; }

    private:
      //! the point of the text area under the unit-square position
      Vector layoutPoint(const FieldVector<double, 2>& position) const;

      TypeCase fonts_;
      Vector size_;
      FieldVector<float, 3> background_;
      std::unique_ptr<ParBox> parBox_;
      Texture texture_;
      DisplayList displayList_;
      std::map<std::string, Event*> events_; //!< not owned
      std::list<ActiveBox> activeBoxes_;
      const ActiveBox* pressed_; //!< an element of activeBoxes_, or null
    };

  } // namespace Orvo
} // namespace Dune

#endif
