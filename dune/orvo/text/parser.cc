/*
 * Turns markup text into a list of layout boxes, expanding text macros as it goes. One read loop
 * collects word bytes into text boxes; at a backslash it splits off a name and its brace groups,
 * then runs a command object or expands a macro. Markup inside arguments, macro expansions and
 * included files come back into the same loop as nested parses, which append to the list they are
 * given. All levels share the caller's macro table and the parser's depth, budget counters and
 * file cache; these are reset when an outermost parse starts, so one parser object can run one
 * parse at a time. Box lists hold raw owning pointers, so lists under construction sit in a guard
 * that frees them when an error is thrown.
 */
#include <dune/orvo/text/parser.hh>

#include <algorithm>
#include <climits>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <utility>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/io.hh>
#include <dune/fem/io/parameter.hh>

#include <dune/orvo/filemanager.hh>

namespace Dune
{
  namespace Orvo
  {

    namespace
    {
      // more arguments than the ten placeholders #0 to #9 can name
      constexpr std::size_t maxMacroArguments = 10;

      //! Owns the boxes of a list under construction until they are handed over.
      struct OwnedList
      {
        BoxList boxes;

        OwnedList() = default;
        // Two copies would hold the same pointers and delete each box twice.
        OwnedList(const OwnedList&) = delete;
        OwnedList& operator=(const OwnedList&) = delete;
        ~OwnedList()
        {
          // Entries may be null, since a line break is stored as a null pointer; deleting null
          // does nothing.
          for (BoxInterface* box : boxes)
            delete box;
        }

        BoxList release()
        {
          // The swap leaves boxes empty, so the destructor that runs later finds nothing to free.
          BoxList result;
          result.swap(boxes);
          return result;
        }
      };

      //! append a box made by the caller; it is freed if the list cannot take it
      void append(BoxList& boxes, std::unique_ptr<BoxInterface> box)
      {
        // The smart pointer gives up the box only after push_back has succeeded; releasing first
        // would leak the box if push_back threw.
        boxes.push_back(box.get());
        box.release();
      }

      //! The group box that make builds over the boxes of parsed: they are freed if it cannot be built.
      template <class Make>
      void appendGroup(BoxList& boxes, OwnedList& parsed, const Make& make)
      {
        // While make runs, parsed still holds the pointers, so an exception here frees them. The
        // list must be emptied straight after a successful build, or the boxes would have two
        // owners.
        std::unique_ptr<BoxInterface> group = make(parsed.boxes);
        parsed.boxes.clear(); // the group owns them now
        append(boxes, std::move(group));
      }

      //! How a group command builds its box from its arguments, the last of which is the text. The
      //! arguments before the text are read on construction, so that their errors come before the text's.
      template <class Group>
      struct GroupMaker
      {
        // The number counts the text itself, so a plain group takes just its text.
        static constexpr std::size_t count = 1;
        explicit GroupMaker(const TextParser::Arguments&) {}
        std::unique_ptr<BoxInterface> operator()(const BoxList& children) const
        {
          return std::make_unique<Group>(children);
        }
      };

      template <>
      struct GroupMaker<ParBox>
      {
        // The width comes first, then the text, as in \parbox{0.5}{some words}.
        static constexpr std::size_t count = 2;
        explicit GroupMaker(const TextParser::Arguments& arguments) : width(TextParser::parseValue<float>(arguments[0]))
        {
        }
        std::unique_ptr<BoxInterface> operator()(const BoxList& children) const
        {
          return std::make_unique<ParBox>(width, children);
        }
        float width;
      };

      template <>
      struct GroupMaker<ButtonBox>
      {
        // The event name comes first, then the text. The name is kept as raw argument text and is
        // not parsed as markup.
        static constexpr std::size_t count = 2;
        explicit GroupMaker(const TextParser::Arguments& arguments) : eventName(arguments[0]) {}
        std::unique_ptr<BoxInterface> operator()(const BoxList& children) const
        {
          return std::make_unique<ButtonBox>(children, eventName);
        }
        std::string eventName;
      };

      bool isBlank(int c)
      {
        // Other control characters, such as a form feed, count as word bytes. The end-of-input
        // value matches none of these.
        return c == ' ' || c == '\t' || c == '\n' || c == '\r';
      }

