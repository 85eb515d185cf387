#ifndef DUNE_ORVO_TEXT_PARSER_HH
#define DUNE_ORVO_TEXT_PARSER_HH

//! \file
//! \brief The markup parser: words, backslash commands with brace-group arguments, and text macros.

#include <cstddef>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <dune/orvo/text/box.hh>

namespace Dune
{
  namespace Orvo
  {

    /** \brief Turns markup into a flat list of layout boxes.
     *
     *  Runs of word bytes become one TextBox each; blanks, tabs, line feeds and carriage returns
     *  separate words. A backslash starts a command: a run of lower-case letters (a doubled
     *  backslash is "newline"), followed directly by argument groups in braces, in which every brace
     *  counts. Commands are looked up before macros; a macro body's #0 to #9 stand for the call's
     *  arguments. Nested parses (macros, groups, conditions, included files) share the caller's
     *  macro table and are bounded in depth and in total size; past the bounds the parse throws.
     *
     *  Every markup error is a Dune::InvalidStateException; the parse ends with it. Not copyable:
     *  the parser owns its command objects.
     */
    class TextParser
    {
    public:
      typedef std::vector<std::string> Arguments;
      typedef std::map<std::string, std::string> Macros;

      //! abstract markup command
      class CommandInterface
      {
      public:
        virtual ~CommandInterface() {}
        //! run with the argument texts, the current macro table and the list to append to
        virtual void execute(const Arguments& arguments, Macros& macros, BoxList& boxes) = 0;
        //! \throws Dune::InvalidStateException unless there are exactly count arguments
        void checkNumArgs(const Arguments& arguments, std::size_t count) const;
      };

      class DefCommand;
      class UndefCommand;
      class IfDefCommand;
      class IfEqCommand;
      class AdvanceCommand;
      class InputCommand;
      class NewLineCommand;
      //! a box without arguments
      template <class Leaf>
      class LeafCommand;
      typedef LeafCommand<HorizontalFillBox> HorizontalFillCommand;
      class ImageCommand;
      //! a group box over the boxes of its last argument, parsed as markup
      template <class Group>
      class GroupCommand;
      typedef GroupCommand<GlueBox> GlueCommand;
      typedef GroupCommand<MBox> MBoxCommand;
      class AbsoluteCommand;
      typedef GroupCommand<ParBox> ParBoxCommand;
      typedef GroupCommand<ButtonBox> ButtonCommand;
      class ColorCommand;
      class FontCommand;
      typedef LeafCommand<BoldBox> BoldCommand;
      typedef LeafCommand<ItalicBox> ItalicCommand;
      class LeadingCommand;

      //! the most deeply nested parses (macro expansions, groups, includes) one parse may run
      static constexpr int maxDepth = 256;
      //! the most nested parses one parse may run in all
      static constexpr long maxNestedParses = 200000;
      //! the most bytes of macro expansions, argument texts and included files one parse may parse again
      //!
      //! Every box costs at least a byte of some parse, so this also bounds the boxes a text can make
      //! beyond those of its own bytes (some 20 MB at worst): a self-including file or a repeated macro
      //! cannot multiply a small text by the nesting depth.
      static constexpr long maxNestedBytes = 1L << 18;

      TextParser();
      ~TextParser();

      TextParser(const TextParser&) = delete;
      TextParser& operator=(const TextParser&) = delete;

      //! parse in to its end, appending to boxes; macros is read and changed in place
      //!
      //! After an error, the boxes appended so far stay in boxes (their holder owns them).
      void operator()(std::istream& in, Macros& macros, BoxList& boxes) const;
      //! the same into a new list (freed when the parse fails)
      BoxList operator()(std::istream& in, Macros& macros) const;
      //! the same with a macro table of its own, discarded afterwards
      BoxList operator()(std::istream& in) const;

      //! Read one command just after its backslash: its name and argument texts (without outer braces).
      //! \returns the byte that follows the command, already taken from in (0 to 255, or end of input)
      //! \throws Dune::InvalidStateException for an argument group still open at the end of input
      static int parseCommand(std::istream& in, std::string& name, Arguments& arguments);

      //! one whole argument text as a number (instances for int and float); blanks around it allowed
      //! \throws Dune::InvalidStateException when the text is not exactly one number
      template <class Number>
      static Number parseValue(const std::string& text);

    private:
      // Parse text (a macro expansion, an argument or a file) as a nested parse into boxes.
      void parseNested(const std::string& text, Macros& macros, BoxList& boxes) const;

      std::unordered_map<std::string, std::unique_ptr<CommandInterface>> commands;

      // bounds of the parse in progress; zero between parses
      mutable int depth_ = 0;
      mutable long nestedParses_ = 0;
      mutable long nestedBytes_ = 0;
      // the files read by the parse in progress, by the name they were included with
      mutable std::map<std::string, std::string> included_;
    };

    extern template int TextParser::parseValue<int>(const std::string&);
    extern template float TextParser::parseValue<float>(const std::string&);

  } // namespace Orvo
} // namespace Dune

#endif
