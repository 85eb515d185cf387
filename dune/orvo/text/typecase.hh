#ifndef DUNE_ORVO_TEXT_TYPECASE_HH
#define DUNE_ORVO_TEXT_TYPECASE_HH

//! \file
//! \brief The font state stack under which layout boxes are measured and drawn.

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <dune/common/fvector.hh>

#include <orvohost/truetypefont.hh>

namespace Dune
{
  namespace Orvo
  {

    /** \brief Typographic state of a layout: a stack of font states, the opened fonts and the
     *         measures of the default font.
     *
     *  Parameters, read on every setup():
     *  - userinterface.typecase.path (required): font directories separated by ':'
     *  - userinterface.typecase.defaultfont (required): default font name, without ".ttf"
     *  - userinterface.typecase.defaultsize (required): default font size
     *  - userinterface.typecase.defaultstyle (default 0): style of the first state
     *
     *  Boxes read spaceWidth, lineHeight and scale and change the top state in place.
     *  Not copyable: the cache owns its fonts.
     */
    class TypeCase
    {
    public:
      //! one level of the stack
      struct FontState
      {
        TrueTypeFont* font;          //!< not owned (the cache owns it)
        FieldVector<float, 4> color; //!< red, green, blue, alpha
        int style;                   //!< SDL_ttf style bits: 0 normal, 1 bold, 2 italic
        float leading;               //!< extra space below a line, in layout units

        //! null font, opaque black, normal style, no leading
        FontState();
      };

      typedef std::pair<std::string, int> FontKey;

      //! font directories in search order
      std::vector<std::string> searchPath;
      //! opened fonts by (name, size); owned, each distinct font deleted once in ~TypeCase()
      std::map<FontKey, TrueTypeFont*> fontCache;
      //! the stack; its back is the top
      std::deque<FontState> states;
      //! the font of the default name and size (also held by the cache)
      TrueTypeFont* defaultFont;
      //! width of one blank of the default font in its default style, in pixels
      int spaceWidth;
      //! ascent minus descent of the default font, in pixels
      int lineHeight;
      //! pixels per layout unit along x and y; set by the owner before setup()
      FieldVector<float, 2> scale;

      TypeCase();
      ~TypeCase();

      TypeCase(const TypeCase&) = delete;
      TypeCase& operator=(const TypeCase&) = delete;

      //! read the parameters and rebuild the stack with one state in the default font
      //! \throws Dune::InvalidStateException when the default font is in no directory of the search path
      void setup();
      //! the same as setup(); fonts stay open
      void reset();
      //! append a copy of the top state
      //! \throws Dune::InvalidStateException on an empty stack (before setup())
      void push();
      //! remove the top state; a stack left empty is set up again
      void pop();
      //! make the font of that name and size the top state's font, opening it on first use
      //!
      //! A font found in no directory is replaced by the default font, with a warning on std::cerr;
      //! the replacement is cached, so the warning comes once per (name, size).
      void setFont(const FontKey& font);

      //! the top state
      //! \throws Dune::InvalidStateException on an empty stack (before setup())
      FontState& top();
      const FontState& top() const;
    };

  } // namespace Orvo
} // namespace Dune

#endif
