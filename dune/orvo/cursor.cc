/*
 * Reads a text picture and packs it into two one-bit planes, data and mask, from which SDL builds
 * a monochrome cursor. The constructor first collects all rows, because the width depends on the
 * longest, and then checks and packs them character by character. The SDL cursor is created last,
 * so a faulty picture throws before there is a handle to free. The free functions select a
 * finished cursor or switch its visibility.
 */
#include <dune/orvo/cursor.hh>

#include <fstream>
#include <iostream>
#include <vector>

#include <dune/common/exceptions.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      constexpr int pixelsPerByte = 8;
      // At this limit the two save areas take 2 * 1024 * 1024 * 4 = 8388608 bytes, which fits an
      // int easily.
      constexpr std::size_t maxSide = 1024; // pixels along each axis

      //! the pixel part of one complete line, or false for a comment line
      bool rowOf(const std::string& line, std::string& row)
      {
        if (!line.empty() && line[0] == '#')
          return false;
        const std::string::size_type hash = line.find('#');
        // In "x.x  # note" the hash is at index 5 and the blank at 4, so the row is "x.x " with
        // one trailing blank that still counts towards the width. With no blank before the hash,
        // as in "x#y", the line stays whole and the hash is refused later as an invalid character.
        const std::string::size_type blank = hash == std::string::npos ? hash : line.rfind(' ', hash);
        row = blank == std::string::npos ? line : line.substr(0, blank);
        return true;
      }
    } // namespace

    MouseCursor::MouseCursor(const std::string& fileName) : cursor_(nullptr)
    {
      std::vector<std::string> rows;
      std::size_t longest = 0;
      {
        std::ifstream in(fileName.c_str());
        if (!in)
          DUNE_THROW(Dune::IOError, "Unable to open '" << fileName << "'.");
        std::string line, row;
        while (true)
        {
          std::getline(in, line);
          // A line counts only when its line feed was read: end of file drops a last partial line too.
          if (!in.good())
            break;
          if (rowOf(line, row))
          {
            longest = std::max(longest, row.size());
            rows.push_back(row);
          }
        }
      }

      // SDL keeps two save areas of width x height x 4 bytes in an int: far larger pictures overflow it
      if (longest > maxSide || rows.size() > maxSide)
        DUNE_THROW(Dune::IOError, fileName << ": Cursor of " << longest << " x " << rows.size()
                                           << " pixels is too large (at most " << maxSide << " x " << maxSide << ").");
      // Rounds up to whole bytes: 11 gives 18 with the low three bits cleared, which is 16; 16
      // stays 16 and 0 stays 0.
      const int width = int((longest + pixelsPerByte - 1) & ~std::size_t(pixelsPerByte - 1));
      const int height = int(rows.size());
      const int bytesPerRow = width / pixelsPerByte;
      std::vector<Uint8> data(std::size_t(bytesPerRow) * height), mask(data.size());

      bool hotSpotSeen = false;
      int hotX = 0, hotY = 0;
      for (int y = 0; y < height; ++y)
      {
        const std::string& row = rows[y];
        for (int byte = 0; byte < bytesPerRow; ++byte)
        {
          Uint8& d = data[std::size_t(y) * bytesPerRow + byte];
          Uint8& m = mask[std::size_t(y) * bytesPerRow + byte];
          d = m = 0;
          for (int bit = 0; bit < pixelsPerByte; ++bit)
          {
            const std::size_t x = std::size_t(byte) * pixelsPerByte + bit;
            // Rows shorter than the width are padded with transparent pixels, because both bytes
            // were zeroed above.
            if (x >= row.size())
              break;
            const Uint8 pixel = Uint8(0x80 >> bit); // leftmost pixel in the most significant bit
            // Unsigned, so that bytes above 127 do not turn negative and pass for control
            // characters below.
            const unsigned char c = row[x];
            bool dataBit = false, maskBit = false;
            switch (c)
            {
            case ' ':
              break;
            case '.':
              maskBit = true;
              break;
            case 'x':
              dataBit = maskBit = true;
              break;
            case ':':
            case 'X':
            case '^':
              if (hotSpotSeen)
                DUNE_THROW(Dune::IOError, fileName << ": Multiple hot spots.");
              hotSpotSeen = true;
              hotX = int(x);
              hotY = y;
              // The hot spot characters carry a pixel too: 'X' sets both bits, ':' the mask alone
              // and '^' neither.
              dataBit = c == 'X';
              maskBit = c != '^';
              break;
            default:
              if (c <= 31)
                DUNE_THROW(Dune::IOError, fileName << ": Invalid control character (" << int(c) << ").");
              DUNE_THROW(Dune::IOError, fileName << ": Invalid character (" << c << ").");
            }
            // A row "x." gives data 0x80 and mask 0x80 | 0x40 = 0xC0.
            if (dataBit)
              d |= pixel;
            if (maskBit)
              m |= pixel;
          }
        }
      }

      if (!hotSpotSeen)
        std::cerr << fileName << ": No hot spot defined, using (0,0)." << std::endl;

      // SDL_CreateCursor dereferences the video device unchecked.
      if (!SDL_WasInit(SDL_INIT_VIDEO))
        DUNE_THROW(Dune::InvalidStateException,
                   fileName << ": SDL video must be initialised before a mouse cursor is created.");
      // SDL copies both planes, so the local vectors may go when the constructor returns.
      cursor_ = SDL_CreateCursor(data.data(), mask.data(), width, height, hotX, hotY);
    }

    MouseCursor::~MouseCursor()
    {
      if (SDL_WasInit(SDL_INIT_VIDEO))
        SDL_FreeCursor(cursor_);
    }

    void setCursor(const MouseCursor& cursor)
    {
      // If SDL refused the picture the handle is null, and SDL then only redraws the current
      // cursor.
      SDL_SetCursor(cursor.handle());
    }

    void hideCursor()
    {
      SDL_ShowCursor(0);
    }

    void showCursor()
    {
      SDL_ShowCursor(1);
    }

  } // namespace Orvo
} // namespace Dune
