#ifndef ORVO_TESTS_TEXT_TEXTCHECK_HH
#define ORVO_TESTS_TEXT_TEXTCHECK_HH

//! \file
//! \brief Helpers of the text engine's tests: font parameters, the installation directories,
//!        exception texts and font measures taken from SDL_ttf at test time.

#include <unistd.h>

#include <memory>
#include <string>

#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/parameter.hh>

#include <dune/orvo/filemanager.hh>

#include "support/exceptiontext.hh"
#include "support/installation.hh"
#include "support/process.hh"

namespace OrvoTest
{

  const char* const fontDirectory = "/usr/share/fonts/truetype/dejavu";
  const char* const fontName = "DejaVuSans";

  //! a fresh parameter table holding the font keys (a negative style leaves its key out)
  inline void setFontParameters(const std::string& path, int size = 16, int style = -1)
  {
    Dune::Parameter::clear();
    Dune::Parameter::append("userinterface.typecase.path", path);
    Dune::Parameter::append("userinterface.typecase.defaultfont", std::string(fontName));
    Dune::Parameter::append("userinterface.typecase.defaultsize", std::to_string(size));
    if (style >= 0)
      Dune::Parameter::append("userinterface.typecase.defaultstyle", std::to_string(style));
  }

  //! An SDL_ttf handle of its own on a font file, for measuring independently of the code under test.
  class Measure
  {
  public:
    Measure(const std::string& file, int size)
    {
      if (!TTF_WasInit())
        TTF_Init();
      font_ = TTF_OpenFont(file.c_str(), size);
      if (!font_)
        throw std::runtime_error("cannot open " + file);
    }
    ~Measure() { TTF_CloseFont(font_); }
    Measure(const Measure&) = delete;
    Measure& operator=(const Measure&) = delete;

    int width(const std::string& text, int style = 0) const
    {
      TTF_SetFontStyle(font_, style);
      int w = 0;
      TTF_SizeUTF8(font_, text.c_str(), &w, nullptr);
      return w;
    }
    int ascent() const { return TTF_FontAscent(font_); }
    int descent() const { return TTF_FontDescent(font_); }

  private:
    TTF_Font* font_;
  };

  inline std::string defaultFontFile()
  {
    return std::string(fontDirectory) + "/" + fontName + ".ttf";
  }

  //! the text of the Dune::Exception that action throws, or "" if it throws none
  template <class Action>
  std::string thrownText(Action&& action)
  {
    try
    {
      action();
    }
    catch (const Dune::Exception& e)
    {
      return e.what();
    }
    return "";
  }

  /** \brief The installation directories of this test process: a temporary tree with a path
   *         parameter file, whose text/ and images/ directories the tests fill.
   *
   *  The FileManager is built once per process, from inside the tree; the working directory is
   *  restored afterwards.
   */
  struct Installation
  {
    std::unique_ptr<TempDir> root;
    std::string text;   //!< text directory, ending with "/"
    std::string images; //!< images directory, ending with "/"

    static Installation& instance()
    {
      static Installation installation;
      return installation;
    }

  private:
    Installation() : root(new TempDir("orvo-text"))
    {
      text = root->path() + "/text/";
      images = root->path() + "/images/";
      makeDirectories(text);
      makeDirectories(images);
      writeInstallation(root->path(), root->path() + "/", {{"text", text}, {"images", images}});

      char cwd[4096];
      if (!getcwd(cwd, sizeof(cwd)) || chdir(root->path().c_str()) != 0)
        throw std::runtime_error("cannot enter " + root->path());
      Dune::Orvo::FileManager::instance();
      if (chdir(cwd) != 0)
        throw std::runtime_error(std::string("cannot return to ") + cwd);
    }
  };

} // namespace OrvoTest

#endif
