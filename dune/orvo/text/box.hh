#ifndef DUNE_ORVO_TEXT_BOX_HH
#define DUNE_ORVO_TEXT_BOX_HH

//! \file
//! \brief Layout boxes: words, pictures, font-state changes, fills, groups and paragraphs.
//!
//! Coordinates are layout units of the text area, x to the right and y downward. A box's origin is
//! the left end of its baseline: a box at (x, y) spans x to x + width and y - ascent (top) to
//! y - descent (bottom). Layout runs in three phases: align (measure under the font state stack),
//! fill (share out free width by stretch) and render (draw at fixed positions).
//!
//! A box list is a std::list<BoxInterface*> in which a null entry is a line break; the group or
//! paragraph box whose list holds the boxes owns them.

#include <iosfwd>
#include <list>
#include <string>
#include <utility>

#include <dune/common/fvector.hh>
#include <dune/common/indent.hh>

#include <dune/orvo/text/typecase.hh>

namespace Dune
{
  namespace Orvo
  {

    //! A clickable rectangle in layout units of the text area.
    struct ActiveBox
    {
      FieldVector<float, 2> lower; //!< left and top
      FieldVector<float, 2> upper; //!< right and bottom
      std::string eventName;
    };

    //! Abstract layout box with its measures; not copyable.
    class BoxInterface
    {
    public:
      typedef FieldVector<float, 2> Point;

      float width = 0.0f;      //!< horizontal size
      float ascent = 0.0f;     //!< extent above the baseline
      float descent = 0.0f;    //!< extent below the baseline, signed: the bottom lies at y - descent
      float stretch = 0.0f;    //!< weight by which free line width is shared out
      float fillAmount = 0.0f; //!< extra width given by fill(); drawing advances by width + fillAmount

      BoxInterface() {}
      virtual ~BoxInterface() {}

      BoxInterface(const BoxInterface&) = delete;
      BoxInterface& operator=(const BoxInterface&) = delete;

      //! measure the box under the current font state, or apply its change to that state
      virtual void align(TypeCase& fonts) = 0;
      //! take amount of extra width
      virtual void fill(float amount) { fillAmount = amount; }
      //! debug print: one line with the measures, groups followed by their children one level deeper
      virtual void print(std::ostream& out, const Indent& indent) const = 0;
      //! draw with the box's origin at origin (OpenGL immediate mode, current modelview)
      virtual void render(const Point& origin) const = 0;
      //! append the clickable rectangles of the box placed at origin
      virtual void gatherActive(const Point& origin, std::list<ActiveBox>& boxes) const
      {
        (void)origin;
        (void)boxes;
      }

    protected:
      //! "[ width x (ascent, descent) + fillAmount ]" and an end of line
      void printMeasures(std::ostream& out) const;
    };

    typedef std::list<BoxInterface*> BoxList;

#ifndef DOXYGEN
    namespace detail
    {
      //! true when the relative file name stays inside its directory: not empty, not absolute, no ".." part
      bool staysInside(const std::string& file);
      //! true when directory + file exists and lies outside the directory once every symbolic link is
      //! resolved, the directory's own and a relative directory's included
      bool leavesDirectory(const std::string& directory, const std::string& file);
    } // namespace detail
#endif

    //! One word in the font, colour and style of the state it is aligned under.
    class TextBox : public BoxInterface
    {
    public:
      std::string word;
      FieldVector<float, 4> color;
      int style;
      TrueTypeFont* font; //!< not owned; null until aligned

      explicit TextBox(const std::string& word);

      void align(TypeCase& fonts) override;
      void print(std::ostream& out, const Indent& indent) const override;
      //! \throws Dune::InvalidStateException before align
      void render(const Point& origin) const override;
    };

    //! A picture standing on the baseline, from the images directory.
    //!
    //! Its file name must stay inside the images directory: an empty or absolute name, one with a
    //! ".." component, or a symbolic link leading out of the directory is never read and reported like a
    //! picture that cannot be opened.
    class ImageBox : public BoxInterface
    {
    public:
      std::string path;

      //! width and height in layout units; one of them 0 or less takes the picture's aspect ratio
      //! \throws Dune::IOError when the picture must be read and cannot be
      ImageBox(float width, float height, const std::string& file);

      void align(TypeCase& fonts) override;
      void print(std::ostream& out, const Indent& indent) const override;
      void render(const Point& origin) const override;

    private:
      //! the file may be read: its name and, at the time of asking, its resolved path stay inside the directory
      bool readable() const;

      std::string file_; //!< the name as given
    };

    //! Sets the colour of the top font state.
    class ColorBox : public BoxInterface
    {
    public:
      FieldVector<float, 4> color;

      explicit ColorBox(const FieldVector<float, 4>& color);

      void align(TypeCase& fonts) override;
      void print(std::ostream& out, const Indent& indent) const override;
      void render(const Point&) const override {}
    };

    //! Sets the font of the top font state.
    class FontBox : public BoxInterface
    {
    public:
      std::pair<std::string, int> font;

      explicit FontBox(const std::pair<std::string, int>& font);

      void align(TypeCase& fonts) override;
      void print(std::ostream& out, const Indent& indent) const override;
      void render(const Point&) const override {}
    };

    //! Sets the style of the top font state to bold (replacing italic).
    class BoldBox : public BoxInterface
    {
    public:
      void align(TypeCase& fonts) override;
      void print(std::ostream& out, const Indent& indent) const override;
      void render(const Point&) const override {}
    };

