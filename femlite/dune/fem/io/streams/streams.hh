#ifndef DUNE_FEM_IO_STREAMS_STREAMS_HH
#define DUNE_FEM_IO_STREAMS_STREAMS_HH

//! \file
//! \brief Exception of the binary streams.

#include <dune/common/exceptions.hh>

namespace Dune
{

  namespace Fem
  {

    //! a read from or a write to a binary stream failed
    class StreamError : public Exception
    {
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_IO_STREAMS_STREAMS_HH
