#ifndef DUNE_ORVO_FUNCTOR_HH
#define DUNE_ORVO_FUNCTOR_HH

//! \file
//! \brief The toolkit's callback interface.

namespace Dune
{
  namespace Orvo
  {

    //! A callback without arguments or result; the host's Texture::load runs one to draw a texture's image.
    class AbstractFunctor
    {
    public:
      virtual ~AbstractFunctor() {}
      virtual void operator()() = 0;
    };

  } // namespace Orvo
} // namespace Dune

#endif
