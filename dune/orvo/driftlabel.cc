/*
 * Lays out markup text once, renders it into a texture and shows that texture from a display list
 * on each frame. setText does the work: it parses, aligns, renders, gathers the click areas and
 * stores the paragraph and areas last. The mouse handlers convert pointer positions to layout
 * units, search those areas and find the event by name on release. The pressed area is a pointer
 * into the area list, so it has to be reset whenever the list is emptied.
 */
#include <dune/orvo/driftlabel.hh>

#include <array>
#include <climits>
#include <cmath>
#include <fstream>
#include <iostream>
#include <set>

#include <GL/gl.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>

#include <dune/orvo/opengl/rectangle.hh>
#include <dune/orvo/opengl/stateguard.hh>
#include <dune/orvo/text/parser.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      bool positiveFinite(float value)
      {
        // NaN fails the comparison and infinity fails isfinite.
        return value > 0.0f && std::isfinite(value);
      }

      //! pixels of the texture along one axis: the single-precision product, halves away from zero
      int pixels(float size, float resolution)
      {
        // For example 1.5 * 3 = 4.5 gives 5 pixels.
        return int(std::lround(size * resolution));
      }

      bool contains(const ActiveBox& box, const FieldVector<float, 2>& p)
      {
        // Closed on all four edges, so a point on an edge shared by two areas lies in both;
        // mouseButtonDown then settles for the later one.
        return box.lower[0] <= p[0] && p[0] <= box.upper[0] && box.lower[1] <= p[1] && p[1] <= box.upper[1];
      }
    } // namespace

    DriftLabelWidget::DriftLabelWidget(const Vector& resolution, const Vector& size)
        : size_(size), background_(1.0f), pressed_(nullptr)
    {
      // Refused here rather than turned into infinite scales or an empty, unclickable area later.
      for (int i = 0; i < 2; ++i)
      {
        if (!positiveFinite(resolution[i]))
          DUNE_THROW(Dune::InvalidStateException, "DriftLabelWidget: the resolution must be positive, not "
                                                      << resolution[0] << " x " << resolution[1] << ".");
        if (!positiveFinite(size[i]))
          DUNE_THROW(Dune::InvalidStateException,
                     "DriftLabelWidget: the size must be positive, not " << size[0] << " x " << size[1] << ".");
        // float(INT_MAX) rounds up to 2147483648, so the strict comparison is needed: the largest
        // float below it still fits an int. A product that overflowed to infinity is refused too.
        if (!(size[i] * resolution[i] < float(INT_MAX)))
          DUNE_THROW(Dune::InvalidStateException, "DriftLabelWidget: a texture of " << size[0] * resolution[0] << " x "
                                                                                    << size[1] * resolution[1]
                                                                                    << " pixels is too large.");
      }

      // setText reads the resolution back from fonts_.scale to size the texture.
      fonts_.scale = resolution;
      fonts_.setup();
      Parameter::get("userinterface.text.background", FieldVector<float, 3>(1.0f), background_);
      glGenTextures(1, &texture_.name);
      displayList_.allocate();
    }

    DriftLabelWidget::DriftLabelWidget(float resolution, const Vector& size)
        : DriftLabelWidget(Vector(resolution), size)
    {
    }

    DriftLabelWidget::DriftLabelWidget(const Vector& resolution, const Vector& size, const std::string& fileName)
        : DriftLabelWidget(resolution, size)
    {
      // The delegated constructor has finished by now, so the destructor runs if setText throws,
      // unlike after a throw in the first constructor's body.
      setText(fileName);
    }

    DriftLabelWidget::DriftLabelWidget(float resolution, const Vector& size, const std::string& fileName)
        : DriftLabelWidget(Vector(resolution), size)
    {
      setText(fileName);
    }

    DriftLabelWidget::DriftLabelWidget(const Vector& resolution, const Vector& size, std::istream& text)
        : DriftLabelWidget(resolution, size)
    {
      setText(text);
    }

    DriftLabelWidget::DriftLabelWidget(float resolution, const Vector& size, std::istream& text)
        : DriftLabelWidget(Vector(resolution), size)
    {
      setText(text);
    }

    DriftLabelWidget::~DriftLabelWidget()
    {
      parBox_.reset();
      pressed_ = nullptr;
      activeBoxes_.clear();
      events_.clear();
      // the display list, the texture and the fonts go with their members
    }

    void DriftLabelWidget::setText(std::istream& text)
    {
      // The old text goes with its click areas and a pending press, so that a failure below leaves
      // nothing clickable that is no longer shown.
      parBox_.reset();
      // Reset together with the list: clearing activeBoxes_ destroys the element that pressed_ may
      // point to.
      pressed_ = nullptr;
      activeBoxes_.clear();

      fonts_.reset();
      std::unique_ptr<ParBox> paragraph;
      {
        const TextParser parser;
        BoxList boxes = parser(text);
        // Until the ParBox exists the boxes are bare pointers that this function has to delete.
        // Once its constructor has succeeded, they are no longer deleted here.
        try
        {
          paragraph.reset(new ParBox(size_[0], boxes));
        }
        catch (...)
        {
          for (BoxInterface* box : boxes)
            delete box;
          throw;
        }
      }
      paragraph->align(fonts_);

      // A size of 4 x 3 at a resolution of 128 x 100 gives 512 x 300 pixels.
      const std::array<int, 2> pixelSize = {pixels(size_[0], fonts_.scale[0]), pixels(size_[1], fonts_.scale[1])};
      {
        const GLStateGuard saved(GLStateGuard::modelview);
        glLoadIdentity();
        // Maps the text area onto the unit square: with size 4 x 2 the layout point (2, 1) goes to
        // (0.5, 0.5). The identity is loaded first so that the caller's matrix has no part in the
        // image.
        glScalef(1.0f / size_[0], 1.0f / size_[1], 1.0f);
        FunctorWrapper<RenderParBox> render(RenderParBox(paragraph.get()));
        texture_.load(GL_RGBA, pixelSize, 0, render);
      }

      std::list<ActiveBox> areas;
      // The same starting point as in RenderParBox, so the click areas lie where the boxes were
      // drawn. It uses the ascent and therefore has to follow align().
      paragraph->gatherActive(BoxInterface::Point{0.0f, paragraph->ascent}, areas);

      const BillBoard board{{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, &texture_,
                            {0.0f, 0.0f},       {1.0f, 1.0f},       {1.0f, 1.0f, 1.0f, 1.0f}};
      displayList_.compile(board);

      // Stored after the steps that may throw; the move and the swap cannot. Until here parBox_ is
      // null, and draw() uses that to skip the display list.
      parBox_ = std::move(paragraph);
      activeBoxes_.swap(areas);
    }

    void DriftLabelWidget::setText(const std::string& fileName)
    {
      std::ifstream in(fileName);
      setText(in);
    }

    Event* DriftLabelWidget::setEvent(const std::string& name, Event* event)
    {
      const auto bound = events_.find(name);
      if (bound == events_.end())
      {
        // A null event is not stored here or below, so events_ holds no null pointer and
        // mouseButtonUp can call trigger() without a test.
        if (event)
          events_.emplace(name, event);
        return nullptr;
      }
      Event* const old = bound->second;
      // With a bound to "ok", passing b returns a and leaves b bound; passing null after that
      // returns b and removes the name.
      if (event)
        bound->second = event;
      else
        events_.erase(bound);
      return old;
    }

    void DriftLabelWidget::deleteEvents()
    {
      // Unbound before the first delete, so an event's destructor finds no stale binding.
      std::map<std::string, Event*> bound;
      bound.swap(events_);
      // One event may be bound to several names; the set makes sure that it is deleted once.
      std::set<Event*> distinct;
      for (const auto& binding : bound)
        distinct.insert(binding.second);
      for (Event* event : distinct)
        delete event;
    }

    void DriftLabelWidget::draw()
    {
      glColor4f(background_[0], background_[1], background_[2], 1.0f);
      unitSquare();
      if (parBox_)
        displayList_.call();
    }

    void DriftLabelWidget::mouseMove(const FieldVector<double, 2>&, const FieldVector<double, 2>&, unsigned long long)
    {
    }

    DriftLabelWidget::Vector DriftLabelWidget::layoutPoint(const FieldVector<double, 2>& position) const
    {
      // With size 4 x 2, the position (0.5, 0.25) becomes the layout point (2, 0.5).
      return Vector{float(size_[0] * position[0]), float(size_[1] * position[1])};
    }

    void DriftLabelWidget::mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long)
    {
      const Vector p = layoutPoint(position);
      // A press outside the click areas thus also forgets an earlier press.
      pressed_ = nullptr;
      // The search runs on after a hit, so the last matching area wins. The address stays valid
      // because list elements do not move.
      for (const ActiveBox& box : activeBoxes_)
        if (contains(box, p))
          pressed_ = &box;
    }

    void DriftLabelWidget::mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long)
    {
      const ActiveBox* const box = pressed_;
      pressed_ = nullptr;
      if (!box || !contains(*box, layoutPoint(position)))
        return;

      // Looked up at release, so an event bound or replaced since the press is the one that
      // counts.
      const auto bound = events_.find(box->eventName);
      if (bound == events_.end())
      {
        std::cerr << "Error: Event '" << box->eventName << "' undefined." << std::endl;
        return;
      }
      // Last use of the widget: the trigger may delete it or replace its text.
      bound->second->trigger();
    }

  } // namespace Orvo
} // namespace Dune
