// Fuzz target: the host's picture reader (binary PPM, PAM, BMP), as the image box uses it.
// The input is the file "in.img", loaded into a texture of an off-screen OSMesa context.
// A picture that loads must have a size within the reader's bounds.
#include <cstdint>
#include <string>
#include <vector>

#include <GL/osmesa.h>

#include <dune/common/exceptions.hh>
#include <orvohost/image.hh>
#include <orvohost/texture.hh>

#include "support.hh"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
  OrvoFuzz::scratchDir();
  static std::vector<unsigned char> buffer(4 * 16 * 16);
  OSMesaContext context = OSMesaCreateContextExt(OSMESA_RGBA, 16, 0, 0, nullptr);
  if (!context || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, 16, 16))
    OrvoFuzz::fault("no OSMesa context");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
  OrvoFuzz::writeFile("in.img", data, size);
  OrvoFuzz::documentedOutcome(
      []
      {
        Dune::Orvo::Texture texture;
        const std::array<int, 2> pixels = Dune::Orvo::loadImage("in.img", texture);
        if (pixels[0] < 1 || pixels[1] < 1 || pixels[0] > (1 << 15) || pixels[1] > (1 << 15))
          OrvoFuzz::fault("a picture of " + std::to_string(pixels[0]) + " x " + std::to_string(pixels[1]) + " pixels");
      });
  return 0;
}
