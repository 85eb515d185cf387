#ifndef DUNE_ORVO_OPENGL_EXCEPTIONS_HH
#define DUNE_ORVO_OPENGL_EXCEPTIONS_HH

//! \file
//! \brief Exceptions of the toolkit's OpenGL wrappers.

#include <dune/common/exceptions.hh>

namespace Dune
{
  namespace Orvo
  {

    //! An OpenGL call failed; the message is GLU's text for the error code where there was one.
    class GLError : public Dune::Exception
    {
    };

  } // namespace Orvo
} // namespace Dune

#endif
