//! \file
//! \brief ButtonWidget: press/release sequences, the action's safety, parameters and the drawn pixels.

#include <GL/gl.h>

#include <functional>

#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>

#include <dune/orvo/button.hh>
#include <dune/orvo/opengl/rectangle.hh>
#include <dune/orvo/panerow.hh>

#include "support/gl/glcontext.hh"

namespace
{
  using Dune::Orvo::ButtonWidget;
  using OrvoTest::Rgb;
  typedef Dune::FieldVector<double, 2> Position;

  // Counts its runs and then calls an optional hook, through which a test can act from inside the
  // button's release handling.
  struct Counter : Dune::Orvo::AbstractFunctor
  {
    void operator()() override
    {
      // Counted before the hook runs, so the number is already right if the hook destroys the
      // button that made this call.
      ++calls;
      if (then)
        then();
    }
    int calls = 0;
    std::function<void()> then;
  };

  class ButtonTest : public OrvoTest::GLTest
  {
  protected:
    void SetUp() override
    {
      OrvoTest::GLTest::SetUp();
      // The parameters are shared by the whole process, so they are emptied before and after each
      // test. A line width of "0" left behind by one case would otherwise make the next button
      // refuse to be built.
      Dune::Parameter::clear();
    }
    void TearDown() override { Dune::Parameter::clear(); }

    //! a label list filling its unit square in blue
    static GLuint blueLabel()
    {
      // Each call makes a new list, and the button built from it deletes it in its destructor. One
      // list must therefore not be shared by two buttons.
      const GLuint list = glGenLists(1);
      // GL_COMPILE records without executing, so nothing is drawn and the current colour stays as
      // it is until the list is called.
      glNewList(list, GL_COMPILE);
      glColor3f(0.0f, 0.0f, 1.0f);
      Dune::Orvo::unitSquare();
      glEndList();
      return list;
    }
  };

  struct SequenceCase
  {
    const char* name;
    const char* calls; // d = press, m = move, u = release
    int actions;
    bool pressedAfter;
  };

  // In "ddu" the second press leaves the button pressed and the single release runs the action
  // once. In "duu" the first release has already cleared the state, so the second finds nothing to
  // run.
  const SequenceCase sequenceCases[] = {
      {"ReleaseWithoutPress", "u", 0, false},
      {"PressOnly", "d", 0, true},
      {"PressRelease", "du", 1, false},
      {"TwoPressesOneRelease", "ddu", 1, false},
      {"SecondReleaseDoesNothing", "duu", 1, false},
      {"MovesDoNotMatter", "dmmu", 1, false},
      {"TwoClicks", "dudu", 2, false},
  };

  class ButtonSequence : public ButtonTest, public testing::WithParamInterface<SequenceCase>
  {
  };

  // Feeds one event per letter, with the time rising by one from 0: "dudu" gives presses at 0 and
  // 2 and releases at 1 and 3. Any letter other than d or u counts as a move.
  void replay(ButtonWidget& button, const char* calls)
  {
    unsigned long long time = 0;
    for (const char* c = calls; *c; ++c, ++time)
    {
      // Positions are far outside the square: the button does not test them.
      const Position p{5.0, -3.0};
      if (*c == 'd')
        button.mouseButtonDown(p, time);
      else if (*c == 'u')
        button.mouseButtonUp(p, time);
      else
        button.mouseMove(p, Position{1.0, 1.0}, time);
    }
  }

  TEST_P(ButtonSequence, RunsTheActionOnReleasesAfterAPress)
  {
    const SequenceCase& c = GetParam();
    Counter action;
    ButtonWidget button(blueLabel(), &action);
    replay(button, c.calls);
    EXPECT_EQ(action.calls, c.actions);
    EXPECT_EQ(button.isPressed(), c.pressedAfter);

    ButtonWidget silent(blueLabel(), nullptr); // a null action: only the state changes
    replay(silent, c.calls);
    EXPECT_EQ(silent.isPressed(), c.pressedAfter);
  }

  // The case name becomes part of the test name, so it must be unique in the table and free of
  // spaces and punctuation.
  INSTANTIATE_TEST_SUITE_P(Sequences, ButtonSequence, testing::ValuesIn(sequenceCases),
                           [](const testing::TestParamInfo<SequenceCase>& info) { return info.param.name; });