      //! Counts one level of nesting for as long as it lives.
      class DepthLevel
      {
      public:
        explicit DepthLevel(int& depth) : depth_(depth) { ++depth_; }
        // Running in a destructor, the decrement also happens when a parse throws. Otherwise the
        // depth would stay above zero and the next parse would not reset its budget.
        ~DepthLevel() { --depth_; }
        DepthLevel(const DepthLevel&) = delete;
        DepthLevel& operator=(const DepthLevel&) = delete;

      private:
        int& depth_;
      };
    } // namespace

    // the commands

    class TextParser::DefCommand : public CommandInterface
    {
    public:
      void execute(const Arguments& arguments, Macros& macros, BoxList&) override
      {
        checkNumArgs(arguments, 2);
        // The body is stored unparsed, and its placeholders are checked only when the macro is
        // called. Defining a name again replaces the old body. A macro named like a built-in
        // command can be stored and tested, but a backslash call still reaches the command.
        macros[arguments[0]] = arguments[1];
      }
    };

    class TextParser::UndefCommand : public CommandInterface
    {
    public:
      void execute(const Arguments& arguments, Macros& macros, BoxList&) override
      {
        checkNumArgs(arguments, 1);
        // Erasing a name that is not defined is no error.
        macros.erase(arguments[0]);
      }
    };

    class TextParser::IfDefCommand : public CommandInterface
    {
    public:
      explicit IfDefCommand(const TextParser& parser) : parser_(parser) {}

      void execute(const Arguments& arguments, Macros& macros, BoxList& boxes) override
      {
        if (arguments.size() < 2 || arguments.size() > 3)
          DUNE_THROW(Dune::InvalidStateException, "Wrong number of arguments (" << arguments.size() << ").");
        // Only the macro table is consulted, so a built-in command name counts as undefined unless
        // a macro of that name exists. The branch not taken is never parsed, so errors in it go
        // unnoticed.
        if (macros.count(arguments[0]))
          parser_.parseNested(arguments[1], macros, boxes);
        else if (arguments.size() == 3)
          parser_.parseNested(arguments[2], macros, boxes);
      }

    private:
      const TextParser& parser_;
    };

    class TextParser::IfEqCommand : public CommandInterface
    {
    public:
      explicit IfEqCommand(const TextParser& parser) : parser_(parser) {}

      void execute(const Arguments& arguments, Macros& macros, BoxList& boxes) override
      {
        if (arguments.size() < 3 || arguments.size() > 4)
          DUNE_THROW(Dune::InvalidStateException, "Wrong number of arguments (" << arguments.size() << ").");
        const auto a = macros.find(arguments[0]);
        if (a == macros.end())
          DUNE_THROW(Dune::InvalidStateException, "Macro " << arguments[0] << " not defined.");
        const auto b = macros.find(arguments[1]);
        if (b == macros.end())
          DUNE_THROW(Dune::InvalidStateException, "Macro " << arguments[1] << " not defined.");
        // The stored bodies are compared byte by byte, not as numbers: "1" and "1.0" differ. Both
        // iterators are last used here, because the branch parsed next may undefine either macro.
        if (a->second == b->second)
          parser_.parseNested(arguments[2], macros, boxes);
        else if (arguments.size() == 4)
          parser_.parseNested(arguments[3], macros, boxes);
      }

    private:
      const TextParser& parser_;
    };

    class TextParser::AdvanceCommand : public CommandInterface
    {
    public:
      void execute(const Arguments& arguments, Macros& macros, BoxList&) override
      {
        checkNumArgs(arguments, 1);
        const auto macro = macros.find(arguments[0]);
        if (macro == macros.end())
          DUNE_THROW(Dune::InvalidStateException, "Macro " << arguments[0] << " not defined.");
        // The whole body must be one integer; a body such as "3 apples" throws and leaves the
        // macro unchanged.
        const int value = parseValue<int>(macro->second);
        // the successor of the largest int is no int
        if (value == INT_MAX)
          DUNE_THROW(Dune::InvalidStateException, "Invalid Parameter (" << macro->second << ").");
        // The result is written back in plain decimal, so a body of " 07" becomes "8".
        macro->second = std::to_string(value + 1);
      }
    };

    class TextParser::InputCommand : public CommandInterface
    {
    public:
      explicit InputCommand(const TextParser& parser) : parser_(parser) {}

