#ifndef ORVOHOST_TRUETYPEFONT_HH
#define ORVOHOST_TRUETYPEFONT_HH

//! \file
//! \brief A TrueType font file opened at a size, measured with SDL_ttf and rendered into textures.

#include <string>

#include <SDL_ttf.h>

#include <dune/common/fvector.hh>

#include <orvohost/texture.hh>

namespace Dune
{
  namespace Orvo
  {

    //! A font file opened at a size; not copyable.
    //!
    //! The toolkit measures with the handle `font` directly (TTF_SizeUTF8, TTF_FontAscent, ...) and sets its
    //! style with TTF_SetFontStyle; the style stays on the handle for later measurements and renders.
    //! SDL_ttf is initialised on first use and never shut down, so fonts may live until process exit.
    class TrueTypeFont
    {
    public:
      //! the SDL_ttf handle; owned, closed by the destructor, never null
      TTF_Font* font;

      //! open the ".ttf" file path at size points
      //! \throws Dune::IOError when the file cannot be opened as a font
      TrueTypeFont(const std::string& path, int size);
      ~TrueTypeFont();

      TrueTypeFont(const TrueTypeFont&) = delete;
      TrueTypeFont& operator=(const TrueTypeFont&) = delete;

      //! Draw the UTF-8 text in white with the handle's current style into texture, replacing its image.
      //!
      //! The texture holds the glyph coverage as alpha (RGB white), so the current colour tints it under
      //! GL_MODULATE; texture coordinate (0,0) is the text's top-left corner and (1,1) its bottom-right one.
      //! Filtering is GL_LINEAR, wrapping clamps to the edge; the texture's name is generated when still 0.
      //! An empty text gives a 1 x 1 transparent image.
      //! \returns the rendered width and height in pixels (width 0 for an empty text, whose height is the font's)
      //! \throws Dune::InvalidStateException when SDL_ttf cannot render the text
      FieldVector<float, 2> render(const std::string& text, Texture& texture) const;
    };

  } // namespace Orvo
} // namespace Dune

#endif
