/*
 * Reads and writes text a chunk at a time. Every reading method goes through fill(), which makes
 * sure an unread byte lies at pos_ or reports the end, so the same loops serve bytes in memory and
 * bytes from a callback. Whatever spans two chunks is copied out piece by piece, because a refill
 * overwrites the chunk. The writer gathers small pieces and passes them to its sink in order; its
 * owner must call flush() last, as destruction does not.
 */
#include "model/text_io.h"

#include "model/int_conversion.h"

#include <charconv>

namespace orvanta {

namespace {
constexpr char ctrlZ = 26;
// As lambdas, so that scan() inlines them.
constexpr auto inLine = [](char c) { return c != '\r' && c != '\n' && c != ctrlZ; };
// Byte 26 is below the blank but ends the data, so skipping blanks must stop on it.
constexpr auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= ' ' && c != ctrlZ; };
constexpr auto isTokenByte = [](char c) { return static_cast<unsigned char>(c) > ' '; };
} // namespace

TextReader::TextReader(std::string_view bytes) : pos_(bytes.data()), end_(bytes.data() + bytes.size()) {}

TextReader::TextReader(Refill refill, std::size_t chunkSize)
    : pos_(nullptr), end_(nullptr), refill_(std::move(refill)), chunk_(chunkSize) {}

bool TextReader::fill() {
    if (pos_ != end_) return true;
    if (!refill_) return false;
    const std::size_t n = refill_(chunk_.data(), chunk_.size());
    if (n == 0) {
        // Dropping the callback makes the end final: later calls return false without asking it
        // again.
        refill_ = nullptr;
        return false;
    }
    pos_ = chunk_.data();
    end_ = pos_ + n;
    return true;
}

template <class Keep> void TextReader::scan(Keep keep, std::string* out) {
    while (fill()) {
        const char* stop = pos_;
        while (stop != end_ && keep(*stop)) ++stop;
        if (out) out->append(pos_, stop);
        const bool more = stop == end_;
        pos_ = stop;
        if (!more) return;
    }
}

bool TextReader::atEnd() {
    const int c = peek();
    return c < 0 || c == ctrlZ;
}

void TextReader::skipLineEnd() {
    const int c = peek();
    if (c == '\r') {
        ++pos_;
        // The LF may lie in the next chunk, so peek() refills before the test.
        if (peek() == '\n') ++pos_;
    } else if (c == '\n') {
        ++pos_;
    }
}

void TextReader::readLine(std::string& line) {
    line.clear();
    // Bytes below 32 are rare in a line and include every byte that ends one: find them first.
    while (fill()) {
        const char* stop = pos_;
        while (stop != end_ && (static_cast<unsigned char>(*stop) >= ' ' || inLine(*stop))) ++stop;
        line.append(pos_, stop);
        pos_ = stop;
        if (stop != end_) break;
    }
    skipLineEnd();
}

void TextReader::skipLine() {
    scan(inLine, nullptr);
    skipLineEnd();
}

bool TextReader::readInt(std::int32_t& value) {
    value = 0;
    scan(isBlank, nullptr);
    if (atEnd()) return true;
    // Most numbers are a few decimal digits inside the chunk at hand: convert them on the way.
    const char* stop = pos_;
    std::uint32_t digits = 0;
    while (stop != end_ && static_cast<unsigned>(*stop - '0') <= 9)
        digits = digits * 10 + static_cast<unsigned>(*stop++ - '0');
    // Nine digits reach at most 999999999, which fits 32 bits, so longer runs go to parseInt(). A
    // run touching the chunk's end does too, since its next digits may come with the refill: "12"
    // then "34" must give 1234.
    if (stop != end_ && stop != pos_ && stop - pos_ <= 9 && !isTokenByte(*stop)) {
        value = static_cast<std::int32_t>(digits);
        pos_ = stop;
        return true;
    }
    while (stop != end_ && isTokenByte(*stop)) ++stop;
    std::optional<std::int32_t> parsed;
    if (stop != end_) {
        parsed = parseInt(std::string_view(pos_, static_cast<std::size_t>(stop - pos_)));
        pos_ = stop;
    } else {
        token_.clear();
        scan(isTokenByte, &token_);
        parsed = parseInt(token_);
    }
    if (!parsed) return false;
    value = *parsed;
    return true;
}

bool TextReader::hasDataAfterEnd() {
    if (peek() != ctrlZ) return false;
    ++pos_;
    return peek() >= 0;
}

TextWriter::TextWriter(Sink sink, std::size_t capacity) : sink_(std::move(sink)), capacity_(capacity) {
    buffer_.reserve(capacity_);
}

void TextWriter::put(std::string_view text) {
    if (buffer_.size() + text.size() > capacity_) {
        flush();
        // After the flush the buffer is empty, so a text of at least the capacity goes straight to
        // the sink uncopied.
        if (text.size() >= capacity_) {
            sink_(text.data(), text.size());
            return;
        }
    }
    buffer_.append(text);
}

void TextWriter::put(std::int32_t value) {
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    put(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

void TextWriter::flush() {
    if (buffer_.empty()) return;
    sink_(buffer_.data(), buffer_.size());
    // Cleared after the sink returns, so a throw leaves the bytes buffered.
    buffer_.clear();
}

} // namespace orvanta