      void execute(const Arguments& arguments, Macros& macros, BoxList& boxes) override
      {
        checkNumArgs(arguments, 1);
        const std::string& file = arguments[0];
        // a file included again in the same parse is not read again
        const auto known = parser_.included_.find(file);
        if (known != parser_.included_.end())
        {
          // The cached text is charged to the budget again on each inclusion, so a file that
          // includes itself ends at one of the bounds. References into a std::map stay valid while
          // nested includes add entries.
          parser_.parseNested(known->second, macros, boxes);
          return;
        }
        // only files inside the text directory are read, also when a symbolic link points elsewhere
        if (detail::staysInside(file))
        {
          const std::string& directory = FileManager::instance().textPath();
          const std::string path = directory + file;
          if (!detail::leavesDirectory(directory, file) && fileExists(path))
          {
            std::ifstream in(path, std::ios::binary);
            if (in)
            {
              // Included text counts against the parse's budget like an expansion: no more than one byte
              // past the whole budget is read, and the nested parse refuses a text longer than what is left.
              const std::size_t room = std::size_t(maxNestedBytes) + 1;
              // Reading in chunks keeps the buffer close to the file's real size. The limit of
              // 262145 bytes is 32 full chunks and one last read of a single byte.
              const std::size_t chunk = 8192;
              std::string text;
              while (in && text.size() < room)
              {
                const std::size_t size = text.size();
                text.resize(size + std::min(chunk, room - size));
                in.read(&text[size], std::streamsize(text.size() - size));
                // Cuts the buffer back to what was read. A file of 10000 bytes fills 8192, grows
                // to 16384, gets 1808 more and shrinks to 10000; that short read also puts the
                // stream in a failed state, which ends the loop.
                text.resize(size + std::size_t(in.gcount()));
              }
              // Closed before the nested parse, so that a chain of nested includes does not keep
              // one file open per level.
              in.close();
              // The text enters the cache before it is parsed, so a file that includes itself
              // finds it there. The key is the name as written, so two spellings of one path are
              // read separately.
              parser_.parseNested(parser_.included_.emplace(file, std::move(text)).first->second, macros, boxes);
              return;
            }
          }
        }
        // Unlike a markup error, a file that cannot be read does not end the parse: the command
        // adds no boxes and parsing goes on.
        std::cout << "Error: Unable to open input '" << file << "'." << std::endl;
      }

    private:
      const TextParser& parser_;
    };

    class TextParser::NewLineCommand : public CommandInterface
    {
    public:
      void execute(const Arguments& arguments, Macros&, BoxList& boxes) override
      {
        checkNumArgs(arguments, 0);
        // The null entry is the line break, so code that walks the list must test each pointer
        // before using it.
        boxes.push_back(nullptr);
      }
    };

    template <class Leaf>
    class TextParser::LeafCommand : public CommandInterface
    {
    public:
      void execute(const Arguments& arguments, Macros&, BoxList& boxes) override
      {
        // Even an empty group counts as an argument, so \hfill{} throws.
        checkNumArgs(arguments, 0);
        append(boxes, std::make_unique<Leaf>());
      }
    };

    class TextParser::ImageCommand : public CommandInterface
    {
    public:
      void execute(const Arguments& arguments, Macros&, BoxList& boxes) override
      {
        checkNumArgs(arguments, 3);
        // Both numbers are read before the box is made, so a bad one leaves the list as it was.
        const float width = parseValue<float>(arguments[0]);
        const float height = parseValue<float>(arguments[1]);
        append(boxes, std::make_unique<ImageBox>(width, height, arguments[2]));
      }
    };

    template <class Group>
    class TextParser::GroupCommand : public CommandInterface
    {
    public:
      explicit GroupCommand(const TextParser& parser) : parser_(parser) {}

      void execute(const Arguments& arguments, Macros& macros, BoxList& boxes) override
      {
        checkNumArgs(arguments, GroupMaker<Group>::count);
        // The count must be checked first, because constructing the maker may read arguments[0].
        const GroupMaker<Group> make(arguments);
        // The children go into a list of their own, so an error in the text frees them and the
        // outer list never receives part of a group.
        OwnedList parsed;
        // The macro table is passed on, not copied: a macro defined inside the group stays defined
        // after it.
        parser_.parseNested(arguments.back(), macros, parsed.boxes);
        appendGroup(boxes, parsed, make);
      }

    private:
      const TextParser& parser_;
    };

    class TextParser::AbsoluteCommand : public CommandInterface
    {
    public:
      explicit AbsoluteCommand(const TextParser& parser) : parser_(parser) {}

