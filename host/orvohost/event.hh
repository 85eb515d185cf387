#ifndef ORVOHOST_EVENT_HH
#define ORVOHOST_EVENT_HH

//! \file
//! \brief The host's polymorphic action, fired by the toolkit's clickable areas.

namespace Dune
{
  namespace Orvo
  {

    //! An action without arguments; the toolkit calls trigger() and deletes events through the destructor.
    class Event
    {
    public:
      virtual ~Event() {}

      //! run the action
      virtual void trigger() = 0;
    };

  } // namespace Orvo
} // namespace Dune

#endif
