//! \file
//! \brief The off-screen fixture itself: a drawn probe tree lands where its matrices say, PNG output decodes.

#include <GL/gl.h>

#include <gtest/gtest.h>

#ifdef ORVO_HAVE_ZLIB
#include <zlib.h>
#endif

#include "support/gl/glcontext.hh"
#include "support/gl/probewidget.hh"
#include "support/process.hh"

namespace
{
  using OrvoTest::ProbeWidget;
  using OrvoTest::Rgb;

  class GLFixtureTest : public OrvoTest::GLTest
  {
  };

  // Place a child as a container does: translate, scale, draw, pop.
  void drawAt(Dune::Orvo::Widget& child, double x, double y, double w, double h)
  {
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    // The translation comes before the scaling, so the offset is not scaled: the corner (1, 1)
    // lands at (x + w, y + h). For the green probe that is (0.5 + 0.25, 0.5 + 0.5) = (0.75, 1).
    glTranslated(x, y, 0.0);
    glScaled(w, h, 1.0);
    child.draw();
    glPopMatrix();
  }

  TEST_F(GLFixtureTest, ProbeTreePixelsFollowPlacementsWithYDown)
  {
    ProbeWidget red(Rgb{255, 0, 0}), green(Rgb{0, 255, 0});
    drawAt(red, 0.0, 0.0, 0.5, 0.25);
    drawAt(green, 0.5, 0.5, 0.25, 0.5);

    const OrvoTest::Image image = readPixels();
    OrvoTest::savePng(image, "glfixture-probe-tree");
    const int n = width();
    const OrvoTest::PixelBox r = findColour(image, Rgb{255, 0, 0}, 0);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0); // y down: the unit square's origin is the top-left corner
    // Right and bottom are the first column and row past the box, so a half-width probe ends at n
    // / 2 and not at n / 2 - 1.
    EXPECT_EQ(r.right, n / 2);
    EXPECT_EQ(r.bottom, n / 4);
    EXPECT_EQ(r.count, long(n / 2) * (n / 4));
    const OrvoTest::PixelBox g = findColour(image, Rgb{0, 255, 0}, 0);
    EXPECT_EQ(g.left, n / 2);
    EXPECT_EQ(g.top, n / 2);
    EXPECT_EQ(g.width(), n / 4);
    EXPECT_EQ(g.height(), n / 2);
    // All pixels that are not black add up to the two probes, so there is neither an overlap nor a
    // stray pixel.
    EXPECT_EQ(findOther(image, Rgb{0, 0, 0}, 0).count, r.count + g.count);

    ASSERT_EQ(green.draws.size(), 1u);
    // The probe derives its place from the matrices in force while it was drawn, hence the
    // tolerance for rounding.
    EXPECT_NEAR(green.origin()[0], 0.5, 1e-6);
    EXPECT_NEAR(green.origin()[1], 0.5, 1e-6);
    EXPECT_NEAR(green.size()[0], 0.25, 1e-6);
    EXPECT_NEAR(green.size()[1], 0.5, 1e-6);