      void execute(const Arguments& arguments, Macros& macros, BoxList& boxes) override
      {
        const std::size_t n = arguments.size();
        if (n < 3 || n > 4)
          DUNE_THROW(Dune::InvalidStateException, "Wrong number of arguments (" << n << ").");
        // Counting from the end covers both forms. With three arguments the numbers are at 0 and 1
        // and the text at 2; with four, the position is at 0, the numbers at 1 and 2 and the text
        // at 3.
        const BoxInterface::Point anchor{parseValue<float>(arguments[n - 3]), parseValue<float>(arguments[n - 2])};
        // The position is exactly two bytes, which are handed to the box as separate characters;
        // the length check makes indexing both of them valid.
        if (n == 4 && arguments[0].size() != 2)
          DUNE_THROW(Dune::InvalidStateException, "Invalid relative position: '" << arguments[0] << "'.");
        OwnedList parsed;
        parser_.parseNested(arguments[n - 1], macros, parsed.boxes);
        appendGroup(boxes, parsed,
                    [&](const BoxList& children)
                    {
                      return n == 4 ? std::make_unique<AbsoluteBox>(anchor, children, arguments[0][0], arguments[0][1])
                                    : std::make_unique<AbsoluteBox>(anchor, children);
                    });
      }

    private:
      const TextParser& parser_;
    };

    class TextParser::ColorCommand : public CommandInterface
    {
    public:
      void execute(const Arguments& arguments, Macros&, BoxList& boxes) override
      {
        checkNumArgs(arguments, 1);
        // pieces between commas; nothing after a final comma counts
        std::vector<std::string> pieces;
        // "1,0.5,0" gives three pieces, and so does "1,0.5,0,". An empty argument gives none and
        // ends in the error below.
        std::istringstream text(arguments[0]);
        for (std::string piece; std::getline(text, piece, ',');)
          pieces.push_back(piece);

        // The fourth component stays 1 in both forms, as the markup sets only the first three.
        FieldVector<float, 4> color(1.0f);
        if (pieces.size() == 1)
        {
          // A single piece is taken as a name even if it looks like a number: "red" is looked up
          // as the parameter "color.red". A name without a parameter gives three zeros instead of
          // an error.
          const auto named =
              Parameter::getValue<FieldVector<float, 3>>("color." + pieces[0], FieldVector<float, 3>(0.0f));
          for (int i = 0; i < 3; ++i)
            color[i] = named[i];
        }
        else if (pieces.size() == 3)
        {
          for (int i = 0; i < 3; ++i)
            color[i] = parseValue<float>(pieces[i]);
        }
        else
          DUNE_THROW(Dune::InvalidStateException, "Invalid Number of Arguements");
        append(boxes, std::make_unique<ColorBox>(color));
      }
    };

    class TextParser::FontCommand : public CommandInterface
    {
    public:
      void execute(const Arguments& arguments, Macros&, BoxList& boxes) override
      {
        checkNumArgs(arguments, 2);
        // The size must be a whole number: "12.5" is refused, because ".5" is left over after the
        // integer.
        const int size = parseValue<int>(arguments[1]);
        append(boxes, std::make_unique<FontBox>(std::make_pair(arguments[0], size)));
      }
    };

    class TextParser::LeadingCommand : public CommandInterface
    {
    public:
      void execute(const Arguments& arguments, Macros&, BoxList& boxes) override
      {
        checkNumArgs(arguments, 1);
        append(boxes, std::make_unique<LeadingBox>(parseValue<float>(arguments[0])));
      }
    };

    // CommandInterface

    void TextParser::CommandInterface::checkNumArgs(const Arguments& arguments, std::size_t count) const
    {
      // Commands that index their arguments rely on this running first. Those with an optional
      // argument test the allowed range themselves.
      if (arguments.size() != count)
        DUNE_THROW(Dune::InvalidStateException,
                   "Wrong number of arguments (" << arguments.size() << ", should be " << count << ").");
    }

    // TextParser

