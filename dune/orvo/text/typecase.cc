/*
 * Keeps a stack of font states over a cache of opened fonts, so text settings can be changed and
 * later undone. setup() opens the default font through the same setFont() that callers use, then
 * measures it for the shared sizes. push() and pop() save and restore the top state, while
 * setFont() replaces its font in place.
 */
#include <dune/orvo/text/typecase.hh>

#include <iostream>
#include <set>

#include <SDL_ttf.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/io.hh>
#include <dune/fem/io/parameter.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      // share of the default line height that becomes the default leading
      constexpr float leadingFraction = 0.2f;
    } // namespace

    TypeCase::FontState::FontState() : font(nullptr), color(0.0f), style(0), leading(0.0f)
    {
      color[3] = 1.0f;
    }

    TypeCase::TypeCase() : defaultFont(nullptr), spaceWidth(0), lineHeight(0), scale(1.0f) {}

    TypeCase::~TypeCase()
    {
      // a fallback entry shares the default font's pointer
      std::set<TrueTypeFont*> distinct;
      for (const auto& entry : fontCache)
        distinct.insert(entry.second);
      for (TrueTypeFont* font : distinct)
        delete font;
    }

    void TypeCase::setup()
    {
      const std::string path = Parameter::getValue<std::string>("userinterface.typecase.path");
      searchPath.clear();
      std::string::size_type begin = 0;
      // The bound is inclusive, so an empty string still takes one pass and stores nothing. Empty
      // pieces are dropped: "a::b" gives begin 0, 2 and 3, and stores "a" and "b".
      while (begin <= path.size())
      {
        std::string::size_type end = path.find(':', begin);
        if (end == std::string::npos)
          end = path.size();
        if (end > begin)
          searchPath.push_back(path.substr(begin, end - begin));
        begin = end + 1;
      }

      states.clear();
      // setFont() writes into the top state, so one must exist before the call.
      states.emplace_back();

      const std::string name = Parameter::getValue<std::string>("userinterface.typecase.defaultfont");
      const int size = Parameter::getValue<int>("userinterface.typecase.defaultsize");

      // With no default set, setFont() throws for a font file it can't find instead of falling
      // back to the default of an earlier setup.
      defaultFont = nullptr;
      setFont(FontKey(name, size));
      defaultFont = states.back().font;

      const int style = Parameter::getValue<int>("userinterface.typecase.defaultstyle", 0);

      // The handle keeps whatever style it was last drawn with; the blank is measured in the default one.
      TTF_SetFontStyle(defaultFont->font, style);
      int width = 0;
      TTF_SizeUTF8(defaultFont->font, " ", &width, nullptr);
      spaceWidth = width;
      // SDL_ttf reports the descent as a negative number, so subtracting adds it: ascent 12 and
      // descent -3 give 15.
      lineHeight = TTF_FontAscent(defaultFont->font) - TTF_FontDescent(defaultFont->font);

      states.back().style = style;
      // Dividing by the vertical scale turns pixels into layout units: height 15 at scale 2 gives
      // 7.5, and a fifth of that is a leading of 1.5.
      states.back().leading = float(lineHeight) / scale[1] * leadingFraction;
    }

    void TypeCase::reset()
    {
      setup();
    }

    void TypeCase::push()
    {
      states.push_back(top());
    }

    void TypeCase::pop()
    {
      if (!states.empty())
        states.pop_back();
      if (states.empty())
        setup();
    }

    void TypeCase::setFont(const FontKey& font)
    {
      FontState& state = top();
      const auto cached = fontCache.find(font);
      if (cached != fontCache.end())
      {
        state.font = cached->second;
        return;
      }

      state.font = nullptr;
      for (const std::string& directory : searchPath)
      {
        const std::string file = directory + "/" + font.first + ".ttf";
        if (fileExists(file))
        {
          state.font = new TrueTypeFont(file, font.second);
          break;
        }
      }

      if (!state.font)
      {
        if (!defaultFont)
          DUNE_THROW(Dune::InvalidStateException, "Unable to load default font '" << font.first << "'.");
        std::cerr << "Font '" << font.first << "' not found, using default font instead." << std::endl;
        state.font = defaultFont;
      }

      try
      {
        fontCache.emplace(font, state.font);
      }
      catch (...)
      {
        // No cache entry owns a newly opened font yet, so it is freed here; the default font
        // belongs to its own entry and must survive.
        if (state.font != defaultFont)
          delete state.font;
        state.font = nullptr;
        throw;
      }
    }

    TypeCase::FontState& TypeCase::top()
    {
      if (states.empty())
        DUNE_THROW(Dune::InvalidStateException, "The font state stack is empty; call setup() first.");
      return states.back();
    }

    const TypeCase::FontState& TypeCase::top() const
    {
      if (states.empty())
        DUNE_THROW(Dune::InvalidStateException, "The font state stack is empty; call setup() first.");
      return states.back();
    }

  } // namespace Orvo
} // namespace Dune
