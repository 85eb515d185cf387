/*
 * Renders a line of text into a texture when the text is set, then draws that texture as a quad
 * over a coloured background. The constructor and both setText() overloads go through layout(),
 * which renders and works out the quad's x range; draw() just reads the results, so repainting
 * doesn't render the text again.
 */
#include <dune/orvo/textwidget.hh>

#include <GL/gl.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>

#include <dune/orvo/opengl/rectangle.hh>

namespace Dune
{
  namespace Orvo
  {

    TextWidget::TextWidget(const TrueTypeFont& font, float pixelWidth, const std::string& text, Alignment alignment,
                           float alpha)
        : font_(&font), pixelWidth_(pixelWidth), alpha_(alpha), alignment_(alignment), textLeft_(0.0f), textRight_(0.0f)
    {
      // Written as a negation so that NaN is refused too; layout() divides by this value.
      if (!(pixelWidth > 0.0f))
        DUNE_THROW(Dune::InvalidStateException,
                   "TextWidget: the pixel width must be positive, not " << pixelWidth << ".");
      // layout() renders into this texture, so its name has to exist first, which needs a current
      // OpenGL context.
      glGenTextures(1, &texture_.name);
      Parameter::get("userinterface.text.color", FieldVector<float, 3>(0.0f), color_);
      Parameter::get("userinterface.text.background", FieldVector<float, 3>(1.0f), background_);
      lower_ = FieldVector<float, 3>{0.0f, 0.0f, 0.0f};
      upper_ = FieldVector<float, 3>{1.0f, 1.0f, 0.0f};
      backgroundColor_ = FieldVector<float, 4>{background_[0], background_[1], background_[2], 1.0f};
      layout(text);
    }

    void TextWidget::setText(const std::string& text)
    {
      layout(text);
    }

    void TextWidget::setText(const std::string& text, Alignment alignment)
    {
      alignment_ = alignment;
      layout(text);
    }

    void TextWidget::layout(const std::string& text)
    {
      const float w = font_->render(text, texture_)[0];
      // With a pixel width of 200 and w = 50, left gives 0 to 0.25, center 0.375 to 0.625 and
      // right 0.75 to 1.
      switch (alignment_)
      {
      case left:
        textLeft_ = 0.0f;
        textRight_ = w / pixelWidth_;
        break;
      case center:
      {
        const float half = w / (pixelWidth_ + pixelWidth_);
        textLeft_ = 0.5f - half;
        textRight_ = 0.5f + half;
        break;
      }
      case right:
        textLeft_ = 1.0f - w / pixelWidth_;
        textRight_ = 1.0f;
        break;
      }
    }

    void TextWidget::draw()
    {
      glColor4f(backgroundColor_[0], backgroundColor_[1], backgroundColor_[2], backgroundColor_[3]);
      rectangle(lower_, upper_);

      // Enabled after the background, which is drawn in plain colour, and disabled at the end so
      // that later shapes don't pick up the text texture.
      glEnable(GL_TEXTURE_2D);
      glColor4f(color_[0], color_[1], color_[2], alpha_);
      glBindTexture(GL_TEXTURE_2D, texture_.name);
      glBegin(GL_QUADS);
      glTexCoord2f(0.0f, 0.0f);
      glVertex2f(textLeft_, 0.0f);
      glTexCoord2f(1.0f, 0.0f);
      glVertex2f(textRight_, 0.0f);
      glTexCoord2f(1.0f, 1.0f);
      glVertex2f(textRight_, 1.0f);
      glTexCoord2f(0.0f, 1.0f);
      glVertex2f(textLeft_, 1.0f);
      glEnd();
      glDisable(GL_TEXTURE_2D);
    }

  } // namespace Orvo
} // namespace Dune
