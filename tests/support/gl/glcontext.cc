/*
 * Draws off screen with OSMesa into a plain memory buffer and turns the result into RGBA images
 * that tests can search by colour or write out as PNG. A context has to be current before the
 * projection is set or pixels are read, because those functions act on whatever context is bound.
 * The GLTest fixture keeps one context in static members for a whole suite and brings it back to a
 * known state before each test. Searching and saving work on the copied image alone and need no
 * context.
 */
#include "support/gl/glcontext.hh"

#include <GL/osmesa.h>
#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "support/process.hh"

namespace OrvoTest
{

  // OSMesa draws straight into buffer, so its memory must neither move nor go away while the
  // context is current.
  struct GLContext::Impl
  {
    OSMesaContext context = nullptr;
    std::vector<unsigned char> buffer;
  };

  GLContext::GLContext(int width, int height) : impl_(new Impl), width_(width), height_(height)
  {
    impl_->context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
    if (!impl_->context)
      throw std::runtime_error("OSMesaCreateContextExt failed");
    // Four bytes a pixel, so 4 x 4 pixels take 64 bytes. This has to come before makeCurrent(),
    // which hands the buffer's address to OSMesa.
    impl_->buffer.assign(std::size_t(width) * height * 4, 0);
    makeCurrent();
  }

  GLContext::~GLContext()
  {
    if (impl_->context)
      OSMesaDestroyContext(impl_->context);
  }

  void GLContext::makeCurrent()
  {
    if (!OSMesaMakeCurrent(impl_->context, impl_->buffer.data(), GL_UNSIGNED_BYTE, width_, height_))
      throw std::runtime_error("OSMesaMakeCurrent failed");
  }

  void GLContext::release()
  {
    OSMesaMakeCurrent(nullptr, nullptr, 0, 0, 0);
  }

  // With YAxis::down the bottom and top arguments of glOrtho are swapped, so y = 0 is the upper
  // edge, as in Image. The modelview matrix is left selected, and is the identity.
  void setUnitSquareProjection(int width, int height, YAxis y)
  {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (y == YAxis::down)
      glOrtho(0.0, 1.0, 1.0, 0.0, -1.0, 1.0);
    else
      glOrtho(0.0, 1.0, 0.0, 1.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
  }

  // Does no range check. In an image 4 pixels wide, (1, 2) starts at byte 4 * (2 * 4 + 1) = 36;
  // alpha is dropped.
  Rgb Image::at(int x, int y) const
  {
    const unsigned char* p = &rgba[4 * (std::size_t(y) * width + x)];
    return Rgb{p[0], p[1], p[2]};
  }

  Image readPixels(int width, int height)
  {
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * height * 4);
    std::vector<unsigned char> raw(image.rgba.size());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    // glReadPixels delivers the bottom row first.
    const std::size_t row = std::size_t(width) * 4;
    // Turns the rows over so that y = 0 is the top: with height 4, row 0 comes from raw row 3.
    for (int y = 0; y < height; ++y)
      std::copy(raw.begin() + (height - 1 - y) * row, raw.begin() + (height - y) * row, image.rgba.begin() + y * row);
    return image;
  }

  // Rows keep the order in which the texture stores them, without the flip of readPixels(). The
  // caller's 2D binding is put back at the end, but the pack alignment stays 1.
  Image readTexture(unsigned int name)
  {
    GLint previous = 0, width = 0, height = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, name);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.resize(std::size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (!image.rgba.empty())
      glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
    glBindTexture(GL_TEXTURE_2D, previous);
    return image;
  }

  namespace
  {
    // left and top are inclusive, right and bottom exclusive: a single hit at (3, 5) gives 3..4 by
    // 5..6 and count 1. Without a hit, count stays 0 and the edges are never set.
    template <class Predicate>
    PixelBox boundingBox(const Image& image, Predicate inSet)
    {
      PixelBox box;
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
          if (inSet(image.at(x, y)))
          {
            if (box.count == 0)
            {
              box.left = box.right = x;
              box.top = box.bottom = y;
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y + 1);
            ++box.count;
          }
      return box;
    }

