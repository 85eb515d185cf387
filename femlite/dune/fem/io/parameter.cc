/*
 * Fills and queries one process-wide map from keys to text in which the first value of a key wins,
 * so the order of reading decides. Arguments, file lines and DGF block lines pass through
 * processLine(), which enters assignments with insert() and sets include names aside;
 * processFiles() reads those once the text that named them is done. The chain in the table tells
 * startRead() whether a read is a top-level one or an include, so a ChainGuard has to stay alive
 * while includes are read. Lookups set the flags by which write() later selects entries and
 * comments out unused ones.
 */
#include <dune/fem/io/parameter.hh>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <utility>

#include <sys/stat.h>

#include <dune/grid/io/file/dgfparser/blocks/basic.hh>
#include <dune/grid/io/file/dgfparser/parser.hh>

#include <dune/fem/io/io.hh>
#include <dune/fem/io/linereader.hh>
#include <dune/fem/misc/mpimanager.hh>

namespace Dune
{

  struct Parameter::Table
  {
    std::map<std::string, Entry> entries;
    // No process has rank -1, so tracing is off until noticeSpecialKey() stores another value.
    int verboseRank = -1;
    //! files being read (device, inode), outermost first: guards against include cycles
    std::vector<std::pair<dev_t, ino_t>> chain;
    //! the work of the current top-level read: the files it included and the characters of all its files
    struct Budget
    {
      const std::string* top = nullptr; // the name given to the top-level read, alive while it runs
      std::size_t files = 0;
      std::size_t characters = 0;
      // Set together with the warning in startRead(), so later includes of the same top-level read
      // are dropped without repeating it.
      bool spent = false;
    } budget;
  };

  namespace
  {

    // These names stand where a file name would: they prefix the traces and become the "# from
    // ..." headings in write().
    const char* const commandLineSource = "programm arguments";
    const char* const programCodeSource = "program code";
    const char* const defaultSource = "default";

    //! the FemParameter block of a DGF file, line by line
    class FemParameterBlock : public dgf::BasicBlock
    {
    public:
      explicit FemParameterBlock(std::istream& in) : dgf::BasicBlock(in, "FemParameter") {}

      // Takes the whole content of the base class's line stream with str(), which does not depend
      // on how far that stream has been read. When it gives false, text is left as it was.
      bool next(std::string& text)
      {
        if (!getnextline())
          return false;
        text = line.str();
        return true;
      }
    };

    //! keeps a file on the include chain while it and its includes are read
    class ChainGuard
    {
    public:
      ChainGuard(std::vector<std::pair<dev_t, ino_t>>& chain, std::pair<dev_t, ino_t> id) : chain_(chain)
      {
        // Entries are pushed and popped in nesting order, so the last element belongs to the
        // innermost file being read.
        chain_.push_back(id);
      }
      // Runs on early returns and exceptions too. An entry left behind would make the next
      // top-level read look like an include, and it would go on using the old budget.
      ~ChainGuard() { chain_.pop_back(); }
      // A copy would pop the chain a second time.
      ChainGuard(const ChainGuard&) = delete;
      ChainGuard& operator=(const ChainGuard&) = delete;

    private:
      std::vector<std::pair<dev_t, ino_t>>& chain_;
    };

    //! the text of line without a comment ('%' or '#', not protected by a preceding '$') and without blanks,
    //! tabs and line feeds around it
    std::string_view stripComment(std::string_view text)
    {
      for (std::size_t i = 0; i < text.size();)
      {
        const char c = text[i];
        // A '$' shields the character after it but stays in the text itself: "a$#b # c" jumps from
        // index 1 to 3, stops at the '#' at index 5 and gives "a$#b". A '$' at the very end moves
        // i past the size, which the loop condition catches.
        if (c == '$')
          i += 2;
        else if ((c == '%') || (c == '#'))
        {
          text = text.substr(0, i);
          break;
        }
        else
          ++i;
      }
      const std::size_t begin = text.find_first_not_of(" \t\n");
      if (begin == std::string_view::npos)
        return std::string_view();
      const std::size_t end = text.find_last_not_of(" \t\n");
      return text.substr(begin, end - begin + 1);
    }

