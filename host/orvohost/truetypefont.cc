#include <orvohost/truetypefont.hh>

#include <memory>

#include <SDL.h>

#include <dune/common/exceptions.hh>

#include <orvohost/upload.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      //! text followed by the NUL bytes SDL_ttf may read past the end of a truncated UTF-8 sequence: what to
      //! give TTF_SizeUTF8 and the TTF_Render functions in place of text
      std::string paddedUtf8(const std::string& text)
      {
        constexpr std::size_t utf8Padding = 3;
        std::string copy;
        copy.reserve(text.size() + utf8Padding);
        copy = text;
        copy.append(utf8Padding, '\0');
        return copy;
      }
    } // namespace

    TrueTypeFont::TrueTypeFont(const std::string& path, int size) : font(nullptr)
    {
      if (!TTF_WasInit() && TTF_Init() != 0)
        DUNE_THROW(Dune::IOError, "Unable to initialise SDL_ttf: " << TTF_GetError());
      font = TTF_OpenFont(path.c_str(), size);
      if (!font)
        DUNE_THROW(Dune::IOError, "Unable to open font '" << path << "' at size " << size << ": " << TTF_GetError());
    }

    TrueTypeFont::~TrueTypeFont()
    {
      TTF_CloseFont(font);
    }

    FieldVector<float, 2> TrueTypeFont::render(const std::string& text, Texture& texture) const
    {
      const std::string safe = paddedUtf8(text);
      int width = 0, height = 0;
      if (TTF_SizeUTF8(font, safe.c_str(), &width, &height) != 0)
        DUNE_THROW(Dune::InvalidStateException, "Unable to measure '" << text << "': " << TTF_GetError());
      if (width <= 0)
      {
        detail::uploadImage(texture, 0, 0, GL_RGBA, nullptr, 0);
        return FieldVector<float, 2>{0.0f, float(height)};
      }

      const SDL_Color white = {255, 255, 255, 0};
      std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(
          TTF_RenderUTF8_Blended(font, safe.c_str(), white), &SDL_FreeSurface);
      if (!surface)
        DUNE_THROW(Dune::InvalidStateException, "Unable to render '" << text << "': " << TTF_GetError());

      // Blended surfaces are 32 bits with A R G B from the high byte down: B, G, R, A in memory.
      if (SDL_MUSTLOCK(surface.get()))
        SDL_LockSurface(surface.get());
      detail::uploadImage(texture, surface->w, surface->h, GL_BGRA, surface->pixels, surface->pitch / 4);
      if (SDL_MUSTLOCK(surface.get()))
        SDL_UnlockSurface(surface.get());
      return FieldVector<float, 2>{float(surface->w), float(surface->h)};
    }

  } // namespace Orvo
} // namespace Dune
