#pragma once
// Byte-level reading and writing of the program's text files. The reader works on bytes held in memory
// or on a file read a chunk at a time, so the reading rules can be tested without any file.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta {

// Reads text the way the data file is read:
//  - the data ends where no bytes remain or at a byte 26 (Ctrl-Z), which is never consumed;
//  - a line ends at CR (an LF directly after it belongs to the line end) or at an LF alone.
class TextReader {
public:
    // Fills `buffer` with up to `capacity` bytes and returns how many; 0 at the end. Throws on failure.
    using Refill = std::function<std::size_t(char* buffer, std::size_t capacity)>;

    explicit TextReader(std::string_view bytes);
    explicit TextReader(Refill refill, std::size_t chunkSize = 64 * 1024);

    // True when no bytes remain or the next byte is 26.
    bool atEnd();

    // Reads the rest of the line into `line` (without its line end) and skips the line end.
    void readLine(std::string& line);

    // Skips bytes 0..32 (across line ends), then reads the run of bytes above 32 as an integer.
    // At the end of the data the value is 0 and that is no error. Returns false, with `value` 0, when
    // the run is not an integer.
    bool readInt(std::int32_t& value);

    // Skips the rest of the line and its line end.
    void skipLine();

    // For use once reading is over: true when reading stopped at a byte 26 and anything but that one
    // final byte follows it.
    bool hasDataAfterEnd();

private:
    bool fill();
    int peek() { return fill() ? static_cast<unsigned char>(*pos_) : -1; }
    void skipLineEnd();
    // Moves past bytes for which `keep` holds, appending them to `out` when it is given.
    template <class Keep> void scan(Keep keep, std::string* out);

    const char* pos_;
    const char* end_;
    Refill refill_;
    std::vector<char> chunk_;
    std::string token_;
};

// Buffers text and hands it to a sink in large pieces. The sink writes everything or throws.
class TextWriter {
public:
    using Sink = std::function<void(const char* data, std::size_t size)>;

    explicit TextWriter(Sink sink, std::size_t capacity = 64 * 1024);

    void put(std::string_view text);
    void put(std::int32_t value);
    void put(char c) { put(std::string_view(&c, 1)); }
    void flush();

private:
    Sink sink_;
    std::string buffer_;
    std::size_t capacity_;
};

inline constexpr std::string_view crlf = "\r\n";

} // namespace orvanta
