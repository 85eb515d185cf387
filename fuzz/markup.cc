// Fuzz target: the markup parser with all its commands, the boxes it builds, and their layout.
// The input is parsed as markup (also stored as "text/in.txt", so it can include itself) into a box
// list; the boxes are put into a paragraph, aligned with a real font (DejaVu Sans), measured and
// printed. Pictures load into an off-screen OSMesa context. Markup errors are InvalidStateExceptions.
// Symbolic links in the text and image directories lead out of them and back in.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <GL/osmesa.h>

#include <dune/common/indent.hh>
#include <dune/fem/io/parameter.hh>
#include <dune/orvo/filemanager.hh>
#include <dune/orvo/text/box.hh>
#include <dune/orvo/text/parser.hh>
#include <dune/orvo/text/typecase.hh>

#include <support/installation.hh>

#include "support.hh"

namespace
{

  using Dune::Parameter;

  const Dune::Orvo::TextParser* parser = nullptr;

  // the keys the text engine reads, entered again after every input has emptied the table
  void resetTable()
  {
    OrvoFuzz::clearTable();
    OrvoFuzz::QuietStreams silence;
    Parameter::append("userinterface.typecase.path", "/nonexistent:/usr/share/fonts/truetype/dejavu");
    Parameter::append("userinterface.typecase.defaultfont", "DejaVuSans");
    Parameter::append("userinterface.typecase.defaultsize", "12");
    Parameter::append("color.red", "1 0 0");
    Parameter::append("color.bad", "1 0");
  }

  void deleteBoxes(Dune::Orvo::BoxList& boxes)
  {
    for (Dune::Orvo::BoxInterface* box : boxes)
      delete box;
    boxes.clear();
  }

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  OrvoFuzz::initializeMPI();
  const std::string& dir = OrvoFuzz::scratchDir();
  if (std::system("mkdir -p text images") != 0)
    OrvoFuzz::fault("mkdir failed");
  OrvoTest::writeInstallation(dir, dir + "/", {{"text", dir + "/text/"}, {"images", dir + "/images/"}});
  OrvoFuzz::writeFile("text/other.txt", "\\bf included \\input{in.txt}");
  // a 2 x 1 picture: binary PPM
  const std::string picture = std::string("P6\n2 1\n255\n") + std::string("\xff\x00\x00\x00\xff\x00", 6);
  OrvoFuzz::writeFile("images/p.ppm", picture);
  // symbolic links out of the two directories (refused) and one inside each (followed)
  OrvoFuzz::writeFile("outside.txt", "outside");
  OrvoFuzz::writeFile("outside.ppm", picture);
  if (symlink("../outside.txt", "text/outside.txt") != 0 || symlink("..", "text/up") != 0 ||
      symlink("other.txt", "text/inside.txt") != 0 || symlink("../outside.ppm", "images/outside.ppm") != 0 ||
      symlink("p.ppm", "images/inside.ppm") != 0)
    OrvoFuzz::fault("symlink failed");
  {
    OrvoFuzz::QuietStreams silence;
    Dune::Orvo::FileManager::instance();
  }

  static std::vector<unsigned char> buffer(4 * 16 * 16);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, 16, 16))
    OrvoFuzz::fault("no OSMesa context");
  parser = new Dune::Orvo::TextParser;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  const std::string text(reinterpret_cast<const char*>(data), size);
  OrvoFuzz::writeFile("text/in.txt", text);
  resetTable();

  Dune::Orvo::BoxList boxes;
  Dune::Orvo::TextParser::Macros macros;
  const bool parsed = OrvoFuzz::documentedOutcome(
      [&]
      {
        std::istringstream in(text);
        (*parser)(in, macros, boxes);
      });
  if (!parsed)
  {
    // the boxes made before the error are the caller's
    deleteBoxes(boxes);
    resetTable();
    return 0;
  }

  Dune::Orvo::TypeCase fonts;
  fonts.scale = Dune::FieldVector<float, 2>(1.0f);
  Dune::Orvo::ParBox paragraph(200.0f, boxes);
  OrvoFuzz::documentedOutcome(
      [&]
      {
        fonts.setup();
        paragraph.align(fonts);
        std::ostringstream out;
        paragraph.print(out, Dune::Indent());
      });
  resetTable();
  return 0;
}
