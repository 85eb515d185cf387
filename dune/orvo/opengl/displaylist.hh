#ifndef DUNE_ORVO_OPENGL_DISPLAYLIST_HH
#define DUNE_ORVO_OPENGL_DISPLAYLIST_HH

//! \file
//! \brief An owned OpenGL display list and the textured quad it records.

#include <dune/common/fvector.hh>

#include <orvohost/texture.hh>

#include <dune/orvo/opengl/exceptions.hh>

namespace Dune
{
  namespace Orvo
  {

    //! A textured, tinted quad between two corners.
    struct BillBoard
    {
      FieldVector<float, 3> lower;        //!< one corner (z is not used)
      FieldVector<float, 3> upper;        //!< the opposite corner (z is not used)
      const Texture* texture;             //!< not owned; null draws with texture name 0
      FieldVector<float, 2> textureLower; //!< texture coordinate at lower
      FieldVector<float, 2> textureUpper; //!< texture coordinate at upper
      FieldVector<float, 4> color;        //!< RGBA, combined with the texture by the texture environment
    };

    //! Holds one display-list name; not copyable. The destructor deletes the list.
    //! All operations need the OpenGL context that owns the list to be current.
    class DisplayList
    {
    public:
      DisplayList() : name_(0) {}
      ~DisplayList();

      DisplayList(const DisplayList&) = delete;
      DisplayList& operator=(const DisplayList&) = delete;

      //! Get a new list name (a list held before is deleted).
      //! \throws GLError with GLU's text for the pending error, or "Unable to allocate display list."
      //!         when OpenGL gave no name and no error (e.g. no current context)
      void allocate();

      //! Record object into the list, replacing its content. Errors pending before are discarded first;
      //! a list this call opened is always ended, also when it then throws.
      //! \throws GLError with GLU's text for the error code
      template <class Object>
      void compile(const Object& object);

      //! run the list (nothing when it was never allocated)
      void call() const;

      //! the list name, 0 until allocate()
      unsigned int name() const { return name_; }

    private:
      unsigned int name_;
    };

    //! Records: texturing on, b.color, b's texture bound, one quad from lower to upper with the texture
    //! coordinates textureLower to textureUpper, texturing off. Running the list leaves the current
    //! colour at b.color and the texture bound.
    template <>
    void DisplayList::compile<BillBoard>(const BillBoard& b);

  } // namespace Orvo
} // namespace Dune

#endif