  TEST_F(ButtonTest, ActionMayDeleteTheButton)
  {
    Counter action;
    ButtonWidget* button = new ButtonWidget(blueLabel(), &action);
    // The hook captures the local pointer by reference and nulls it, which lets the last check
    // prove that the deletion happened. Control then returns into mouseButtonUp of a destroyed
    // object, so the button must not touch its members once the action has run.
    action.then = [&]
    {
      EXPECT_FALSE(button->isPressed()); // cleared before the action runs
      delete button;
      button = nullptr;
    };
    button->mouseButtonDown(Position{0.5, 0.5}, 1);
    button->mouseButtonUp(Position{0.5, 0.5}, 2);
    EXPECT_EQ(action.calls, 1);
    EXPECT_EQ(button, nullptr);
  }

  struct GrabCase
  {
    const char* name;
    double pressX, releaseX; // the button fills the left pane of two, the right pane is empty
    int actions;
  };

  // A press at 0.25 lets the row grab the button, so a release at 0.9 or even 1.5 is still passed
  // to it. A press at 0.9 grabs nothing: the release at 0.25 does reach the button, but finds it
  // unpressed.
  const GrabCase grabCases[] = {
      {"PressAndReleaseOnTheButton", 0.25, 0.4, 1},
      {"ReleaseOverTheEmptyPane", 0.25, 0.9, 1},
      {"ReleaseOutsideTheRow", 0.25, 1.5, 1},
      {"PressOverTheEmptyPane", 0.9, 0.25, 0},
  };

  class ButtonInGrabbingContainer : public ButtonTest, public testing::WithParamInterface<GrabCase>
  {
  };

  TEST_P(ButtonInGrabbingContainer, ActionFollowsThePressNotTheRelease)
  {
    const GrabCase& c = GetParam();
    Counter action;
    // Declared before the row, which keeps a pointer to it, so the row is destroyed first.
    ButtonWidget button(blueLabel(), &action);
    Dune::Orvo::PaneRowWidget<Dune::Orvo::horizontal> row(std::vector<int>{1, 1}, {false, false}, 0.0);
    row.setChild(0, &button);
    row.mouseButtonDown(Position{c.pressX, 0.5}, 1);
    row.mouseMove(Position{c.releaseX, 0.5}, Position{c.releaseX - c.pressX, 0.0}, 2);
    row.mouseButtonUp(Position{c.releaseX, 0.5}, 3);
    EXPECT_EQ(action.calls, c.actions);
    EXPECT_FALSE(button.isPressed());
  }

  INSTANTIATE_TEST_SUITE_P(Grab, ButtonInGrabbingContainer, testing::ValuesIn(grabCases),
                           [](const testing::TestParamInfo<GrabCase>& info) { return info.param.name; });

  TEST_F(ButtonTest, DestructorDeletesTheLabelOnly)
  {
    Counter action;
    const GLuint label = blueLabel();
    {
      // The scope ends the button's life before the checks. The action is a local object that the
      // button must leave alone, neither running nor deleting it.
      ButtonWidget button(label, &action);
    }
    EXPECT_FALSE(glIsList(label));
    EXPECT_EQ(action.calls, 0);
  }

  TEST_F(ButtonTest, DrawsFillLabelAndOutline)
  {
    // Set before the button is built, because the constructor reads and checks the parameters.
    Dune::Parameter::append("userinterface.button.background", "0 1 0");
    Dune::Parameter::append("userinterface.button.linecolor", "1 0 0");
    Dune::Parameter::append("userinterface.button.linewidth", "4");
    ButtonWidget button(blueLabel(), nullptr);
    // Line mode would leave the fill and the label hollow, so draw has to set fill mode itself.
    // This first drawing serves that check alone and is cleared before the one whose pixels are
    // read.
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE); // left at fill whatever it was
    button.draw();
    // OpenGL returns two values for this query, front and back, so a single GLint would be
    // overrun.
    GLint modes[2];
    glGetIntegerv(GL_POLYGON_MODE, modes);
    EXPECT_EQ(modes[0], GL_FILL);
    glClear(GL_COLOR_BUFFER_BIT);
    button.draw();