    // The tolerance is inclusive and holds for each channel by itself: with 2, a red of 10 matches
    // 12 but not 13.
    bool near(Rgb a, Rgb b, int tolerance)
    {
      return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    // PNG as stored (uncompressed) deflate blocks: needs only a CRC and an Adler sum.
    std::uint32_t crc32(const unsigned char* data, std::size_t n, std::uint32_t crc = 0)
    {
      static std::uint32_t table[256];
      static bool ready = false;
      if (!ready)
      {
        for (std::uint32_t i = 0; i < 256; ++i)
        {
          std::uint32_t c = i;
          for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
          table[i] = c;
        }
        ready = true;
      }
      crc = ~crc;
      for (std::size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
      return ~crc;
    }

    // Most significant byte first, as PNG and the Adler sum need it: 0x01020304 becomes 01 02 03
    // 04.
    void put32(std::string& out, std::uint32_t v)
    {
      for (int shift = 24; shift >= 0; shift -= 8)
        out += char((v >> shift) & 0xff);
    }

    // The length counts only data, while the CRC covers the type and data but not the length. type
    // must have four characters.
    void chunk(std::string& out, const char* type, const std::string& data)
    {
      put32(out, std::uint32_t(data.size()));
      std::string body = std::string(type, 4) + data;
      out += body;
      put32(out, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
    }
  } // namespace

  PixelBox findColour(const Image& image, Rgb colour, int tolerance)
  {
    return boundingBox(image, [&](Rgb c) { return near(c, colour, tolerance); });
  }

  PixelBox findOther(const Image& image, Rgb background, int tolerance)
  {
    return boundingBox(image, [&](Rgb c) { return !near(c, background, tolerance); });
  }

  std::string savePng(const Image& image, const std::string& name)
  {
    std::string raw;
    const std::size_t row = std::size_t(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
    {
      raw += '\0'; // filter: none
      raw.append(reinterpret_cast<const char*>(&image.rgba[y * row]), row);
    }

    std::string z = "\x78\x01";
    // The Adler sum runs over the unpacked bytes, filter bytes included. The modulus keeps both
    // halves below 65536, so they pack into 32 bits.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw)
    {
      a = (a + c) % 65521;
      b = (b + a) % 65521;
    }
    // A stored block gives its length in 16 bits, so longer data is split: 70000 bytes become
    // blocks of 65535 and 4465, and only the second is marked last.
    constexpr std::size_t maxStored = 65535;
    std::size_t pos = 0;
    // The body runs at least once, so that even empty data gets a final block.
    do
    {
      const std::size_t n = std::min(maxStored, raw.size() - pos);
      const bool last = pos + n == raw.size();
      z += char(last ? 1 : 0);
      // The length and then its complement, low byte first, unlike the big-endian numbers
      // elsewhere in the file: 4465 (0x1171) gives 71 11 8e ee.
      z += char(n & 0xff);
      z += char(n >> 8);
      z += char(~n & 0xff);
      z += char((~n >> 8) & 0xff);
      z.append(raw, pos, n);
      pos += n;
    } while (pos < raw.size());
    put32(z, (b << 16) | a);

    std::string header;
    put32(header, std::uint32_t(image.width));
    put32(header, std::uint32_t(image.height));
    // The explicit length keeps the zero bytes, at which a plain literal would end.
    header += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, deflate, no filter set, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", "");

    const std::string path = std::string(ORVO_BINARY_DIR) + "/test-images/" + name + ".png";
    writeFile(path, png);
    return path;
  }

  std::unique_ptr<GLContext> GLTest::context_;
  std::string GLTest::failure_;

  // An exception is kept as text instead of leaving the function, so that SetUp() can report it in
  // each test.
  void GLTest::createContext(int width, int height)
  {
    try
    {
      context_.reset(new GLContext(width, height));
      failure_.clear();
    }
    catch (const std::exception& e)
    {
      failure_ = e.what();
    }
  }

  void GLTest::TearDownTestSuite()
  {
    context_.reset();
  }

  void GLTest::SetUp()
  {
    ASSERT_TRUE(context_) << "no OpenGL context: " << failure_;
    context_->makeCurrent();
    // Drops errors left by earlier code. The bound ends the loop even if glGetError never returns
    // GL_NO_ERROR.
    for (int i = 0; i < 64 && glGetError() != GL_NO_ERROR; ++i)
      ;
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glLineWidth(1.0f);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    setUnitSquareProjection(width(), height(), YAxis::down);
  }

  int GLTest::width()
  {
    return context_ ? context_->width() : 0;
  }
  int GLTest::height()
  {
    return context_ ? context_->height() : 0;
  }
  Image GLTest::readPixels()
  {
    return OrvoTest::readPixels(width(), height());
  }

} // namespace OrvoTest
