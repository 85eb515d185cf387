#include <orvohost/image.hh>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <vector>

#include <SDL.h>

#include <dune/common/exceptions.hh>

#include <orvohost/upload.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      constexpr int maxDimension = 1 << 15; // pixels per axis; larger pictures are refused as faulty
      constexpr int maxSample = 255;        // only 8-bit samples are read

      //! A decoded picture: RGBA bytes, first row at the top.
      struct Picture
      {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgba;
      };

      [[noreturn]] void faulty(const std::string& path, const std::string& why)
      {
        DUNE_THROW(Dune::IOError, path << ": " << why);
      }

      //! Reads the white-space separated header words of the netpbm formats, skipping "#" comments.
      class HeaderReader
      {
      public:
        HeaderReader(const std::string& bytes, std::size_t position) : bytes_(bytes), pos_(position) {}

        bool word(std::string& out)
        {
          out.clear();
          while (pos_ < bytes_.size())
          {
            const unsigned char c = bytes_[pos_];
            if (c == '#')
              while (pos_ < bytes_.size() && bytes_[pos_] != '\n')
                ++pos_;
            else if (std::isspace(c))
              ++pos_;
            else
              break;
          }
          while (pos_ < bytes_.size() && !std::isspace(static_cast<unsigned char>(bytes_[pos_])))
            out += bytes_[pos_++];
          return !out.empty();
        }

        bool number(int& value)
        {
          std::string w;
          if (!word(w) || w.size() > 9 || w.find_first_not_of("0123456789") != std::string::npos)
            return false;
          value = std::stoi(w);
          return true;
        }

        //! the one white-space byte that ends a header, then the position of the samples
        std::size_t data() { return pos_ + 1; }
        //! position after the rest of the current line
        std::size_t afterLine()
        {
          while (pos_ < bytes_.size() && bytes_[pos_] != '\n')
            ++pos_;
          return pos_ + 1;
        }

      private:
        const std::string& bytes_;
        std::size_t pos_;
      };

      void checkSize(const std::string& path, int width, int height)
      {
        if (width <= 0 || height <= 0 || width > maxDimension || height > maxDimension)
          faulty(path, "Invalid picture size " + std::to_string(width) + " x " + std::to_string(height) + ".");
      }

      //! samples of depth channels (1 grey, 2 grey + alpha, 3 RGB, 4 RGBA) into RGBA
      Picture expand(const std::string& path, const std::string& bytes, std::size_t start, int width, int height,
                     int depth)
      {
        const std::size_t count = std::size_t(width) * height;
        if (start > bytes.size() || bytes.size() - start < count * depth)
          faulty(path, "Picture data is truncated.");
        Picture picture;
        picture.width = width;
        picture.height = height;
        picture.rgba.resize(count * 4);
        const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes.data()) + start;
        for (std::size_t i = 0; i < count; ++i, in += depth)
        {
          unsigned char* out = &picture.rgba[4 * i];
          const bool grey = depth < 3;
          out[0] = in[0];
          out[1] = grey ? in[0] : in[1];
          out[2] = grey ? in[0] : in[2];
          out[3] = (depth == 2 || depth == 4) ? in[depth - 1] : 255;
        }
        return picture;
      }

      Picture readPPM(const std::string& path, const std::string& bytes)
      {
        HeaderReader header(bytes, 2);
        int width = 0, height = 0, maxValue = 0;
        if (!header.number(width) || !header.number(height) || !header.number(maxValue))
          faulty(path, "Invalid PPM header.");
        checkSize(path, width, height);
        if (maxValue != maxSample)
          faulty(path, "Only a maximum sample value of 255 is supported.");
        return expand(path, bytes, header.data(), width, height, 3);
      }

      Picture readPAM(const std::string& path, const std::string& bytes)
      {
        HeaderReader header(bytes, 2);
        int width = 0, height = 0, depth = 0, maxValue = 0;
        std::string key;
        while (true)
        {
          if (!header.word(key))
            faulty(path, "Invalid PAM header.");
          if (key == "ENDHDR")
            break;
          bool ok = true;
          if (key == "WIDTH")
            ok = header.number(width);
          else if (key == "HEIGHT")
            ok = header.number(height);
          else if (key == "DEPTH")
            ok = header.number(depth);
          else if (key == "MAXVAL")
            ok = header.number(maxValue);
          else if (key == "TUPLTYPE")
            header.afterLine(); // the depth alone decides how samples are read
          else
            ok = false;
          if (!ok)
            faulty(path, "Invalid PAM header.");
        }
        checkSize(path, width, height);
        if (depth < 1 || depth > 4)
          faulty(path, "Unsupported PAM depth " + std::to_string(depth) + ".");
        if (maxValue != maxSample)
          faulty(path, "Only a maximum sample value of 255 is supported.");
        return expand(path, bytes, header.afterLine(), width, height, depth);
      }

      //! little-endian unsigned field of n bytes at offset
      std::uint32_t field(const std::string& bytes, std::size_t offset, int n)
      {
        std::uint32_t v = 0;
        for (int i = n - 1; i >= 0; --i)
          v = (v << 8) | static_cast<unsigned char>(bytes[offset + i]);
        return v;
      }

      Picture readBMP(const std::string& path, const std::string& bytes)
      {
        // SDL allocates the surface the header asks for before it reads the rows, so a few bytes could
        // claim gigabytes, and its size arithmetic overflows for odd bit counts. Every row is read whole:
        // more pixels than the file's bits cannot be in it. The header is read as SDL reads it.
        if (bytes.size() >= 18)
        {
          const bool core = field(bytes, 14, 4) == 12; // the old header: unsigned 16-bit sizes
          if (bytes.size() < (core ? 26u : 30u))
            faulty(path, "Picture data is truncated.");
          const double width = core ? double(field(bytes, 18, 2)) : double(std::int32_t(field(bytes, 18, 4)));
          const double height = core ? double(field(bytes, 20, 2)) : double(std::int32_t(field(bytes, 22, 4)));
          const std::uint32_t bits = field(bytes, core ? 24 : 28, 2);
          if (bits != 1 && bits != 4 && bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32)
            faulty(path, "Unsupported BMP pixel size of " + std::to_string(bits) + " bits.");
          if (width * std::abs(height) * bits > 8.0 * double(bytes.size()))
            faulty(path, "Picture data is truncated.");
        }
        std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surface(SDL_LoadBMP(path.c_str()), &SDL_FreeSurface);
        if (!surface)
          faulty(path, std::string("Invalid BMP picture: ") + SDL_GetError());
        checkSize(path, surface->w, surface->h);
        // SDL takes any bit count the header gives: 56 bits make 7 bytes a pixel, and a garbled count can leave
        // packed pixels of 1 bit in rows narrower than one byte a pixel. A pixel is read as one Uint32 of whole bytes.
        if (surface->format->BytesPerPixel < 1 || surface->format->BytesPerPixel > 4 ||
            surface->format->BitsPerPixel < 8 || surface->pitch < surface->w * surface->format->BytesPerPixel)
          faulty(path,
                 "Unsupported BMP pixel size of " + std::to_string(int(surface->format->BitsPerPixel)) + " bits.");
        Picture picture;
        picture.width = surface->w;
        picture.height = surface->h;
        picture.rgba.resize(std::size_t(picture.width) * picture.height * 4);
        if (SDL_MUSTLOCK(surface.get()))
          SDL_LockSurface(surface.get());
        const SDL_PixelFormat* format = surface->format;
        const int bytesPerPixel = format->BytesPerPixel;
        for (int y = 0; y < picture.height; ++y)
          for (int x = 0; x < picture.width; ++x)
          {
            const Uint8* p = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch + x * bytesPerPixel;
            Uint32 value = 0;
            for (int b = 0; b < bytesPerPixel; ++b)
              value |= Uint32(p[b]) << (8 * b); // SDL surfaces store pixels in host order: little-endian here
            unsigned char* out = &picture.rgba[4 * (std::size_t(y) * picture.width + x)];
            SDL_GetRGBA(value, const_cast<SDL_PixelFormat*>(format), &out[0], &out[1], &out[2], &out[3]);
          }
        if (SDL_MUSTLOCK(surface.get()))
          SDL_UnlockSurface(surface.get());
        return picture;
      }
    } // namespace

    std::array<int, 2> loadImage(const std::string& path, Texture& texture)
    {
      std::ifstream in(path, std::ios::binary);
      std::string bytes;
      bool readable = in.is_open();
      try
      {
        if (readable)
          bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      }
      catch (const std::exception&) // libstdc++ opens a directory, then fails at the first read
      {
        readable = false;
      }
      if (!readable || in.bad())
        DUNE_THROW(Dune::IOError, "Unable to open '" << path << "'.");
      in.close();

      Picture picture;
      if (bytes.compare(0, 2, "P6") == 0)
        picture = readPPM(path, bytes);
      else if (bytes.compare(0, 2, "P7") == 0)
        picture = readPAM(path, bytes);
      else if (bytes.compare(0, 2, "BM") == 0)
        picture = readBMP(path, bytes);
      else
        faulty(path, "Unknown picture format (binary PPM, PAM or BMP expected).");

      detail::uploadImage(texture, picture.width, picture.height, GL_RGBA, picture.rgba.data(), picture.width);
      return {picture.width, picture.height};
    }

  } // namespace Orvo
} // namespace Dune
