#ifndef DUNE_FEM_IO_LINEREADER_HH
#define DUNE_FEM_IO_LINEREADER_HH

//! \file
//! \brief Reading a text source line by line within a bound on the line length and one on the whole,
//!        so that a device or a pipe named as a file cannot grow memory without end, and with a failed
//!        read told apart from the end of the source.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <ios>
#include <streambuf>
#include <string>

namespace Dune
{

  //! where the reading of a source stands
  enum class ReadState
  {
    reading,  //!< more lines may follow
    end,      //!< the source has ended
    tooLarge, //!< a line or the source passed its bound; the rest is not read
    readError //!< the source failed to deliver its characters
  };

  /** \brief Reads '\n'-ended lines from a stream buffer.
   *
   *  A line may hold at most maxLineLength characters, the source at most maxLength characters (line feeds
   *  included). A last line without a line feed counts as a line; the end right after a line feed adds none.
   *  A file buffer reports a failed read (EIO, say) by throwing std::ios_base::failure; that ends the
   *  reading in the state readError instead of leaving the reader.
   *
   *  \code
   *  Dune::BoundedLineReader reader( *file.rdbuf(), 1 << 20, 64 << 20 );
   *  for( std::string line; reader.next( line ); )
   *    use( line );
   *  if( reader.state() != Dune::ReadState::end )
   *    complain();
   *  \endcode
   */
  class BoundedLineReader
  {
  public:
    BoundedLineReader(std::streambuf& source, std::size_t maxLineLength, std::size_t maxLength)
        : source_(source), maxLineLength_(maxLineLength), maxLength_(maxLength)
    {
    }

    //! the next line without its line feed; false once the reading has stopped (see state())
    bool next(std::string& line)
    {
      line.clear();
      if (state_ != ReadState::reading)
        return false;
      try
      {
        for (;;)
        {
          // take what the buffer holds in chunks; only an empty buffer asks the source for more, so a failed
          // read loses nothing taken before it
          if (position_ == filled_)
          {
            if (source_.sgetc() == std::char_traits<char>::eof())
            {
              state_ = ReadState::end;
              return !line.empty();
            }
            const std::streamsize available = std::max<std::streamsize>(source_.in_avail(), 1);
            filled_ = std::size_t(source_.sgetn(chunk_, std::min<std::streamsize>(available, chunkSize)));
            position_ = 0;
          }
          const char* begin = chunk_ + position_;
          const std::size_t length = filled_ - position_;
          const char* newline = static_cast<const char*>(std::memchr(begin, '\n', length));
          const std::size_t text = newline ? std::size_t(newline - begin) : length;
          // characters before the line feed that fit both bounds
          const std::size_t take =
              std::min({text, maxLength_ - std::min(consumed_, maxLength_), maxLineLength_ - line.size()});
          line.append(begin, take);
          consumed_ += take;
          position_ += take;
          if (take < text || (newline && consumed_ == maxLength_))
          {
            // the next character passes a bound
            ++consumed_;
            ++position_;
            state_ = ReadState::tooLarge;
            return false;
          }
          if (newline)
          {
            ++consumed_;
            ++position_;
            return true;
          }
        }
      }
      catch (const std::ios_base::failure&)
      {
        state_ = ReadState::readError;
        return false;
      }
    }

    //! reading while lines may follow, else why it stopped
    ReadState state() const { return state_; }
    //! characters taken from the source so far
    std::size_t consumed() const { return consumed_; }
    //! true when the last line that next() gave ended with a line feed
    bool lineEnded() const { return state_ == ReadState::reading; }

  private:
    static const std::size_t chunkSize = 256;

    std::streambuf& source_;
    std::size_t maxLineLength_, maxLength_;
    std::size_t consumed_ = 0;
    ReadState state_ = ReadState::reading;
    char chunk_[chunkSize];
    std::size_t position_ = 0, filled_ = 0;
  };

  //! the whole source, read within the bounds of BoundedLineReader into text; gives the final state
  //! (end when the whole source is in text)
  inline ReadState readBoundedText(std::streambuf& source, std::size_t maxLineLength, std::size_t maxLength,
                                   std::string& text)
  {
    text.clear();
    BoundedLineReader reader(source, maxLineLength, maxLength);
    for (std::string line; reader.next(line);)
    {
      text += line;
      if (reader.lineEnded())
        text += '\n';
    }
    return reader.state();
  }

} // namespace Dune

#endif // #ifndef DUNE_FEM_IO_LINEREADER_HH
