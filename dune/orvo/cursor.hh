#ifndef DUNE_ORVO_CURSOR_HH
#define DUNE_ORVO_CURSOR_HH

//! \file
//! \brief Monochrome mouse cursors read from text pictures, and the functions that show them.
//!
//! A cursor picture is text, one row of pixels a complete line (text after the last line feed is ignored):
//!
//! | character | pixel       | hot spot |
//! |-----------|-------------|----------|
//! | blank     | transparent | no       |
//! | `.`       | white       | no       |
//! | `x`       | black       | no       |
//! | `:`       | white       | yes      |
//! | `X`       | black       | yes      |
//! | `^`       | transparent | yes      |
//!
//! A line beginning with `#` gives no row; a later `#` cuts the line at the last blank at or before it.
//! The width is rounded up to a multiple of 8; at most one hot spot, (0,0) when there is none.

#include <string>

#include <SDL.h>

namespace Dune
{
  namespace Orvo
  {

    //! An SDL cursor made from a cursor picture file; owns the SDL handle, not copyable.
    //!
    //! SDL video must be initialised while cursors are created. A cursor destroyed after SDL_Quit leaves
    //! the handle alone: SDL has then freed the cursor that was current, and the video device the others
    //! belong to is gone.
    class MouseCursor
    {
    public:
      //! read the picture file fileName and create the SDL cursor
      //! \throws Dune::IOError for a file that cannot be opened or a faulty picture
      //! \throws Dune::InvalidStateException when SDL video is not initialised
      explicit MouseCursor(const std::string& fileName);
      ~MouseCursor();

      MouseCursor(const MouseCursor&) = delete;
      MouseCursor& operator=(const MouseCursor&) = delete;

      //! the SDL handle as SDL_CreateCursor returned it (null when SDL refused the picture)
      SDL_Cursor* handle() const { return cursor_; }

    private:
      SDL_Cursor* cursor_;
    };

    //! make cursor the current one
    void setCursor(const MouseCursor& cursor);
    //! hide the mouse cursor
    void hideCursor();
    //! show the mouse cursor
    void showCursor();

  } // namespace Orvo
} // namespace Dune

#endif