    //! the (device, inode) of filename; false when it names nothing or a directory (which opens as a stream
    //! but is no file)
    bool identify(const std::string& filename, std::pair<dev_t, ino_t>& id)
    {
      struct stat info;
      if ((::stat(filename.c_str(), &info) != 0) || S_ISDIR(info.st_mode))
        return false;
      // Device and inode identify the file itself, so another spelling of the path or a link to it
      // compares equal on the include chain.
      id = std::make_pair(info.st_dev, info.st_ino);
      return true;
    }

    //! opens filename when it was identified; warns "Unable to read <kind> '<filename>'" and gives false
    //! when it cannot be read
    bool openSource(const std::string& filename, bool identified, const char* kind, std::filebuf& file)
    {
      if (identified)
        file.open(filename, std::ios::in);
      // Covers both a name that was not identified, for which open() was not tried, and an open()
      // that failed.
      if (!file.is_open())
      {
        std::cerr << "Warning: Unable to read " << kind << " '" << filename << "'" << std::endl;
        return false;
      }
      return true;
    }

    // A parameter file is a few kilobytes; these bounds only stop a device or pipe named as one
    // (paramfile: /dev/zero) from growing a line or the table without end.
    constexpr std::size_t maxLineLength = std::size_t(1) << 20;  // characters
    constexpr std::size_t maxFileLength = std::size_t(64) << 20; // characters
    // One top-level read with its includes: a configuration includes a handful of files, and these bounds
    // only stop includes that fan out (each file including the next one twice) from taking minutes.
    constexpr std::size_t maxIncludedFiles = 1000;
    // Equal to four files of the greatest length. startRead() compares before a file is read, so
    // the last file admitted may carry the total past this bound.
    constexpr std::size_t maxReadLength = std::size_t(256) << 20; // characters

  } // namespace

  Parameter::Table& Parameter::table()
  {
    // Built on first use, so parameters can also be entered while other static objects are being
    // initialised.
    static Table theTable;
    return theTable;
  }

  bool Parameter::verbose()
  {
    return table().verboseRank == MPIManager::rank();
  }

  bool Parameter::exists(const std::string& key)
  {
    return table().entries.count(key) > 0;
  }

  const std::string* Parameter::storedText(const std::string& key)
  {
    // Goes through find() rather than map() so that the entry's used flag stays as it is. The
    // pointer holds until clear() removes the entry.
    const Entry* entry = find(key);
    return (entry ? &entry->value : nullptr);
  }

  void Parameter::clear()
  {
    // Only the entries go; this ends the validity of references and pointers to stored text handed
    // out earlier.
    table().entries.clear();
  }

  Parameter::Entry* Parameter::find(const std::string& key)
  {
    auto it = table().entries.find(key);
    return (it != table().entries.end() ? &it->second : nullptr);
  }

  const std::string& Parameter::map(const std::string& key)
  {
    Entry* entry = find(key);
    if (!entry)
      DUNE_THROW(ParameterNotFound, "Parameter '" << key << "' not found.");
    // Counts as used even if the caller then fails to parse the text, and makes write() print the
    // key without "# ".
    entry->used = true;
    return entry->value;
  }

  Parameter::Entry& Parameter::insertDefault(const std::string& key, const std::string& text,
                                             const std::string& printed)
  {
    if (verbose())
      std::cerr << "Adding default: " << key << " = " << printed << std::endl;
    // References to map elements survive later insertions, so mapDefault() can hand out the value
    // of the returned entry. It calls this only after find() found nothing, so no stored value is
    // overwritten.
    Entry& entry = table().entries[key];
    entry.value = text;
    entry.source = defaultSource;
    entry.used = true;
    entry.hasDefault = true;
    entry.defaultValue = text;
    entry.isDefault = true;
    return entry;
  }

  // Gives true when the key was new. A negative line means that the source has no line numbers,
  // and the trace then omits the "[n]" part.
  bool Parameter::insert(const std::string& key, const std::string& value, const std::string& source, int line)
  {
    const bool trace = verbose();
    auto where = [&]() -> std::ostream&
    {
      std::cerr << source;
      if (line >= 0)
        std::cerr << "[" << line << "]";
      return std::cerr;
    };

    // One search both tests for the key and creates an entry with all flags false. An existing
    // entry is left untouched, which is what makes the first value win.
    auto result = table().entries.try_emplace(key);
    if (!result.second)
    {
      if (trace)
        where() << ": Ignored " << key << " = " << value << ", using " << result.first->second.value << std::endl;
      return false;
    }
    result.first->second.value = value;
    result.first->second.source = source;
    if (trace)
      where() << ": Adding " << key << " = " << value << std::endl;
    return true;
  }

