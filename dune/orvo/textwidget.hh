#ifndef DUNE_ORVO_TEXTWIDGET_HH
#define DUNE_ORVO_TEXTWIDGET_HH

//! \file
//! \brief One line of plain text over an opaque background.

#include <string>

#include <dune/common/fvector.hh>

#include <orvohost/texture.hh>
#include <orvohost/truetypefont.hh>

#include <dune/orvo/widget.hh>

namespace Dune
{
  namespace Orvo
  {

    //! Shows one line of text rendered once by the host font; ignores the mouse and ticks.
    //!
    //! The text quad spans the full height of the unit square; its x range follows from the rendered width
    //! w, the widget's width in texture pixels and the alignment, and may run past the square (no clipping).
    //! Parameters, read once at construction: "userinterface.text.color" (0 0 0) and
    //! "userinterface.text.background" (1 1 1).
    class TextWidget : public Widget
    {
    public:
      enum Alignment
      {
        left = 0,   //!< from 0 to w / pixelWidth
        center = 1, //!< centred on 0.5
        right = 2   //!< from 1 - w / pixelWidth to 1
      };

      //! \param font       not owned; must outlive the widget
      //! \param pixelWidth the widget's width in texture pixels, > 0
      //! \param alpha      opacity of the text (the background is always opaque)
      //! \throws Dune::InvalidStateException for a pixelWidth that is not positive,
      //!         Dune::ParameterInvalid for a colour that does not read as three numbers
      TextWidget(const TrueTypeFont& font, float pixelWidth, const std::string& text, Alignment alignment, float alpha);
      ~TextWidget() {}

      TextWidget(const TextWidget&) = delete;
      TextWidget& operator=(const TextWidget&) = delete;

      //! render new text with the current alignment
      void setText(const std::string& text);
      //! store the alignment, then render
      void setText(const std::string& text, Alignment alignment);

      //! Background quad, then the text quad textured with GL_TEXTURE_2D on and off again; changes no matrix,
      //! leaves the current colour at the text colour with the widget's alpha.
      void draw() override;

      //! the x range of the text quad in the unit square
      float textLeft() const { return textLeft_; }
      float textRight() const { return textRight_; }

    private:
      void layout(const std::string& text);

      const TrueTypeFont* font_; //!< not owned
      Texture texture_;          //!< owned; its name is made in the constructor
      float pixelWidth_;
      float alpha_;
      Alignment alignment_;
      FieldVector<float, 3> color_;
      FieldVector<float, 3> background_;
      float textLeft_, textRight_;
      FieldVector<float, 3> lower_, upper_; //!< the background rectangle
      FieldVector<float, 4> backgroundColor_;
    };

  } // namespace Orvo
} // namespace Dune

#endif