    //! Sets the style of the top font state to italic (replacing bold).
    class ItalicBox : public BoxInterface
    {
    public:
      void align(TypeCase& fonts) override;
      void print(std::ostream& out, const Indent& indent) const override;
      void render(const Point&) const override {}
    };

    //! Sets the leading of the top font state to factor times the default line height.
    class LeadingBox : public BoxInterface
    {
    public:
      float factor;

      explicit LeadingBox(float factor);

      void align(TypeCase& fonts) override;
      void print(std::ostream& out, const Indent& indent) const override;
      void render(const Point&) const override {}
    };

    //! Takes up free width: stretch 1, no size.
    class HorizontalFillBox : public BoxInterface
    {
    public:
      HorizontalFillBox() { stretch = 1.0f; }

      void align(TypeCase&) override {}
      void print(std::ostream& out, const Indent& indent) const override;
      void render(const Point&) const override {}
    };

    /** \brief Children side by side on one baseline, never broken across lines: the base of GlueBox and MBox.
     *
     *  align brackets the children with push() and pop() of the font state stack and takes the largest ascent,
     *  the smallest descent and the sum of the stretches; fill shares its amount among the children by stretch.
     */
    class RowBox : public BoxInterface
    {
    public:
      BoxList children; //!< owned; deleted in ~RowBox()

      ~RowBox() override;

      void align(TypeCase& fonts) override;
      void fill(float amount) override;
      void render(const Point& origin) const override;
      void gatherActive(const Point& origin, std::list<ActiveBox>& boxes) const override;

    protected:
      //! takes over the boxes of the list; spaced: the default font's blank after each box of positive width
      RowBox(const BoxList& children, bool spaced);

      //! the debug print: head and measures, then the children one level deeper
      void printRow(std::ostream& out, const Indent& indent, const std::string& head) const;

      float wordSpace; //!< set by align, in layout units; stays 0 unless spaced

    private:
      bool spaced_;
    };

    //! Children side by side without spaces: the widths of all children add up.
    class GlueBox : public RowBox
    {
    public:
      //! takes over the boxes of the list
      explicit GlueBox(const BoxList& children);

      void print(std::ostream& out, const Indent& indent) const override;
    };

    //! Children side by side with the default font's blank between boxes of positive width; boxes of
    //! width 0 or less add nothing to the width.
    class MBox : public RowBox
    {
    public:
      using RowBox::wordSpace;

      //! takes over the boxes of the list
      explicit MBox(const BoxList& children);

      void print(std::ostream& out, const Indent& indent) const override;
    };

    //! An MBox reporting its rectangle as a clickable area (its children's areas are not reported).
    class ButtonBox : public MBox
    {
    public:
      std::string eventName;

      //! takes over the boxes of the list
      ButtonBox(const BoxList& children, const std::string& eventName);

      void print(std::ostream& out, const Indent& indent) const override;
      void gatherActive(const Point& origin, std::list<ActiveBox>& boxes) const override;
    };

    /** \brief An MBox drawn at a fixed point of the text area; takes no room in a line.
     *
     *  Horizontal anchors: 'l' left end, 'c' middle, 'r' right end on the anchor point.
     *  Vertical anchors: 'l' baseline, 'c' middle, 't' top, 'b' bottom on the anchor point.
     *  The anchor point is in the frame in which the root paragraph is drawn.
     */
    class AbsoluteBox : public BoxInterface
    {
    public:
      MBox content;
      Point anchorPoint;
      char horizontalAnchor;
      char verticalAnchor;

      //! anchors 'l' and 't'; takes over the boxes of the list
      AbsoluteBox(const Point& anchorPoint, const BoxList& children);
      //! takes over the boxes of the list unless it throws
      //! \throws Dune::InvalidStateException for an anchor character outside the tables above
      AbsoluteBox(const Point& anchorPoint, const BoxList& children, char horizontalAnchor, char verticalAnchor);

      //! the baseline origin of the content
      Point origin() const;

      void align(TypeCase& fonts) override;
      void print(std::ostream& out, const Indent& indent) const override;
      //! draws the content at origin(); the given point is not used
      void render(const Point& origin) const override;
      //! gathers the content's areas at origin(); the given point is not used
      void gatherActive(const Point& origin, std::list<ActiveBox>& boxes) const override;
    };

    /** \brief A paragraph of fixed width: greedy line breaking, justification, fills and leading.
     *
     *  After align, positions holds one point per entry of children (null entries included): the
     *  box's baseline origin measured from the paragraph's top-left corner, y downward. ascent is
     *  the first line's ascent and ascent - descent the paragraph's height.
     */
    class ParBox : public BoxInterface
    {
    public:
      BoxList children;           //!< owned; deleted in ~ParBox(); a null entry is a line break
      std::list<Point> positions; //!< one per entry of children after align

      //! takes over the boxes of the list
      ParBox(float width, const BoxList& children);
      ~ParBox() override;

      void align(TypeCase& fonts) override;
      void print(std::ostream& out, const Indent& indent) const override;
      //! \throws Dune::InvalidStateException when not aligned since the list last changed
      void render(const Point& origin) const override;
      //! \throws Dune::InvalidStateException when not aligned since the list last changed
      void gatherActive(const Point& origin, std::list<ActiveBox>& boxes) const override;
    };

  } // namespace Orvo
} // namespace Dune

#endif