  void Parameter::noticeSpecialKey(const std::string& key)
  {
    if (key == "fem.verboserank")
    {
      // Reads the stored text, not the value on the current line: if the key was set before, the
      // earlier value still decides. The entry exists because processLine() calls insert() first.
      int rank;
      if (ParameterImpl::Parser<int>::parse(find(key)->value, rank))
      {
        if ((rank < -1) || (rank >= MPIManager::size()))
          std::cerr << "Warning: Parameter 'fem.verboserank' is neither a valid rank nor -1." << std::endl;
        // A rank out of range is stored despite the warning; it equals no process's rank, so it
        // turns tracing off just as -1 does.
        table().verboseRank = rank;
      }
    }
    else if (key == "fem.verbose")
    {
      bool verbose;
      if (ParameterImpl::Parser<bool>::parse(find(key)->value, verbose))
      {
        std::cerr << "Warning: Using deprecated parameter 'fem.verbose'; use 'fem.verboserank' instead." << std::endl;
        // Each process that reads a true value here selects itself, whereas 'fem.verboserank'
        // selects a single one.
        table().verboseRank = (verbose ? MPIManager::rank() : -1);
      }
    }
  }

  // One line of a file or DGF block (comments stripped) or one command-line argument (taken as it is).
  // Returns whether it was an assignment.
  bool Parameter::processLine(std::string_view line, bool stripComments, const std::string& source, int lineNumber,
                              std::vector<std::string>& includes)
  {
    const std::string_view text = (stripComments ? stripComment(line) : line);
    const std::size_t keyBegin = text.find_first_not_of(" \t");
    if (keyBegin == std::string_view::npos)
      return false;
    // For "a : b c " the key ends at index 1, the colon is at 2 and the value starts at 4, giving
    // "a" and "b c". The first colon after the key splits the text, so later colons belong to the
    // value: "paramfile:x:y" names the file "x:y".
    const std::size_t keyEnd = text.find_first_of(" \t:", keyBegin);
    if (keyEnd == std::string_view::npos)
      return false;
    const std::size_t colon = text.find(':', keyEnd);
    if (colon == std::string_view::npos)
      return false;

    const std::string key(text.substr(keyBegin, keyEnd - keyBegin));
    std::string value;
    // With nothing but blanks after the colon the value stays empty, and the key is still entered
    // with that empty text.
    const std::size_t valueBegin = text.find_first_not_of(" \t", colon + 1);
    if (valueBegin != std::string_view::npos)
      value = text.substr(valueBegin, text.find_last_not_of(" \t") - valueBegin + 1);

    // The include is only noted, never entered in the table, so paramfile may occur many times
    // without the first-value rule dropping the later ones.
    if (key == "paramfile")
      includes.push_back(value);
    else
    {
      insert(key, value, source, lineNumber);
      noticeSpecialKey(key);
    }
    return true;
  }

  void Parameter::processFiles(const std::vector<std::string>& files)
  {
    for (const std::string& file : files)
      processFile(file);
  }

  void Parameter::append(int& argc, char** argv)
  {
    std::vector<std::string> includes;
    // i is the place in the shrinking argv, position the place in the original one. For "prog a:1
    // -v b:2" the traces show positions 1 and 3, and "prog -v" remains with argc 2.
    for (int i = 1, position = 1; i < argc; ++position)
    {
      if (processLine(argv[i], false, commandLineSource, position, includes))
      {
        // move the later arguments (and the terminating null pointer) down
        for (int j = i; j < argc; ++j)
          argv[j] = argv[j + 1];
        --argc;
      }
      else
        ++i;
    }
    // Read after all arguments, so a value given on the command line wins over one in an included
    // file wherever paramfile stands. With the chain empty, each of these files is a top-level
    // read with its own budget.
    processFiles(includes);
  }

  void Parameter::append(const std::string& key, const std::string& value)
  {
    // The file is read at once, so its values win over those that program code appends afterwards.
    if (key == "paramfile")
      processFile(value);
    else
      insert(key, value, programCodeSource, -1);
  }

