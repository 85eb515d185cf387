/*
 * Measures, lays out and draws a tree of text boxes with OpenGL and SDL_ttf. align() walks the
 * tree in list order under a stack of font states: state boxes such as ColorBox change the top
 * state for the boxes after them, and rows and paragraphs bracket their children with StateLevel
 * so that the change ends with the group. ParBox::align() also breaks lines, hands out free width
 * through fill() and stores a position per entry. render() and gatherActive() then place the
 * children from the stored measures, so align() has to come first, and again after a change of the
 * content.
 */
#include <dune/orvo/text/box.hh>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <ostream>

#include <GL/gl.h>
#include <SDL_ttf.h>

#include <dune/common/exceptions.hh>

#include <dune/orvo/filemanager.hh>
#include <dune/orvo/text/measure.hh>
#include <orvohost/image.hh>
#include <orvohost/texture.hh>
#include <orvohost/truetypefont.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      const char* const newlineInGroup = "Warning: Ignoring newline in mbox.";
      const char* const lineSeparator = "----------------";

      //! push() on construction, pop() on destruction, so an exception does not leave a level behind
      class StateLevel
      {
      public:
        explicit StateLevel(TypeCase& fonts) : fonts_(fonts) { fonts_.push(); }
        ~StateLevel() { fonts_.pop(); }
        StateLevel(const StateLevel&) = delete;
        StateLevel& operator=(const StateLevel&) = delete;

      private:
        TypeCase& fonts_;
      };

      void deleteAll(BoxList& boxes)
      {
        for (BoxInterface* box : boxes)
          delete box;
        boxes.clear();
      }

      //! the textured quad of a box whose origin is at (x, y)
      void texturedQuad(float x, float y, float width, float ascent, float descent)
      {
        // With y downward and a negative descent, y 10, ascent 8 and descent -2 span from 2 to 12.
        // Texture coordinate 0 goes to the top edge.
        glBegin(GL_QUADS);
        glTexCoord2f(0.0f, 0.0f);
        glVertex2f(x, y - ascent);
        glTexCoord2f(1.0f, 0.0f);
        glVertex2f(x + width, y - ascent);
        glTexCoord2f(1.0f, 1.0f);
        glVertex2f(x + width, y - descent);
        glTexCoord2f(0.0f, 1.0f);
        glVertex2f(x, y - descent);
        glEnd();
      }

      //! the children of a row side by side from origin, wordSpace after each box of positive width
      template <class Visit>
      void walkRow(const BoxList& children, float wordSpace, const BoxInterface::Point& origin, Visit visit)
      {
        BoxInterface::Point p = origin;
        for (BoxInterface* box : children)
        {
          if (!box)
            continue;
          visit(*box, p);
          // The pen moves by the filled width, so blank given by fill() shows up as a gap. The
          // space after the last box has no effect, since nothing is placed behind it.
          p[0] += box->width + box->fillAmount;
          if (box->width > 0.0f)
            p[0] += wordSpace;
        }
      }

    } // namespace

    bool detail::staysInside(const std::string& file)
    {
      if (file.empty() || file[0] == '/')
        return false;
      std::string::size_type begin = 0;
      // The bound includes size() so that the empty part after a trailing slash still gives
      // compare() a valid start. Only whole parts count: "a/../b" is refused, "a..b" is not.
      while (begin <= file.size())
      {
        std::string::size_type end = file.find('/', begin);
        if (end == std::string::npos)
          end = file.size();
        if (file.compare(begin, end - begin, "..") == 0)
          return false;
        begin = end + 1;
      }
      return true;
    }

    bool detail::leavesDirectory(const std::string& directory, const std::string& file)
    {
      namespace fs = std::filesystem;
      // The name is appended to the value as it stands, so the directory is the value up to its last "/".
      const std::string::size_type slash = directory.rfind('/');
      const std::string base = slash == std::string::npos ? std::string(".") : directory.substr(0, slash + 1);
      std::error_code error;
      // A name that does not resolve counts as not leaving, which leaves a missing picture to
      // loadImage(). A base that does not resolve, below, counts as leaving, so the file is
      // refused.
      const fs::path resolvedFile = fs::canonical(directory + file, error);
      if (error)
        return false; // nothing there to read
      const fs::path resolvedBase = fs::canonical(base, error);
      if (error)
        return true;
      // compared by whole components, so /dir2/x is not inside /dir
      auto f = resolvedFile.begin();
      for (const fs::path& part : resolvedBase)
      {
        if (f == resolvedFile.end() || *f != part)
          return true;
        ++f;
      }
      return f == resolvedFile.end(); // the directory itself is no file inside it
    }

    // BoxInterface

    void BoxInterface::printMeasures(std::ostream& out) const
    {
      out << "[ " << double(width) << " x (" << double(ascent) << ", " << double(descent) << ") + "
          << double(fillAmount) << " ]" << std::endl;
    }

    // TextBox

    TextBox::TextBox(const std::string& word) : word(word), color(0.0f), style(0), font(nullptr) {}

    void TextBox::align(TypeCase& fonts)
    {
      const TypeCase::FontState& state = fonts.top();
      if (!state.font)
        DUNE_THROW(Dune::InvalidStateException, "Error: No font to measure '" << word << "' with.");
      // The state is copied because render() runs without the TypeCase. The font is kept as a
      // pointer and must still exist then.
      color = state.color;
      font = state.font;
      style = state.style;

      // The style is a setting of the font handle and can change the text width, so it has to be
      // set before measuring.
      TTF_SetFontStyle(font->font, style);
      const int w = detail::textWidth(font->font, word);
      width = float(w) / fonts.scale[0];
      ascent = float(TTF_FontAscent(font->font)) / fonts.scale[1];
      descent = float(TTF_FontDescent(font->font)) / fonts.scale[1];
    }

    void TextBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "TextBox( " << word << " )";
      printMeasures(out);
    }

    void TextBox::render(const Point& origin) const
    {
      if (!font)
        DUNE_THROW(Dune::InvalidStateException, "Error: Boxes need to be aligned before rendering.");

      Texture texture;
      glGenTextures(1, &texture.name);
      // the handle may have been measured in another style since this word was aligned
      TTF_SetFontStyle(font->font, style);
      font->render(word, texture);

      glEnable(GL_TEXTURE_2D);
      glColor4f(color[0], color[1], color[2], color[3]);
      glBindTexture(GL_TEXTURE_2D, texture.name);
      texturedQuad(origin[0], origin[1], width, ascent, descent);
      glDisable(GL_TEXTURE_2D);
    }

    // ImageBox

    ImageBox::ImageBox(float width, float height, const std::string& file)
        : path(FileManager::instance().imagesPath() + file), file_(file)
    {
      this->width = width;
      ascent = height;
      // With both sizes given the file is not touched here, so a bad name first shows in render().
      // Otherwise the picture is loaded just for its pixel size, which needs a current OpenGL
      // context already in the constructor.
      if (width > 0.0f && height > 0.0f)
        return;
      if (!readable())
        DUNE_THROW(Dune::IOError, "Unable to open '" << path << "'.");

      Texture texture;
      glGenTextures(1, &texture.name);
      const std::array<int, 2> size = loadImage(path, texture);
      // A picture of 400 x 200 pixels with width 20 and height 0 gets the height 200 * 20 / 400 =
      // 10.
      const float pw = float(size[0]), ph = float(size[1]);
      // a picture without pixels has no aspect ratio to follow
      if (!(pw > 0.0f && ph > 0.0f))
        this->width = ascent = 0.0f;
      else if (width > 0.0f)
        ascent = ph * width / pw;
      else if (height > 0.0f)
        this->width = pw * height / ph;
      else
        this->width = ascent = 0.0f;
    }

    bool ImageBox::readable() const
    {
      return detail::staysInside(file_) && !detail::leavesDirectory(FileManager::instance().imagesPath(), file_);
    }

    void ImageBox::align(TypeCase&) {}

    void ImageBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "ImageBox( " << path << " )";
      printMeasures(out);
    }

    void ImageBox::render(const Point& origin) const
    {
      // Checked again at each drawing: the constructor skips the check when both sizes are given,
      // and a link may have changed since.
      if (!readable())
        DUNE_THROW(Dune::IOError, "Unable to open '" << path << "'.");
      Texture texture;
      glGenTextures(1, &texture.name);
      loadImage(path, texture);
      glEnable(GL_TEXTURE_2D);
      // White keeps the picture's own colours under OpenGL's default texture modulation; a colour
      // left by a TextBox would tint it.
      glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
      glBindTexture(GL_TEXTURE_2D, texture.name);
      texturedQuad(origin[0], origin[1], width, ascent, descent);
      glDisable(GL_TEXTURE_2D);
    }

    // state boxes

    ColorBox::ColorBox(const FieldVector<float, 4>& color) : color(color) {}

    void ColorBox::align(TypeCase& fonts)
    {
      fonts.top().color = color;
    }

    void ColorBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "ColorBox( " << double(color[0]) << " " << double(color[1]) << " " << double(color[2]) << " "
          << double(color[3]) << ")";
      printMeasures(out);
    }

    FontBox::FontBox(const std::pair<std::string, int>& font) : font(font) {}

    void FontBox::align(TypeCase& fonts)
    {
      fonts.setFont(font);
    }

    void FontBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "FontBox( " << font.first << ", " << font.second << ")";
      printMeasures(out);
    }

    void BoldBox::align(TypeCase& fonts)
    {
      fonts.top().style = TTF_STYLE_BOLD;
    }

    void BoldBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "BoldBox()";
      printMeasures(out);
    }

    void ItalicBox::align(TypeCase& fonts)
    {
      fonts.top().style = TTF_STYLE_ITALIC;
    }

    void ItalicBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "ItalicBox()";
      printMeasures(out);
    }

    LeadingBox::LeadingBox(float factor) : factor(factor) {}

    void LeadingBox::align(TypeCase& fonts)
    {
      // The line height comes from the TypeCase itself, not from its top state. A height of 24
      // pixels at scale 2 with factor 1.5 gives 18 units.
      fonts.top().leading = float(fonts.lineHeight) / fonts.scale[1] * factor;
    }

    void LeadingBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "LeadingBox( " << double(factor) << " )";
      printMeasures(out);
    }

    void HorizontalFillBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "HorizontalFillBox()";
      printMeasures(out);
    }

    // RowBox

    RowBox::RowBox(const BoxList& children, bool spaced) : children(children), wordSpace(0.0f), spaced_(spaced) {}

    // The list given to the constructor was copied with the same pointers, so the caller must not
    // delete these boxes as well.
    RowBox::~RowBox()
    {
      deleteAll(children);
    }

    void RowBox::align(TypeCase& fonts)
    {
      // Reset first, so that a second align() does not add to old sums. wordSpace must start at 0
      // because it doubles as the space before the next box, and there is none before the first.
      width = ascent = descent = stretch = wordSpace = 0.0f;
      StateLevel level(fonts);
      for (BoxInterface* box : children)
      {
        if (!box)
        {
          std::cerr << newlineInGroup << std::endl;
          continue;
        }
        box->align(fonts);
        if (!spaced_)
          width += box->width;
        else if (box->width > 0.0f)
        {
          // Widths 10 and 20 with a blank of 4 give 10, then 10 + 4 + 20 = 34.
          width = width + wordSpace + box->width;
          wordSpace = float(fonts.spaceWidth) / fonts.scale[0];
        }
        ascent = std::max(ascent, box->ascent);
        descent = std::min(descent, box->descent);
        stretch += box->stretch;
      }
    }

    void RowBox::fill(float amount)
    {
      fillAmount = amount;
      if (!(stretch > 0.0f))
        return;
      // An amount of 12 over stretches 1 and 2 gives 4 and 8. A row without stretch returns above
      // and keeps the amount as blank at its right end.
      const float share = amount / stretch;
      for (BoxInterface* box : children)
        if (box)
          box->fill(share * box->stretch);
    }

    void RowBox::printRow(std::ostream& out, const Indent& indent, const std::string& head) const
    {
      out << indent << head;
      printMeasures(out);
      for (BoxInterface* box : children)
      {
        if (box)
          box->print(out, indent + 1);
        else
          std::cerr << newlineInGroup << std::endl;
      }
    }

    void RowBox::render(const Point& origin) const
    {
      walkRow(children, wordSpace, origin, [](const BoxInterface& box, const Point& p) { box.render(p); });
    }

    void RowBox::gatherActive(const Point& origin, std::list<ActiveBox>& boxes) const
    {
      walkRow(children, wordSpace, origin,
              [&boxes](const BoxInterface& box, const Point& p) { box.gatherActive(p, boxes); });
    }

    GlueBox::GlueBox(const BoxList& children) : RowBox(children, false) {}

    void GlueBox::print(std::ostream& out, const Indent& indent) const
    {
      printRow(out, indent, "GlueBox");
    }

    MBox::MBox(const BoxList& children) : RowBox(children, true) {}

    void MBox::print(std::ostream& out, const Indent& indent) const
    {
      printRow(out, indent, "MBox");
    }

    // ButtonBox

    ButtonBox::ButtonBox(const BoxList& children, const std::string& eventName) : MBox(children), eventName(eventName)
    {
    }

    void ButtonBox::print(std::ostream& out, const Indent& indent) const
    {
      printRow(out, indent, "ButtonBox( " + eventName + " )");
    }

    void ButtonBox::gatherActive(const Point& origin, std::list<ActiveBox>& boxes) const
    {
      ActiveBox area;
      // With origin (10, 50), width 30, ascent 8 and descent -2 the area runs from (10, 42) to
      // (40, 52).
      area.lower = Point{origin[0], origin[1] - ascent};
      area.upper = Point{origin[0] + width, origin[1] - descent};
      area.eventName = eventName;
      boxes.push_back(area);
    }

    // AbsoluteBox

    AbsoluteBox::AbsoluteBox(const Point& anchorPoint, const BoxList& children)
        : content(children), anchorPoint(anchorPoint), horizontalAnchor('l'), verticalAnchor('t')
    {
    }

    AbsoluteBox::AbsoluteBox(const Point& anchorPoint, const BoxList& children, char horizontalAnchor,
                             char verticalAnchor)
        : content(BoxList()), anchorPoint(anchorPoint), horizontalAnchor(horizontalAnchor),
          verticalAnchor(verticalAnchor)
    {
      // The content takes the boxes only once the anchors are valid: a failed construction owns nothing.
      if (horizontalAnchor != 'c' && horizontalAnchor != 'l' && horizontalAnchor != 'r')
        DUNE_THROW(Dune::InvalidStateException,
                   "AbsoluteBox: Invalid horizontal relative position: '" << horizontalAnchor << "'.");
      if (verticalAnchor != 'c' && verticalAnchor != 't' && verticalAnchor != 'b' && verticalAnchor != 'l')
        DUNE_THROW(Dune::InvalidStateException,
                   "AbsoluteBox: Invalid vertical relative position: '" << verticalAnchor << "'.");
      content.children = children;
    }

    // Works from the content's measures, so the result is meaningful only after align(). With
    // ascent 8, descent -2 and an anchor at y 100 the baseline lies at 108 for 't', 103 for 'c',
    // 98 for 'b' and 100 for 'l'.
    AbsoluteBox::Point AbsoluteBox::origin() const
    {
      Point p = anchorPoint;
      const float w = content.width, f = content.fillAmount, a = content.ascent, d = content.descent;
      if (horizontalAnchor == 'c')
        p[0] -= (f + w) * 0.5f;
      else if (horizontalAnchor == 'r')
        p[0] -= w + f;
      if (verticalAnchor == 't')
        p[1] += a;
      else if (verticalAnchor == 'c')
        p[1] += (d + a) * 0.5f;
      else if (verticalAnchor == 'b')
        p[1] += d;
      return p;
    }

    void AbsoluteBox::align(TypeCase& fonts)
    {
      // The content's measures are not copied to this box: its own width stays 0, so a surrounding
      // line gives it no room and no space.
      content.align(fonts);
    }

    void AbsoluteBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "AbsoluteBox( " << double(anchorPoint[0]) << " " << double(anchorPoint[1]) << " )";
      printMeasures(out);
      content.print(out, indent + 1);
    }

    void AbsoluteBox::render(const Point&) const
    {
      content.render(origin());
    }

    void AbsoluteBox::gatherActive(const Point&, std::list<ActiveBox>& boxes) const
    {
      content.gatherActive(origin(), boxes);
    }

    // ParBox

    ParBox::ParBox(float width, const BoxList& children) : children(children)
    {
      this->width = width;
    }

    ParBox::~ParBox()
    {
      deleteAll(children);
    }

    // Each pass of the outer loop handles either one break or one whole line, with y at the top of
    // the next line in between. If a box throws while being aligned, positions stays shorter than
    // children and render() refuses to draw.
    void ParBox::align(TypeCase& fonts)
    {
      StateLevel level(fonts);
      positions.clear();
      ascent = 0.0f;
      float y = 0.0f;
      const float s0 = float(fonts.spaceWidth) / fonts.scale[0];

      BoxList::const_iterator entry = children.begin();
      bool afterBreak = false;  // the previous entry was a line break
      bool nextAligned = false; // the box at entry was aligned by the line that refused it
      while (entry != children.end())
      {
        // A single break only ends the line before it, which has already moved y on. With leading
        // 12, the second of two breaks in a row adds another 12.
        if (!*entry)
        {
          // two breaks in a row enclose an empty line
          if (afterBreak)
            y += fonts.top().leading;
          // Breaks get a point too, as render() steps through positions and children in parallel.
          positions.push_back(Point{0.0f, y});
          afterBreak = true;
          ++entry;
          continue;
        }
        afterBreak = false;

        // fill a line greedily
        const BoxList::const_iterator first = entry;
        float lineWidth = 0.0f;
        bool refused = false;
        for (; entry != children.end() && *entry; ++entry)
        {
          BoxInterface& box = **entry;
          if (!nextAligned)
            box.align(fonts);
          nextAligned = false;
          const float space = (lineWidth != 0.0f && box.width != 0.0f) ? s0 : 0.0f;
          // The first box is taken even when it is too wide; otherwise the loop would never get
          // past it. With width 100 and a blank of 5, boxes of 40 and 50 give 95, and one of 10
          // would need 110 and is refused.
          if (lineWidth == 0.0f || lineWidth + box.width + space <= width)
            lineWidth += box.width + space;
          else
          {
            refused = true;
            nextAligned = true;
            break;
          }
        }

        // close it
        float a = 0.0f, d = 0.0f, stretchSum = 0.0f;
        int positive = 0;
        for (BoxList::const_iterator it = first; it != entry; ++it)
        {
          a = std::max(a, (*it)->ascent);
          d = std::min(d, (*it)->descent);
          stretchSum += (*it)->stretch;
          if ((*it)->width > 0.0f)
            ++positive;
        }
        // A list that starts with a break leaves ascent at 0, since the first line then does not
        // start at begin().
        if (first == children.begin())
          ascent = a;
        if (lineWidth > width)
          std::cerr << "Warning: overful parbox (by " << double(lineWidth - width) << ")." << std::endl;

        const float slack = std::max(width - lineWidth, 0.0f);
        float space = s0, share = 0.0f;
        // Stretch takes precedence over justification. With widths 40 and 50 in a paragraph of 100
        // and a blank of 5, the slack is 5, so the one gap grows to 5 + 5 / 1 = 10 and the line
        // fills 100. A line ended by a break or by the end of the list was not refused a box and
        // keeps normal spaces.
        if (stretchSum > 0.0f)
          share = slack / stretchSum;
        else if (stretchSum == 0.0f && refused && positive > 1)
          space = s0 + slack / float(positive - 1);

        y += a;
        float x = 0.0f;
        for (BoxList::const_iterator it = first; it != entry; ++it)
        {
          BoxInterface& box = **it;
          // Called for a share of 0 too, which clears the amount left by an earlier align().
          box.fill(share * box.stretch);
          positions.push_back(Point{x, y});
          x += box.width + box.fillAmount;
          if (box.width > 0.0f)
            x += space;
        }
        // Moves from the baseline to the bottom of the line and on by the leading. That is read
        // only after the line was aligned, so a LeadingBox inside a line already acts on the gap
        // below it.
        y = y - d + fonts.top().leading;
      }
      // a break at the end closes one more, empty, line
      if (afterBreak)
        y += fonts.top().leading;

      // y is now the whole height, including the leading after the last line: ascent 8 and y 13
      // give descent -5.
      descent = ascent - y;
    }

    void ParBox::print(std::ostream& out, const Indent& indent) const
    {
      out << indent << "ParBox";
      printMeasures(out);
      const Indent inner = indent + 1;
      for (BoxInterface* box : children)
      {
        if (box)
          box->print(out, inner);
        else
          out << inner << lineSeparator << std::endl;
      }
    }

    void ParBox::render(const Point& origin) const
    {
      if (positions.size() != children.size())
        DUNE_THROW(Dune::InvalidStateException, "Error: Boxes need to be aligned before rendering.");
      // origin lies on the first baseline while positions count from the top: with origin y 50 and
      // ascent 8 the top is 42, and a first line at 8 lands on 50 again.
      const float top = origin[1] - ascent;
      auto p = positions.begin();
      for (BoxInterface* box : children)
      {
        if (box)
          box->render(Point{origin[0] + (*p)[0], top + (*p)[1]});
        ++p;
      }
    }

    void ParBox::gatherActive(const Point& origin, std::list<ActiveBox>& boxes) const
    {
      if (positions.size() != children.size())
        DUNE_THROW(Dune::InvalidStateException, "Error: Boxes need to be aligned before gathering active boxes.");
      // The same shift as in render(), so that the areas match the drawn boxes.
      const float top = origin[1] - ascent;
      auto p = positions.begin();
      for (BoxInterface* box : children)
      {
        if (box)
          box->gatherActive(Point{origin[0] + (*p)[0], top + (*p)[1]}, boxes);
        ++p;
      }
    }

  } // namespace Orvo
} // namespace Dune