    double m[16];
    glGetDoublev(GL_MODELVIEW_MATRIX, m);
    // In a 4 x 4 matrix stored as 16 numbers the diagonal sits at 0, 5, 10 and 15. The test
    // therefore demands the identity, which shows that drawAt() popped what it pushed.
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(m[i], (i % 5 == 0) ? 1.0 : 0.0) << "modelview left changed at " << i;
  }

  TEST_F(GLFixtureTest, YUpPutsTheOriginAtTheBottom)
  {
    project(OrvoTest::YAxis::up);
    ProbeWidget blue(Rgb{0, 0, 255});
    drawAt(blue, 0.0, 0.0, 0.25, 0.25);
    const OrvoTest::PixelBox b = findColour(readPixels(), Rgb{0, 0, 255}, 0);
    EXPECT_EQ(b.left, 0);
    // Image rows are counted from the top whatever the projection, so an origin at the bottom
    // gives a box that ends at the full height.
    EXPECT_EQ(b.bottom, height());
    EXPECT_EQ(b.height(), height() / 4);
  }

  TEST_F(GLFixtureTest, ProbeRecordsEventsAndTicks)
  {
    ProbeWidget probe;
    probe.mouseButtonDown(ProbeWidget::Position{0.25, 0.5}, 7);
    // This position lies outside the unit square on purpose: the probe has to record it unclipped.
    probe.mouseMove(ProbeWidget::Position{1.5, -0.5}, ProbeWidget::Position{3.0, 4.0}, 8);
    probe.mouseButtonUp(ProbeWidget::Position{0.0, 1.0}, 9);
    probe.tick(10);
    // Ticks are kept in a list of their own, so four calls leave three events here. The stop
    // protects the indexing below.
    ASSERT_EQ(probe.calls.size(), 3u);
    EXPECT_EQ(probe.calls[0].kind, ProbeWidget::down);
    EXPECT_EQ(probe.calls[1].kind, ProbeWidget::move);
    EXPECT_EQ(probe.calls[1].position, (ProbeWidget::Position{1.5, -0.5}));
    EXPECT_EQ(probe.calls[1].delta, (ProbeWidget::Position{3.0, 4.0}));
    EXPECT_EQ(probe.calls[2].kind, ProbeWidget::up);
    EXPECT_EQ(probe.calls[2].time, 9u);
    EXPECT_EQ(probe.ticks, std::vector<ProbeWidget::Time>{10});
    probe.draw(); // no fill: draws nothing
    EXPECT_TRUE(findOther(readPixels(), Rgb{0, 0, 0}, 0).empty());
  }

  // Reads four bytes, highest first, as PNG stores its numbers: 0, 0, 0, 0x83 give 131. The casts
  // keep a byte such as 0x89 from being sign-extended into the upper bits. The caller makes sure
  // that at + 4 does not exceed the size.
  std::uint32_t get32(const std::string& s, std::size_t at)
  {
    return (std::uint32_t((unsigned char)s[at]) << 24) | (std::uint32_t((unsigned char)s[at + 1]) << 16) |
           (std::uint32_t((unsigned char)s[at + 2]) << 8) | std::uint32_t((unsigned char)s[at + 3]);
  }

  TEST(PngOutput, DecodesToTheSamePixels)
  {
    // Larger than one stored deflate block (65535 bytes) so that block splitting is exercised.
    OrvoTest::Image image;
    // The pixels take 131 * 130 * 4 = 68120 bytes, and one filter byte for each of the 130 rows
    // makes 68250.
    image.width = 131;
    image.height = 130;
    // The term i * 7 alone would repeat every 256 bytes. Adding i / 13 breaks that period, so a
    // lost or shifted piece cannot go unnoticed.
    for (int i = 0; i < image.width * image.height * 4; ++i)
      image.rgba.push_back((unsigned char)(i * 7 + i / 13));
    const std::string png = OrvoTest::readFile(OrvoTest::savePng(image, "png-output-check"));

    // The signature takes 8 bytes and the IHDR chunk 25: length 4, type 4, data 13, checksum 4.
    // The fixed offsets below rely on them.
    ASSERT_GT(png.size(), 33u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(get32(png, 16), 131u);
    EXPECT_EQ(get32(png, 20), 130u);
#ifdef ORVO_HAVE_ZLIB
    std::string raw;
    std::size_t at = 8;
    // Walks the chunks one by one. The condition makes sure that the length and the type can be
    // read.
    while (at + 8 <= png.size())
    {
      const std::uint32_t length = get32(png, at);
      const std::string type = png.substr(at + 4, 4);
      // The checksum covers the type and the data but not the length, so this piece starts at the
      // type and is 4 bytes longer than the data.
      const std::string body = png.substr(at + 4, 4 + length);
      EXPECT_EQ(get32(png, at + 8 + length), crc32(0, (const Bytef*)body.data(), body.size())) << type;
      // The data of all IDAT chunks together form one zlib stream, so they are joined before
      // unpacking.
      if (type == "IDAT")
        raw += png.substr(at + 8, length);
      at += 12 + length;
    }
    // Equality means that the last chunk ends with the file, without a rest and without a length
    // that points past the end.
    EXPECT_EQ(at, png.size());
    std::vector<unsigned char> out(image.height * (1 + image.width * 4));
    uLongf outSize = out.size();
    ASSERT_EQ(uncompress(out.data(), &outSize, (const Bytef*)raw.data(), raw.size()), Z_OK);
    ASSERT_EQ(outSize, out.size());
    for (int y = 0; y < image.height; ++y)
    {
      const unsigned char* row = &out[y * (1 + image.width * 4)];
      // Filter type 0 means that the row is stored as it is; only then can its bytes be compared
      // directly with the pixels.
      EXPECT_EQ(row[0], 0);
      EXPECT_TRUE(std::equal(row + 1, row + 1 + image.width * 4, &image.rgba[y * image.width * 4])) << "row " << y;
    }
#endif
  }

} // namespace