  bool Parameter::startRead(const std::string& filename)
  {
    Table::Budget& budget = table().budget;
    // An empty chain means that no file is being read, so the budget starts afresh. This must be
    // called before the file joins the chain.
    if (table().chain.empty())
    {
      budget = Table::Budget();
      budget.top = &filename;
      return true;
    }
    if (budget.spent)
      return false;
    // The count is still the number of earlier includes: with 999 the thousandth is admitted, with
    // 1000 the next one is refused.
    if ((budget.files < maxIncludedFiles) && (budget.characters < maxReadLength))
      return true;
    std::cerr << "Warning: Parameter file '" << *budget.top << "' includes more than " << maxIncludedFiles
              << " files or " << maxReadLength << " characters; '" << filename
              << "' and every later include are skipped." << std::endl;
    budget.spent = true;
    return false;
  }

  void Parameter::processFile(const std::string& filename)
  {
    if (!startRead(filename))
      return;
    if (verbose())
      std::cerr << "Parameter: Processing '" << filename << "'..." << std::endl;

    std::pair<dev_t, ino_t> id;
    const bool identified = identify(filename, id);
    std::vector<std::pair<dev_t, ino_t>>& chain = table().chain;
    // a file on the chain was opened when it joined it and is not opened again
    if (identified && (std::find(chain.begin(), chain.end(), id) != chain.end()))
    {
      // A skipped repeat counts as an include too, so files that keep naming each other still use
      // up the budget.
      ++table().budget.files;
      std::cerr << "Warning: Skipping parameter file '" << filename << "': it is already being read." << std::endl;
      return;
    }
    std::filebuf file;
    if (!openSource(filename, identified, "parameter file", file))
      return;
    // The chain does not hold this file yet, so a top-level file finds it empty and is not counted
    // as an include.
    if (!chain.empty())
      ++table().budget.files;
    // Lives to the end of the function and so covers processFiles() below; that makes startRead()
    // treat those files as includes and lets a cycle be noticed.
    ChainGuard guard(chain, id);

    std::vector<std::string> includes;
    BoundedLineReader reader(file, maxLineLength, maxFileLength);
    std::string line;
    // Each line takes effect as it is read. If the reader stops early, the values before that
    // point stay in the table and the includes named there are still followed.
    for (int lineNumber = 1; reader.next(line); ++lineNumber)
      processLine(line, true, filename, lineNumber, includes);
    // Added before the includes are read, so that their startRead() sees what this file has cost.
    table().budget.characters += reader.consumed();
    if (reader.state() == ReadState::tooLarge)
      std::cerr << "Warning: Parameter file '" << filename << "' holds a line longer than " << maxLineLength
                << " characters or more than " << maxFileLength << " characters; the rest is not read." << std::endl;
    else if (reader.state() == ReadState::readError)
      std::cerr << "Warning: Unable to read parameter file '" << filename << "'" << std::endl;
    // Closed before going down into the includes, so nested files do not each hold a descriptor
    // open.
    file.close();

    // Coming last, the includes cannot override a value of this file, even if paramfile stood on
    // its first line.
    processFiles(includes);
  }

  void Parameter::processDGF(const std::string& filename)
  {
    if (!startRead(filename))
      return;
    if (verbose())
      std::cerr << "Parameter: Processing DGF '" << filename << "'..." << std::endl;

    std::pair<dev_t, ino_t> id;
    const bool identified = identify(filename, id);
    std::filebuf file;
    if (!openSource(filename, identified, "DGF file", file))
      return;
    if (!table().chain.empty())
      ++table().budget.files;

    // the parser seeks back for every block: it reads the file's text, taken within the bounds above
    std::string text;
    // Unlike a parameter file, a DGF file is used whole or not at all: either failure below
    // returns before a line is processed.
    const ReadState state = readBoundedText(file, maxLineLength, maxFileLength, text);
    file.close();
    table().budget.characters += text.size();
    if (state == ReadState::readError)
    {
      std::cerr << "Warning: Unable to read DGF file '" << filename << "'" << std::endl;
      return;
    }
    if (state == ReadState::tooLarge)
    {
      std::cerr << "Warning: DGF file '" << filename << "' holds a line longer than " << maxLineLength
                << " characters or more than " << maxFileLength << " characters; it is not read." << std::endl;
      return;
    }
    std::istringstream dgf(text);
    text.clear();

    if (!DuneGridFormatParser::isDuneGridFormat(dgf))
      return;
    // seekg() does nothing while failbit is set, so the flags the format check may have left are
    // cleared before going back to the start.
    dgf.clear();
    dgf.seekg(0);

    // Puts the DGF file on the chain as well, so a paramfile line in its block that names the same
    // file is skipped.
    ChainGuard guard(table().chain, id);

    FemParameterBlock block(dgf);
    if (!block.isactive())
      return;

    std::vector<std::string> includes;
    std::string line;
    // Numbers the lines that block.next() gives, starting at 1, so traces show a place in the
    // block, not in the DGF file.
    for (int lineNumber = 1; block.next(line); ++lineNumber)
      processLine(line, true, filename, lineNumber, includes);

    processFiles(includes);
  }

