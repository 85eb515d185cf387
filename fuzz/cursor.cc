// Fuzz target: the cursor picture reader. The input is the file "in.cur". The target decodes the
// picture on its own: a faulty picture must give the IOError message of its first faulty pixel, any
// other one a cursor of the same size, hot spot and bitmaps (SDL keeps copies of them).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>

#include <dune/common/exceptions.hh>
#include <dune/orvo/cursor.hh>

#include "support.hh"

namespace
{

  // Either error is set, or the remaining members describe a whole picture. After an early return
  // the bitmaps may be absent or half filled, so error has to be looked at first.
  struct Picture
  {
    std::string error; // the message after "]: ", empty for a good picture
    int width = 0, height = 0, hotX = 0, hotY = 0;
    std::vector<std::uint8_t> data, mask;
  };

  // Works row by row, left to right, and returns at the first fault, so the earliest bad pixel
  // decides the message. The size limit is tested before any pixel and therefore outranks them.
  Picture decode(const std::string& text, const std::string& name)
  {
    std::vector<std::string> rows;
    std::size_t longest = 0;
    // Only text ended by a newline becomes a row; "x\nxx" yields the single row "x".
    for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1)
    {
      std::string line = text.substr(begin, end - begin);
      // A line starting with '#' adds no row, while an empty line does.
      if (!line.empty() && line[0] == '#')
        continue;
      const std::size_t hash = line.find('#');
      if (hash != std::string::npos)
      {
        // The cut is at the last blank before the '#', so "xx  # note" keeps one blank and counts
        // as 3 wide. With no blank before it, the '#' stays and is rejected below as a pixel.
        const std::size_t blank = line.rfind(' ', hash);
        if (blank != std::string::npos)
          line.erase(blank);
      }
      longest = std::max(longest, line.size());
      rows.push_back(line);
    }

    Picture p;
    if (longest > 1024 || rows.size() > 1024)
    {
      p.error = name + ": Cursor of " + std::to_string(longest) + " x " + std::to_string(rows.size()) +
                " pixels is too large (at most 1024 x 1024).";
      return p;
    }
    // Bitmap rows are whole bytes, so the width is rounded up to a multiple of 8: 9 becomes 16,
    // and 0 stays 0.
    p.width = int((longest + 7) / 8 * 8);
    p.height = int(rows.size());
    const int bytes = p.width / 8;
    p.data.assign(std::size_t(bytes) * p.height, 0);
    p.mask = p.data;
    bool hot = false;
    for (int y = 0; y < p.height; ++y)
      for (std::size_t x = 0; x < rows[y].size(); ++x)
      {
        // Unsigned, so that bytes above 127 are not taken for control characters in the c <= 31
        // test.
        const unsigned char c = rows[y][x];
        const std::size_t at = std::size_t(y) * bytes + x / 8;
        // The leftmost pixel is the highest bit. With width 16, pixel x = 10, y = 1 is byte 1 * 2
        // + 1 = 3, bit 0x20.
        const std::uint8_t bit = std::uint8_t(0x80 >> (x % 8));
        const bool hotSpot = c == ':' || c == 'X' || c == '^';
        if (hotSpot)
        {
          if (hot)
          {
            p.error = name + ": Multiple hot spots.";
            return p;
          }
          hot = true;
          p.hotX = int(x);
          p.hotY = y;
        }
        // SDL shows data and mask both set as black, mask alone as white, neither as transparent;
        // '^' is thus a transparent hot spot.
        if (c == 'x' || c == 'X')
          p.data[at] |= bit;
        if (c == 'x' || c == 'X' || c == '.' || c == ':')
          p.mask[at] |= bit;
        if (!hotSpot && c != ' ' && c != '.' && c != 'x')
        {
          p.error = c <= 31 ? name + ": Invalid control character (" + std::to_string(int(c)) + ")."
                            : name + ": Invalid character (" + std::string(1, char(c)) + ").";
          return p;
        }
      }
    return p;
  }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  OrvoFuzz::scratchDir();
  // SDL picks its video driver during SDL_Init, so this has to come first; the dummy driver needs
  // no display.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (SDL_Init(SDL_INIT_VIDEO) != 0)
    OrvoFuzz::fault(std::string("SDL_Init: ") + SDL_GetError());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  OrvoFuzz::writeFile("in.cur", data, size);
  const Picture expected = decode(text, "in.cur");

  std::string error;
  OrvoFuzz::documentedOutcome(
      [&]
      {
        try
        {
          Dune::Orvo::MouseCursor cursor("in.cur");
          if (!expected.error.empty())
            OrvoFuzz::fault("accepted a picture that must fail with: " + expected.error);
          const SDL_Cursor* c = cursor.handle();
          // Also reached with rows present, as "\n\n" gives height 2 but width 0.
          if (expected.width == 0 || expected.height == 0)
          {
            if (c)
              OrvoFuzz::fault("SDL took an empty cursor");
            return;
          }
          if (!c)
            OrvoFuzz::fault("no cursor for a good picture");
          if (c->area.w != expected.width || c->area.h != expected.height || c->hot_x != expected.hotX ||
              c->hot_y != expected.hotY)
            OrvoFuzz::fault("size or hot spot differ: " + std::to_string(c->area.w) + "x" + std::to_string(c->area.h) +
                            " at " + std::to_string(c->hot_x) + "," + std::to_string(c->hot_y) + ", expected " +
                            std::to_string(expected.width) + "x" + std::to_string(expected.height) + " at " +
                            std::to_string(expected.hotX) + "," + std::to_string(expected.hotY));
          // Sizes are known to agree here, which keeps k inside SDL's bitmaps.
          for (std::size_t k = 0; k < expected.data.size(); ++k)
            if (c->data[k] != expected.data[k] || c->mask[k] != expected.mask[k])
              OrvoFuzz::fault("bitmaps differ at byte " + std::to_string(k));
        }
        catch (const Dune::IOError& e)
        {
          const std::string what = e.what();
          // Dune puts the exception's type and source position before "]: "; only the text after
          // it is comparable.
          const std::size_t at = what.find("]: ");
          error = at == std::string::npos ? what : what.substr(at + 3);
        }
      });
  // Without a caught IOError the string is still empty, so a good picture compares equal and a
  // missing message shows up too.
  if (error != expected.error)
    OrvoFuzz::fault("error \"" + OrvoFuzz::escaped(error) + "\", expected \"" + OrvoFuzz::escaped(expected.error) +
                    "\"");
  return 0;
}