    const OrvoTest::Image image = readPixels();
    OrvoTest::savePng(image, "button-draw");
    const int n = width();
    const OrvoTest::PixelBox label = findColour(image, Rgb{0, 0, 255}, 0);
    EXPECT_NEAR(label.left, 0.1 * n, 1.0);
    EXPECT_NEAR(label.right, 0.9 * n, 1.0);
    EXPECT_NEAR(label.top, 0.1 * n, 1.0);
    EXPECT_NEAR(label.bottom, 0.9 * n, 1.0);
    // As many blue pixels as the bounding box holds means a solid rectangle without gaps. The cast
    // makes the product a long, as the count is compared with it.
    EXPECT_EQ(label.count, long(label.width()) * label.height());

    // A 4 pixel line centred on the border: 2 pixels of it inside the square.
    for (const auto& p : {std::make_pair(0, n / 2), std::make_pair(n - 1, n / 2), std::make_pair(n / 2, 0),
                          std::make_pair(n / 2, n - 1)})
    {
      const Rgb c = image.at(p.first, p.second);
      EXPECT_EQ(c.r, 255) << p.first << "," << p.second;
      EXPECT_EQ(c.g, 0);
    }
    EXPECT_EQ(image.at(5, n / 2).g, 255); // fill between outline and label

    // The width is still set after drawing: draw does not put the former one back.
    float lineWidth = 0.0f;
    glGetFloatv(GL_LINE_WIDTH, &lineWidth);
    EXPECT_EQ(lineWidth, 4.0f);
    GLint depth = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth);
    // A depth of 1 is the initial one, so every matrix that draw pushed has been popped.
    EXPECT_EQ(depth, 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
  }

  TEST_F(ButtonTest, DefaultsAreWhiteFillAndBlackOutline)
  {
    ButtonWidget button(blueLabel(), nullptr);
    button.draw();
    const OrvoTest::Image image = readPixels();
    EXPECT_EQ(image.at(5, width() / 2).r, 255);
    EXPECT_EQ(image.at(5, width() / 2).b, 255);
    EXPECT_EQ(image.at(0, width() / 2).r, 0);
    // This lookup names no default and SetUp emptied the parameters, so the 3 must have been
    // entered while the button was built or drawn.
    EXPECT_EQ(Dune::Parameter::getValue<float>("userinterface.button.linewidth"), 3.0f);
  }

  struct BadParameterCase
  {
    const char* name;
    const char* key;
    const char* value;
    bool invalidState; // else a parameter that does not read as its type
  };

  // "0" and "-2" read as numbers but are refused as widths. "thick" is no number, and "1 1" has
  // two components where a colour needs three, so these fail while being read.
  const BadParameterCase badParameterCases[] = {
      {"ZeroLineWidth", "userinterface.button.linewidth", "0", true},
      {"NegativeLineWidth", "userinterface.button.linewidth", "-2", true},
      {"WordForLineWidth", "userinterface.button.linewidth", "thick", false},
      {"TwoNumberColour", "userinterface.button.background", "1 1", false},
  };

  class ButtonBadParameter : public ButtonTest, public testing::WithParamInterface<BadParameterCase>
  {
  };

  TEST_P(ButtonBadParameter, IsRefusedAtConstruction)
  {
    const BadParameterCase& c = GetParam();
    Dune::Parameter::append(c.key, c.value);
    // Kept in a local because the constructor throws. No destructor runs for an object that was
    // never completed, so the list stays with the test, which deletes it at the end.
    const GLuint label = blueLabel();
    if (c.invalidState)
      EXPECT_THROW(ButtonWidget(label, nullptr), Dune::InvalidStateException);
    else
      EXPECT_THROW(ButtonWidget(label, nullptr), Dune::ParameterInvalid);
    EXPECT_TRUE(glIsList(label)); // not taken over by a failed construction
    glDeleteLists(label, 1);
  }

  INSTANTIATE_TEST_SUITE_P(Parameters, ButtonBadParameter, testing::ValuesIn(badParameterCases),
                           [](const testing::TestParamInfo<BadParameterCase>& info) { return info.param.name; });

} // namespace
