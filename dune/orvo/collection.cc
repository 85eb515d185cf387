/*
 * Keeps child widgets in a list ordered newest first, so that the front entry is drawn last and
 * found first. Draw and tick loops hold a Visit, which lets a child be removed in mid-loop: the
 * entry is blanked at once and erased when the outermost loop ends. Slots gives the grabbing base
 * class its hit test and its mapping into a child's square.
 */
#include <dune/orvo/collection.hh>

#include <dune/common/exceptions.hh>

#include <dune/orvo/placement.hh>

namespace Dune
{
  namespace Orvo
  {

    // Marks a draw or tick loop. While one runs, removed entries only lose their widget, so the
    // loop's iterators stay valid; the outermost loop erases them when it ends.
    class CollectionWidget::Visit
    {
    public:
      explicit Visit(CollectionWidget& c) : c_(c) { ++c_.visiting_; }
      ~Visit()
      {
        // A draw nested in a tick brings the depth from 2 to 1 here and erases nothing, because
        // the tick's iterator may stand on a blanked entry.
        if (--c_.visiting_ == 0 && c_.pendingErase_ > 0)
        {
          c_.entries_.remove_if([](const ChildEntry& e) { return e.widget == nullptr; });
          c_.pendingErase_ = 0;
        }
      }
      Visit(const Visit&) = delete;
      Visit& operator=(const Visit&) = delete;

    private:
      CollectionWidget& c_;
    };

    namespace
    {
      // Half-open on both axes: with origin 0.25 and size 0.5, 0.25 is inside and 0.75 is not. A
      // size of zero contains nothing.
      bool contains(const ChildEntry& e, const FieldVector<double, 2>& p)
      {
        const double dx = p[0] - e.origin[0];
        const double dy = p[1] - e.origin[1];
        return 0.0 <= dx && dx < e.size[0] && 0.0 <= dy && dy < e.size[1];
      }
    } // namespace

    // entries_ is declared before grab_, so it already exists here. The end iterator of a
    // std::list survives insertions and erasures.
    CollectionWidget::CollectionWidget() : grab_(entries_.end()) {}

    void CollectionWidget::addChild(const FieldVector<double, 2>& origin, const FieldVector<double, 2>& size,
                                    Widget* widget)
    {
      if (!widget)
        DUNE_THROW(RangeError, "A collection widget cannot hold a null child.");
      entries_.push_front(ChildEntry{origin, size, widget});
    }

    void CollectionWidget::removeChild(Widget* widget)
    {
      // Null would match an entry already blanked by a running loop and count it in pendingErase_
      // twice.
      if (!widget)
        return;
      for (auto it = entries_.begin(); it != entries_.end(); ++it)
      {
        if (it->widget != widget)
          continue;
        // Done before the entry goes, since the grab would otherwise keep an iterator to an erased
        // element.
        if (grab_.holds(it))
          grab_.clear();
        if (visiting_ > 0)
        {
          it->widget = nullptr;
          ++pendingErase_;
        }
        else
          entries_.erase(it);
        return;
      }
    }

    CollectionWidget::const_iterator CollectionWidget::findChild(const FieldVector<double, 2>& position) const
    {
      for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->widget && contains(*it, position))
          return it;
      return entries_.end();
    }

    FieldVector<double, 2> CollectionWidget::childPosition(const ChildEntry& e, const FieldVector<double, 2>& p)
    {
      // An entry returned by findChild has positive sizes, so the division is defined for it. With
      // origin 0.25 and size 0.5, 0.5 maps to 0.5 and 0.25 to 0.
      return {(p[0] - e.origin[0]) / e.size[0], (p[1] - e.origin[1]) / e.size[1]};
    }

    void CollectionWidget::draw()
    {
      // The loop below steps back from end() before it tests, so it needs at least one entry.
      if (entries_.empty())
        return;
      Visit visit(*this);
      // oldest to newest; entries added while drawing lie before first and wait for the next frame
      const auto first = entries_.begin();
      auto it = entries_.end();
      do
      {
        --it;
        if (Widget* widget = it->widget)
          detail::drawPlaced(*widget, it->origin, it->size);
      } while (it != first);
    }

    void CollectionWidget::tick(unsigned long long time)
    {
      Visit visit(*this);
      // newest to oldest; entries added meanwhile go to the front, behind the loop
      for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (Widget* widget = it->widget)
          widget->tick(time);
    }

    struct CollectionWidget::Slots
    {
      const CollectionWidget& collection;
      Widget* hit(const FieldVector<double, 2>& position, const_iterator& entry) const
      {
        entry = collection.findChild(position);
        return entry != collection.end() ? entry->widget : nullptr;
      }
      FieldVector<double, 2> map(const_iterator entry, const FieldVector<double, 2>& position) const
      {
        return childPosition(*entry, position);
      }
    };

    template class detail::GrabbingWidget<CollectionWidget>;

  } // namespace Orvo
} // namespace Dune