  int Parameter::getEnum(const std::string& key, const std::vector<std::string>& names)
  {
    std::string value;
    // Parsing as a string demands exactly one word; an empty value or one with several words goes
    // straight to the error below.
    const bool isWord = ParameterImpl::Parser<std::string>::parse(map(key), value);
    if (isWord)
    {
      // Names come before indices, so a name that looks like a number wins: with the names "1" and
      // "0" the value "0" gives index 1.
      for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == value)
          return int(i);
      int index;
      if (ParameterImpl::Parser<int>::parse(value, index) && (index >= 0) && (index < int(names.size())))
        return index;
    }

    std::cerr << std::endl << "Parameter '" << key << "' invalid." << std::endl;
    std::cerr << "Valid values are: ";
    for (std::size_t i = 0; i < names.size(); ++i)
      std::cerr << (i > 0 ? ", " : "") << names[i];
    std::cerr << std::endl << std::endl;
    DUNE_THROW(ParameterInvalid, "Parameter '" << key << "' invalid.");
  }

  int Parameter::getEnum(const std::string& key, const std::vector<std::string>& names, int defaultIndex)
  {
    // The default is stored as its name, not its number, and is then parsed like any other value.
    // at() is evaluated even when the key has a value, so a defaultIndex outside the names throws
    // std::out_of_range in either case.
    mapDefault(key, names.at(defaultIndex));
    return getEnum(key, names);
  }

  void Parameter::write(std::ostream& out, bool writeAll)
  {
    // source -> (text before ": ", whole line)
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> groups;
    for (const auto& item : table().entries)
    {
      const Entry& entry = item.second;
      // Without writeAll, what remains are the keys that were looked up and whose value was not
      // found equal to the default.
      if (!writeAll && !(entry.used && !entry.isDefault))
        continue;
      // The "# " makes an unused key a comment if the output is read again as a parameter file.
      const std::string head = (entry.used ? "" : "# ") + item.first;
      groups[entry.source].emplace_back(head, head + ": " + entry.value);
    }

    for (auto& group : groups)
    {
      // The map already delivers the keys in order, but the heads now include "# ". As '#' sorts
      // before letters and digits, the unused keys move to the top of their group.
      std::stable_sort(group.second.begin(), group.second.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      out << "# from " << group.first << std::endl;
      for (const auto& line : group.second)
        out << line.second << std::endl;
      out << std::endl;
    }
  }

  void Parameter::write(const std::string& path, const std::string& fileName, const std::string& extension,
                        bool writeAll)
  {
    std::string fullName = path + "/" + fileName;
    // This lookup enters its default when the key is missing, and it runs before the table is
    // written, so the key itself can appear in the log.
    if (getValue<bool>("fem.io.parameterFileTimeStamp", false))
    {
      const std::time_t now = std::time(nullptr);
      char stamp[64];
      if (std::strftime(stamp, sizeof(stamp), "_%d%m%Y_%H%M%S", std::localtime(&now)) > 0)
        fullName += stamp;
    }
    fullName += extension;

    // the log appears complete or not at all, also on a full disk
    std::ostringstream text;
    // The table is formatted in memory first, because replaceFile() takes the complete content at
    // once.
    write(text, writeAll);
    std::string reason;
    if (!replaceFile(fullName, text.str(), reason))
      std::cerr << "Warning: Unable to write parameter file '" << fullName << "'" << std::endl;
  }

  void Parameter::write(const std::string& fileName, const std::string& extension, bool writeAll)
  {
    // Looked up before the rank test, so fem.prefix is entered or marked used on every process
    // that calls this, not on rank 0 alone.
    const std::string path = getValue<std::string>("fem.prefix", std::string("."));
    if (MPIManager::rank() == 0)
      write(path, fileName, extension, writeAll);
  }

} // namespace Dune
