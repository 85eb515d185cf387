#ifndef DUNE_ORVO_GRAB_HH
#define DUNE_ORVO_GRAB_HH

//! \file
//! \brief Internal to the containers: press, move and release routed with a grab.

#include <dune/common/fvector.hh>

#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {
    namespace detail
    {

      //! whether a press that found nothing grabbed records the grab before or after it reaches the child
      enum class GrabOrder
      {
        grabThenPress,
        pressThenGrab
      };

      /** \brief The grab of a container whose children sit in slots (panes, cells, sides, entries).
       *
       *  A press that finds a child under the pointer grabs it. While a child is grabbed, presses, moves
       *  and the release go to it, mapped through its slot wherever the pointer is; the release ends the
       *  grab, and the grab is gone before the child sees the release, so its reaction may rebuild the
       *  container. Without a grab, moves and releases go to the child under the pointer.
       *
       *  Each routing call gets a router, the container's view of its slots:
       *  - `Widget* hit(position, Slot& slot) const`: the child under position, null for a miss or an
       *    empty slot; writes the slot as far as the test got;
       *  - `FieldVector<double,2> map(const Slot& slot, position) const`: position in the slot's child;
       *  - with pressThenGrab only, `Widget* at(const Slot& slot) const`: the child the slot holds now.
       */
      template <class Slot, GrabOrder order = GrabOrder::grabThenPress>
      class Grab
      {
      public:
        //! nothing grabbed; the slot holds none until the first press
        explicit Grab(const Slot& none = Slot()) : slot_(none) {}

        //! whether the child of slot is grabbed
        bool holds(const Slot& slot) const { return grabbed_ && slot_ == slot; }

        //! ends the grab without telling the child (the grabbed child left its slot)
        void clear() { grabbed_ = nullptr; }

        template <class Router>
        void press(const Router& router, const FieldVector<double, 2>& position, unsigned long long time)
        {
          if (grabbed_)
          {
            grabbed_->mouseButtonDown(router.map(slot_, position), time);
            return;
          }
          if constexpr (order == GrabOrder::grabThenPress)
          {
            grabbed_ = router.hit(position, slot_);
            if (grabbed_)
              grabbed_->mouseButtonDown(router.map(slot_, position), time);
          }
          else
          {
            Slot slot{};
            Widget* child = router.hit(position, slot);
            if (child)
              child->mouseButtonDown(router.map(slot, position), time);
            // a child that left its slot during its press is not grabbed
            slot_ = slot;
            grabbed_ = child && router.at(slot) == child ? child : nullptr;
          }
        }

        template <class Router>
        void move(const Router& router, const FieldVector<double, 2>& position, const FieldVector<double, 2>& delta,
                  unsigned long long time)
        {
          if (grabbed_)
          {
            grabbed_->mouseMove(router.map(slot_, position), delta, time);
            return;
          }
          Slot slot{};
          if (Widget* child = router.hit(position, slot))
            child->mouseMove(router.map(slot, position), delta, time);
        }

        template <class Router>
        void release(const Router& router, const FieldVector<double, 2>& position, unsigned long long time)
        {
          if (grabbed_)
          {
            Widget* child = grabbed_;
            grabbed_ = nullptr;
            child->mouseButtonUp(router.map(slot_, position), time);
            return;
          }
          Slot slot{};
          if (Widget* child = router.hit(position, slot))
            child->mouseButtonUp(router.map(slot, position), time);
        }

      private:
        Widget* grabbed_ = nullptr;
        Slot slot_;
      };

      /** \brief Widget base of a container whose mouse input goes through its Grab.
       *
       *  Container keeps the grab as `grab_` and its router as the type `Slots`, built from the container;
       *  both may be private when Container befriends this base. The three overrides need Slots
       *  complete, so they are instantiated explicitly where Slots is defined and declared extern beside
       *  the container.
       */
      template <class Container>
      class GrabbingWidget : public Widget
      {
      public:
        void mouseMove(const FieldVector<double, 2>& position, const FieldVector<double, 2>& delta,
                       unsigned long long time) override;
        void mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long time) override;
        void mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long time) override;
      };

      template <class Container>
      void GrabbingWidget<Container>::mouseMove(const FieldVector<double, 2>& position,
                                                const FieldVector<double, 2>& delta, unsigned long long time)
      {
        Container& container = static_cast<Container&>(*this);
        container.grab_.move(typename Container::Slots{container}, position, delta, time);
      }

      template <class Container>
      void GrabbingWidget<Container>::mouseButtonDown(const FieldVector<double, 2>& position, unsigned long long time)
      {
        Container& container = static_cast<Container&>(*this);
        container.grab_.press(typename Container::Slots{container}, position, time);
      }

      template <class Container>
      void GrabbingWidget<Container>::mouseButtonUp(const FieldVector<double, 2>& position, unsigned long long time)
      {
        Container& container = static_cast<Container&>(*this);
        container.grab_.release(typename Container::Slots{container}, position, time);
      }

    } // namespace detail
  }   // namespace Orvo
} // namespace Dune

#endif