    TextParser::TextParser()
    {
      // Names here must be made of lower-case letters, since parseCommand collects no others.
      commands.emplace("def", std::make_unique<DefCommand>());
      commands.emplace("undef", std::make_unique<UndefCommand>());
      // Commands that parse nested text keep a reference to this parser, so the object must stay
      // at its address for as long as they exist.
      commands.emplace("ifdef", std::make_unique<IfDefCommand>(*this));
      commands.emplace("ifeq", std::make_unique<IfEqCommand>(*this));
      commands.emplace("advance", std::make_unique<AdvanceCommand>());
      commands.emplace("input", std::make_unique<InputCommand>(*this));
      commands.emplace("newline", std::make_unique<NewLineCommand>());
      commands.emplace("hfill", std::make_unique<HorizontalFillCommand>());
      commands.emplace("image", std::make_unique<ImageCommand>());
      commands.emplace("glue", std::make_unique<GlueCommand>(*this));
      commands.emplace("mbox", std::make_unique<MBoxCommand>(*this));
      commands.emplace("absolute", std::make_unique<AbsoluteCommand>(*this));
      commands.emplace("parbox", std::make_unique<ParBoxCommand>(*this));
      commands.emplace("button", std::make_unique<ButtonCommand>(*this));
      commands.emplace("color", std::make_unique<ColorCommand>());
      commands.emplace("font", std::make_unique<FontCommand>());
      commands.emplace("bf", std::make_unique<BoldCommand>());
      commands.emplace("it", std::make_unique<ItalicCommand>());
      commands.emplace("leading", std::make_unique<LeadingCommand>());
    }

    TextParser::~TextParser() = default;

    void TextParser::operator()(std::istream& in, Macros& macros, BoxList& boxes) const
    {
      if (depth_ == 0)
      {
        // Only the outermost call starts a new budget; nested calls add to the running one.
        // Resetting at the start also clears what a failed parse left behind.
        nestedParses_ = nestedBytes_ = 0;
        // Files are cached for one parse only, so the next parse sees changes on disk.
        included_.clear();
      }
      // The outermost parse counts as level 1, so with a limit of 256 at most 255 parses can be
      // nested below it.
      const DepthLevel level(depth_);
      // Unbounded recursion would end on the stack; unbounded repetition would never end.
      if (depth_ > maxDepth)
        DUNE_THROW(Dune::InvalidStateException, "Markup nested more than " << maxDepth << " levels deep.");
      const auto beyondBudget = []
      {
        DUNE_THROW(Dune::InvalidStateException,
                   "Markup expands beyond " << maxNestedParses << " nested parses or " << maxNestedBytes << " bytes.");
      };
      // parseNested has already added this text's size, so a text that goes over the budget is
      // refused before its first byte is read. The outermost text is not counted.
      if (nestedParses_ > maxNestedParses || nestedBytes_ > maxNestedBytes)
        beyondBudget();

      // A word never runs across a command or a macro call: with x defined as "b", the text "a\x"
      // gives two boxes, "a" and "b".
      std::string word;
      const auto endWord = [&word, &boxes]()
      {
        if (!word.empty())
        {
          append(boxes, std::make_unique<TextBox>(word));
          word.clear();
        }
      };

      // Each level has its own name and arguments, so the references a running command holds stay
      // valid while nested parses read other commands.
      std::string name;
      Arguments arguments;
      int c = in.get();
      // At the top of the loop c is the next byte not yet handled. Reading past the end puts the
      // stream in a failed state, which ends the loop.
      while (in)
      {
        if (isBlank(c))
        {
          endWord();
          c = in.get();
        }
        else if (c == '\\')
        {
          // The pending word must be appended first, or it would land behind the boxes of the
          // command.
          endWord();
          // Fetching the byte after the command may reach the end of input. The command still
          // runs, because the stream is tested only at the top of the loop.
          c = parseCommand(in, name, arguments);

          const auto command = commands.find(name);
          if (command != commands.end())
          {
            command->second->execute(arguments, macros, boxes);
            continue;
          }

          const auto macro = macros.find(name);
          if (macro == macros.end())
            DUNE_THROW(Dune::InvalidStateException, "Invalid command '" << name << "' encountered.");

          // Surplus arguments only cause a warning, as no placeholder can name them. Too few
          // arguments are an error, but only if the body uses a missing one.
          if (arguments.size() > maxMacroArguments)
            std::cerr << "Warning: Macro " << name << " called with too many arguments." << std::endl;
          const std::string& body = macro->second;
          std::string expansion;
          // Copies the body piece by piece. For the body "a#1b#0" called with {x}{y}, the steps
          // append "a", "y", "b" and "x", giving "aybx".
          for (std::string::size_type pos = 0;;)
          {
            const std::string::size_type hash = body.find('#', pos);
            if (hash == std::string::npos)
            {
              expansion.append(body, pos, std::string::npos);
              break;
            }
            expansion.append(body, pos, hash - pos);
            // A placeholder needs a digit right after the hash sign, and a body has no way to
            // write a literal one. Placeholders of a definition nested in the body are therefore
            // filled by the outer call.
            if (hash + 1 >= body.size() || body[hash + 1] < '0' || body[hash + 1] > '9')
              DUNE_THROW(Dune::InvalidStateException, "Macro " << name << " invalid.");
            const std::size_t index = std::size_t(body[hash + 1] - '0');
            if (index >= arguments.size())
              DUNE_THROW(Dune::InvalidStateException, "Macro " << name << " called with too few arguments.");
            // a body repeating a long argument would otherwise be built in full before the budget is checked
            if (nestedBytes_ + long(expansion.size() + arguments[index].size()) > maxNestedBytes)
              beyondBudget();
            expansion += arguments[index];
            // Continues behind the digit in the body, so hash signs inside an inserted argument
            // are not treated as placeholders.
            pos = hash + 2;
          }
          // the body may redefine or undefine the macro while its expansion runs
          parseNested(expansion, macros, boxes);
        }
        else
        {
          // Braces that do not follow a command are ordinary word bytes. Bytes of multi-byte UTF-8
          // characters are all 128 or above, so they cannot be mistaken for a blank or a
          // backslash.
          word += char(c);
          c = in.get();
        }
      }
      // The last word may have no blank behind it.
      endWord();
    }

