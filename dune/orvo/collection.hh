#ifndef DUNE_ORVO_COLLECTION_HH
#define DUNE_ORVO_COLLECTION_HH

//! \file
//! \brief Child widgets placed freely in the square; the newest lies on top.

#include <list>

#include <dune/common/fvector.hh>

#include <dune/orvo/grab.hh>
#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {

    //! One child of a collection: its rectangle and the widget (not owned).
    struct ChildEntry
    {
      FieldVector<double, 2> origin; //!< lower corner
      FieldVector<double, 2> size;   //!< extent
      Widget* widget;                //!< the child; null only while a removed entry waits to be erased
    };

    /** \brief Holds any number of children, each at its own origin and size; they may overlap.
     *
     *  The newest entry is drawn last and tested first. A rectangle holds its lower and left edges,
     *  not its upper and right ones. Children are not owned. Drawing and ticking may add or remove
     *  children: an entry removed meanwhile is not visited, one added meanwhile waits for the next pass.
     */
    class CollectionWidget : public detail::GrabbingWidget<CollectionWidget>
    {
    public:
      typedef std::list<ChildEntry> Entries;
      typedef Entries::const_iterator const_iterator;

      CollectionWidget();
      // not copyable: the grab is an iterator into the own list, which a copy would leave in the original's
      CollectionWidget(const CollectionWidget&) = delete;
      CollectionWidget& operator=(const CollectionWidget&) = delete;

      /** \brief puts a new entry on top; the same widget may be added more than once
       *  \throws Dune::RangeError for a null widget
       */
      void addChild(const FieldVector<double, 2>& origin, const FieldVector<double, 2>& size, Widget* widget);

      //! removes the newest entry holding widget, if any; removing the grabbed entry releases the grab
      void removeChild(Widget* widget);

      //! the newest entry whose rectangle contains position, or end()
      const_iterator findChild(const FieldVector<double, 2>& position) const;

      //! the entries, newest first (a removed entry may linger with a null widget during a draw or tick)
      const_iterator begin() const { return entries_.begin(); }
      const_iterator end() const { return entries_.end(); }

      //! the number of children
      std::size_t size() const { return entries_.size() - pendingErase_; }

      void draw() override;
      void tick(unsigned long long time) override;

    private:
      friend class detail::GrabbingWidget<CollectionWidget>;
      class Visit;
      struct Slots; // the entries as the grab sees them
      static FieldVector<double, 2> childPosition(const ChildEntry& entry, const FieldVector<double, 2>& position);

      Entries entries_;
      detail::Grab<const_iterator> grab_; // the grabbed entry's widget and its position in entries_
      int visiting_ = 0;                  // nesting depth of draw and tick loops
      std::size_t pendingErase_ = 0;      // removed entries kept until the loops end
    };

    extern template class detail::GrabbingWidget<CollectionWidget>;

  } // namespace Orvo
} // namespace Dune

#endif
