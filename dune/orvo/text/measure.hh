#ifndef DUNE_ORVO_TEXT_MEASURE_HH
#define DUNE_ORVO_TEXT_MEASURE_HH

//! \file
//! \brief Internal to the layout boxes: measuring words with SDL_ttf.

#include <cstddef>
#include <string>

#include <SDL_ttf.h>

namespace Dune
{
  namespace Orvo
  {
    namespace detail
    {

      //! the width in pixels TTF_SizeUTF8 gives for the UTF-8 text in the handle's current style (0 if it fails)
      inline int textWidth(TTF_Font* font, const std::string& text)
      {
        // SDL_ttf reads up to three bytes past the end of a text that ends in a truncated UTF-8 sequence.
        constexpr std::size_t utf8Padding = 3;
        std::string padded;
        padded.reserve(text.size() + utf8Padding);
        padded = text;
        padded.append(utf8Padding, '\0');
        int width = 0;
        TTF_SizeUTF8(font, padded.c_str(), &width, nullptr);
        return width;
      }

    } // namespace detail
  }   // namespace Orvo
} // namespace Dune

#endif