    BoxList TextParser::operator()(std::istream& in, Macros& macros) const
    {
      // The guard is needed because a plain list of raw pointers would leak its boxes if the parse
      // threw.
      OwnedList list;
      (*this)(in, macros, list.boxes);
      return list.release();
    }

    BoxList TextParser::operator()(std::istream& in) const
    {
      Macros macros;
      return (*this)(in, macros);
    }

    void TextParser::parseNested(const std::string& text, Macros& macros, BoxList& boxes) const
    {
      ++nestedParses_;
      // Text is charged once for each level that parses it: \mbox{\mbox{ab}} costs 9 bytes for the
      // outer argument and 2 for the inner one.
      nestedBytes_ += long(text.size());
      std::istringstream in(text);
      (*this)(in, macros, boxes);
    }

    int TextParser::parseCommand(std::istream& in, std::string& name, Arguments& arguments)
    {
      name.clear();
      int c = in.get();
      // A doubled backslash also takes argument groups, so a brace right behind it makes the
      // newline command fail its count check.
      if (c == '\\')
      {
        name = "newline";
        c = in.get();
      }
      else
      {
        // The name ends at the first other byte: "\hfill2" gives "hfill" and returns '2', which
        // starts the next word. A backslash before a capital letter gives an empty name.
        while (c >= 'a' && c <= 'z')
        {
          name += char(c);
          c = in.get();
        }
      }

      arguments.clear();
      // A group must follow without a blank: in "\mbox {a}" the command gets no arguments.
      while (c == '{')
      {
        std::string argument;
        // Counts the inner braces still open. In {a{b}c} it goes from 0 to 1 and back to 0, so the
        // last brace ends the argument, which is "a{b}c" with its inner braces kept.
        int depth = 0;
        for (;;)
        {
          c = in.get();
          if (!in)
            DUNE_THROW(Dune::InvalidStateException, "unterminated argument.");
          if (c == '}')
          {
            if (depth == 0)
              break;
            --depth;
          }
          else if (c == '{')
            ++depth;
          argument += char(c);
        }
        arguments.push_back(std::move(argument));
        // The byte behind the closing brace decides: another opening brace starts the next
        // argument, and anything else is returned to the caller.
        c = in.get();
      }
      return c;
    }

    template <class Number>
    Number TextParser::parseValue(const std::string& text)
    {
      std::istringstream in(text);
      Number value;
      char rest;
      // The first read must succeed and the second must find nothing. " 12 " passes because both
      // reads skip blanks, "12px" fails on the 'p', and an empty text or a value out of the type's
      // range fails the first read.
      if (!(in >> value) || (in >> rest))
        DUNE_THROW(Dune::InvalidStateException, "Invalid Parameter (" << text << ").");
      return value;
    }

    // The template's body is visible only in this source file, so another number type needs its
    // own instance here and a matching extern declaration in the header.
    template int TextParser::parseValue<int>(const std::string&);
    template float TextParser::parseValue<float>(const std::string&);

  } // namespace Orvo
} // namespace Dune
