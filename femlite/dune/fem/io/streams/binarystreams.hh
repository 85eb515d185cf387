#ifndef DUNE_FEM_IO_STREAMS_BINARYSTREAMS_HH
#define DUNE_FEM_IO_STREAMS_BINARYSTREAMS_HH

//! \file
//! \brief Little-endian binary file streams without header, padding or type tags.
//!
//! | type                                       | bytes                          |
//! |--------------------------------------------|--------------------------------|
//! | int, unsigned int, float                   | 4                              |
//! | unsigned long, uint64_t, size_t, double    | 8                              |
//! | char, bool                                 | 1                              |
//! | std::string                                | unsigned int length, the bytes |
//! | std::vector<T>                             | 8-byte count, the elements     |
//!
//! The output stream collects values in a buffer and hands it to the file in large chunks; the bytes
//! are the same as value-by-value writing. flush() (or close()) reports a failed write.
//! The input stream treats the end of the file as a valid state, as a plain stream test does: bytes
//! past the end read as 0xFF and eof() becomes true. Callers that need complete data test eof().

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <dune/common/exceptions.hh>
#include <dune/fem/io/streams/streams.hh>

namespace Dune
{

  namespace Fem
  {

    namespace BinaryStreamImpl
    {

      inline constexpr bool littleEndianHost()
      {
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return false;
#else
        return true;
#endif
      }

      //! copies the n-byte value to dest in little-endian order
      template <class Value>
      inline void encode(const Value& value, char* dest)
      {
        std::memcpy(dest, &value, sizeof(Value));
        if (!littleEndianHost())
          for (std::size_t i = 0; i < sizeof(Value) / 2; ++i)
            std::swap(dest[i], dest[sizeof(Value) - 1 - i]);
      }

      template <class Value>
      inline Value decode(const char* src)
      {
        char bytes[sizeof(Value)];
        std::memcpy(bytes, src, sizeof(Value));
        if (!littleEndianHost())
          for (std::size_t i = 0; i < sizeof(Value) / 2; ++i)
            std::swap(bytes[i], bytes[sizeof(Value) - 1 - i]);
        Value value;
        std::memcpy(&value, bytes, sizeof(Value));
        return value;
      }

    } // namespace BinaryStreamImpl

    class BinaryFileOutStream
    {
    public:
      //! \throws Dune::IOError "Unable to open file: " + filename
      explicit BinaryFileOutStream(const std::string& filename)
          : file_(filename, std::ios::out | std::ios::binary | std::ios::trunc)
      {
        if (!file_.good())
          DUNE_THROW(IOError, "Unable to open file: " << filename);
        buffer_.reserve(bufferSize);
      }

      BinaryFileOutStream(const BinaryFileOutStream&) = delete;
      BinaryFileOutStream& operator=(const BinaryFileOutStream&) = delete;

      //! writes what is buffered; errors are not reported here (call flush() or close() first)
      ~BinaryFileOutStream()
      {
        if (file_.is_open() && !buffer_.empty())
          file_.write(buffer_.data(), std::streamsize(buffer_.size()));
      }

      void writeChar(char value) { put(value); }
      void writeBool(bool value) { put(char(value ? 1 : 0)); }
      void writeInt(int value) { put(std::int32_t(value)); }
      void writeUnsignedInt(unsigned int value) { put(std::uint32_t(value)); }
      void writeUnsignedInt64(std::uint64_t value) { put(value); }
      void writeFloat(float value) { put(value); }
      void writeDouble(double value) { put(value); }
      void writeString(const std::string& s)
      {
        writeUnsignedInt((unsigned int)s.size());
        append(s.data(), s.size());
      }
      //! n doubles back to back
      void writeDoubles(const double* values, std::size_t n)
      {
        if (BinaryStreamImpl::littleEndianHost())
          append(reinterpret_cast<const char*>(values), n * sizeof(double));
        else
          for (std::size_t i = 0; i < n; ++i)
            put(values[i]);
      }

      //! hands the buffer to the file and flushes it
      //! \throws StreamError "Unable to write to stream." when the file reports a failure
      void flush()
      {
        drain();
        file_.flush();
        if (!file_.good())
          writeError();
      }

      //! flush() and close the file
      void close()
      {
        flush();
        file_.close();
        if (file_.fail())
          writeError();
      }

      BinaryFileOutStream& operator<<(char v)
      {
        writeChar(v);
        return *this;
      }
      BinaryFileOutStream& operator<<(bool v)
      {
        writeBool(v);
        return *this;
      }
      BinaryFileOutStream& operator<<(int v)
      {
        writeInt(v);
        return *this;
      }
      BinaryFileOutStream& operator<<(unsigned int v)
      {
        writeUnsignedInt(v);
        return *this;
      }
      BinaryFileOutStream& operator<<(unsigned long v)
      {
        writeUnsignedInt64(v);
        return *this;
      }
      BinaryFileOutStream& operator<<(unsigned long long v)
      {
        writeUnsignedInt64(v);
        return *this;
      }
      BinaryFileOutStream& operator<<(float v)
      {
        writeFloat(v);
        return *this;
      }
      BinaryFileOutStream& operator<<(double v)
      {
        writeDouble(v);
        return *this;
      }
      BinaryFileOutStream& operator<<(const std::string& v)
      {
        writeString(v);
        return *this;
      }
      template <class Element>
      BinaryFileOutStream& operator<<(const std::vector<Element>& v)
      {
        writeUnsignedInt64(v.size());
        for (const Element& x : v)
          *this << x;
        return *this;
      }

