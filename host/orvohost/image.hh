#ifndef ORVOHOST_IMAGE_HH
#define ORVOHOST_IMAGE_HH

//! \file
//! \brief Loading picture files into textures.

#include <array>
#include <string>

#include <orvohost/texture.hh>

namespace Dune
{
  namespace Orvo
  {

    //! Load the picture file path into texture and return its width and height in pixels.
    //!
    //! Formats: binary PPM ("P6"), PAM ("P7" with depth 1 to 4: grey, grey + alpha, RGB, RGB + alpha),
    //! each with a maximum value of 255, and Windows BMP. The picture's top-left corner is at texture
    //! coordinate (0,0), its bottom-right corner at (1,1); filtering is GL_LINEAR, wrapping clamps to the edge.
    //! The texture's name is generated when it is still 0.
    //! \throws Dune::IOError when the file cannot be opened or is not a picture of these formats
    std::array<int, 2> loadImage(const std::string& path, Texture& texture);

  } // namespace Orvo
} // namespace Dune

#endif