    protected:
      [[noreturn]] static void writeError() { DUNE_THROW(StreamError, "Unable to write to stream."); }

    private:
      static const std::size_t bufferSize = 1 << 16;

      template <class Value>
      void put(const Value& value)
      {
        char bytes[sizeof(Value)];
        BinaryStreamImpl::encode(value, bytes);
        append(bytes, sizeof(Value));
      }

      void append(const char* data, std::size_t n)
      {
        if (buffer_.size() + n > bufferSize)
          drain();
        if (n >= bufferSize)
        {
          file_.write(data, std::streamsize(n));
          if (!file_.good())
            writeError();
        }
        else
          buffer_.insert(buffer_.end(), data, data + n);
      }

      void drain()
      {
        if (!buffer_.empty())
        {
          file_.write(buffer_.data(), std::streamsize(buffer_.size()));
          buffer_.clear();
        }
        if (!file_.good())
          writeError();
      }

      std::ofstream file_;
      std::vector<char> buffer_;
    };

    class BinaryFileInStream
    {
    public:
      //! \throws Dune::IOError "Unable to open file: " + filename
      explicit BinaryFileInStream(const std::string& filename) : file_(filename, std::ios::in | std::ios::binary)
      {
        if (!file_.good())
          DUNE_THROW(IOError, "Unable to open file: " << filename);
        file_.seekg(0, std::ios::end);
        const std::streamoff end = file_.tellg();
        file_.seekg(0, std::ios::beg);
        size_ = end > 0 ? std::uint64_t(end) : 0;
        if (!file_.good())
          readError();
      }

      char readChar() { return get<char>(); }
      bool readBool() { return get<char>() != 0; }
      int readInt() { return int(get<std::int32_t>()); }
      unsigned int readUnsignedInt() { return get<std::uint32_t>(); }
      std::uint64_t readUnsignedInt64() { return get<std::uint64_t>(); }
      float readFloat() { return get<float>(); }
      double readDouble() { return get<double>(); }
      std::string readString()
      {
        const unsigned int n = readUnsignedInt();
        // a length the rest of the file cannot hold (a truncated file reads it as 0xFFFFFFFF) is not allocated
        if (eof_ || n > remaining())
          readError();
        std::string s(n, '\0');
        fetch(&s[0], n);
        return s;
      }
      //! n doubles back to back
      void readDoubles(double* values, std::size_t n)
      {
        fetch(reinterpret_cast<char*>(values), n * sizeof(double));
        if (!BinaryStreamImpl::littleEndianHost())
          for (std::size_t i = 0; i < n; ++i)
            values[i] = BinaryStreamImpl::decode<double>(reinterpret_cast<const char*>(values + i));
      }

      //! a read went past the end of the file
      bool eof() const { return eof_; }
      //! bytes not yet read
      std::uint64_t remaining() const { return position_ < size_ ? size_ - position_ : 0; }

      BinaryFileInStream& operator>>(char& v)
      {
        v = readChar();
        return *this;
      }
      BinaryFileInStream& operator>>(bool& v)
      {
        v = readBool();
        return *this;
      }
      BinaryFileInStream& operator>>(int& v)
      {
        v = readInt();
        return *this;
      }
      BinaryFileInStream& operator>>(unsigned int& v)
      {
        v = readUnsignedInt();
        return *this;
      }
      BinaryFileInStream& operator>>(unsigned long& v)
      {
        v = readUnsignedInt64();
        return *this;
      }
      BinaryFileInStream& operator>>(unsigned long long& v)
      {
        v = readUnsignedInt64();
        return *this;
      }
      BinaryFileInStream& operator>>(float& v)
      {
        v = readFloat();
        return *this;
      }
      BinaryFileInStream& operator>>(double& v)
      {
        v = readDouble();
        return *this;
      }
      BinaryFileInStream& operator>>(std::string& v)
      {
        v = readString();
        return *this;
      }
      //! \throws StreamError when the stored count cannot fit in the rest of the file
      template <class Element>
      BinaryFileInStream& operator>>(std::vector<Element>& v)
      {
        const std::uint64_t n = readUnsignedInt64();
        if (eof_ || n > remaining())
          readError();
        v.resize(n);
        for (Element& x : v)
          *this >> x;
        return *this;
      }

    protected:
      [[noreturn]] static void readError() { DUNE_THROW(StreamError, "Unable to read from stream."); }

    private:
      template <class Value>
      Value get()
      {
        char bytes[sizeof(Value)];
        fetch(bytes, sizeof(Value));
        return BinaryStreamImpl::decode<Value>(bytes);
      }

      void fetch(char* dest, std::size_t n)
      {
        std::size_t got = 0;
        if (!eof_)
        {
          file_.read(dest, std::streamsize(n));
          got = std::size_t(file_.gcount());
          position_ += got;
        }
        if (got < n)
        {
          // past the end: the missing bytes read as 0xFF, and the end of the file is not an error
          std::memset(dest + got, 0xFF, n - got);
          if (file_.bad() || !file_.eof())
            readError();
          eof_ = true;
        }
      }

      std::ifstream file_;
      std::uint64_t size_ = 0, position_ = 0;
      bool eof_ = false;
    };

  } // namespace Fem

} // namespace Dune

#endif // DUNE_FEM_IO_STREAMS_BINARYSTREAMS_HH
