#include "utils/json_stream_cutter.h"

#include "utils/json_failure.h"

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

// The code point that starts at `p` in valid UTF-8, and its length in bytes.
char32_t codePointAt(const unsigned char *p, std::size_t available, std::size_t &length)
{
    const unsigned char b = p[0];
    length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (length > available) {
        length = available;
        return 0xFFFD;
    }
    char32_t c = length == 1 ? b : length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
    for (std::size_t k = 1; k < length; ++k)
        c = c << 6 | (p[k] & 0x3F);
    return c;
}

bool isWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

// `text` without white space at either end (`text` is valid UTF-8).
std::string_view trimmed(std::string_view text)
{
    const auto *data = reinterpret_cast<const unsigned char *>(text.data());
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end) {
        std::size_t length = 0;
        if (!isWhiteSpace(codePointAt(data + begin, end - begin, length)))
            break;
        begin += length;
    }
    while (end > begin) {
        std::size_t start = end - 1;
        while (start > begin && (data[start] & 0xC0) == 0x80)
            --start;
        std::size_t length = 0;
        if (!isWhiteSpace(codePointAt(data + start, end - start, length)))
            break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

bool isContinuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

// The length of the complete, valid character that `q` begins with, or 0.
std::size_t completeCharacter(const unsigned char *q, std::size_t available)
{
    const unsigned char b = q[0];
    if (b >= 0xC2 && b <= 0xDF)
        return available >= 2 && isContinuation(q[1]) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = b == 0xED ? 0x9F : 0xBF;
        return available >= 3 && q[1] >= low && q[1] <= high && isContinuation(q[2]) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
        return available >= 4 && q[1] >= low && q[1] <= high && isContinuation(q[2]) && isContinuation(q[3])
                   ? 4
                   : 0;
    }
    return 0;
}

// Where the scan of an object stands: its brace depth, and whether it is inside a string and
// right after a backslash.
struct ObjectScan
{
    std::size_t depth;
    bool inString;
    bool escaped;
};

// Scans `p` from `at` for the brace that closes the object being scanned: true with `at` on it,
// or false with `at` at `n` and `scan` where the text ran out.
bool findClosingBrace(const char *p, std::size_t n, std::size_t &at, ObjectScan &scan)
{
    // Locals, so that the loop keeps them in registers.
    std::size_t i = at;
    std::size_t depth = scan.depth;
    bool inString = scan.inString;
    bool escaped = scan.escaped;
    bool closed = false;
    for (; i < n; ++i) {
        const char c = p[i];
        if (escaped) {
            escaped = false;
        } else if (c == '\\') {
            escaped = true;
        } else if (c == '"') {
            inString = !inString;
        } else if (inString) {
            // Most of an answer is string: skip to the next quote or backslash.
            while (i + 1 < n && p[i + 1] != '"' && p[i + 1] != '\\')
                ++i;
        } else if (c == '{') {
            ++depth;
        } else if (c == '}') {
            if (depth == 1) {
                closed = true;
                break;
            }
            --depth;
        }
    }
    at = i;
    scan = {depth, inString, escaped};
    return closed;
}

} // namespace

void Utf8StreamDecoder::startByte(unsigned char b, std::string &out)
{
    _low = 0x80;
    _high = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
        _need = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        _need = 2;
        if (b == 0xE0)
            _low = 0xA0; // no overlong forms
        else if (b == 0xED)
            _high = 0x9F; // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
        _need = 3;
        if (b == 0xF0)
            _low = 0x90;
        else if (b == 0xF4)
            _high = 0x8F; // nothing above U+10FFFF
    } else {
        out.append(replacement);
        return;
    }
    _partial[0] = char(b);
    _have = 1;
}

void Utf8StreamDecoder::decode(std::string_view bytes, std::string &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        if (_need > 0) {
            // Inside a character begun earlier (or broken off): byte by byte.
            const unsigned char b = p[i];
            if (b >= _low && b <= _high) {
                _partial[_have++] = char(b);
                _low = 0x80;
                _high = 0xBF;
                if (--_need == 0) {
                    out.append(_partial, std::size_t(_have));
                    _have = 0;
                }
                ++i;
            } else {
                // The character broke off: what came of it is one replacement, and this byte
                // starts afresh.
                out.append(replacement);
                _need = 0;
                _have = 0;
                _low = 0x80;
                _high = 0xBF;
            }
            continue;
        }
        // Valid text is copied in runs; the first byte that does not begin a whole character
        // here goes the slow way.
        const std::size_t run = i;
        while (i < n) {
            if (p[i] < 0x80) {
                ++i;
                continue;
            }
            const std::size_t length = completeCharacter(p + i, n - i);
            if (length == 0)
                break;
            i += length;
        }
        out.append(bytes.data() + run, i - run);
        if (i < n)
            startByte(p[i++], out);
    }
}

void Utf8StreamDecoder::finish(std::string &out)
{
    if (_need > 0)
        out.append(replacement);
    _need = 0;
    _have = 0;
    _low = 0x80;
    _high = 0xBF;
}

void JsonStreamCutter::feed(std::string_view bytes, const Sink &sink)
{
    _decoder.decode(bytes, _pending);
    cut(sink);
}

void JsonStreamCutter::cut(const Sink &sink)
{
    const char *p = _pending.data();
    const std::size_t n = _pending.size();
    std::size_t i = _scan;
    std::size_t consumed = 0;
    for (;;) {
        if (!_open) {
            const std::size_t brace = _pending.find('{', i);
            if (brace == std::string::npos) {
                i = n;
                break;
            }
            _open = true;
            _start = brace;
            _depth = 0;
            _inString = false;
            _escaped = false;
            i = brace;
        }
        ObjectScan scan{_depth, _inString, _escaped};
        const bool closed = findClosingBrace(p, n, i, scan);
        _depth = scan.depth;
        _inString = scan.inString;
        _escaped = scan.escaped;
        if (!closed)
            break;

        _open = false;
        const char *first = p + _start;
        const char *last = p + i + 1;
        consumed = ++i;
        Object object = Object::parse(first, last, nullptr, false);
        if (object.is_discarded() || !object.is_object()) {
            ++_dropped;
            continue;
        }
        if (!sink(std::move(object)))
            break;
    }
    _scan = i;
    if (consumed > 0) {
        _pending.erase(0, consumed);
        _scan -= consumed;
        if (_open)
            _start -= consumed;
    }
}

JsonStreamCutter::Rest JsonStreamCutter::finish()
{
    _decoder.finish(_pending);
    Rest rest;
    const std::string_view text = trimmed(_pending);
    if (!text.empty()) {
        rest.empty = false;
        try {
            Object value = Object::parse(text.begin(), text.end());
            if (value.is_object())
                rest.object = std::move(value);
            else
                rest.error = "the text left at the end is not a JSON object";
        } catch (const Object::exception &e) {
            rest.error = json::failureText(e);
        }
    }
    const std::uint64_t dropped = _dropped;
    reset();
    _dropped = dropped;
    return rest;
}

void JsonStreamCutter::reset()
{
    _decoder = Utf8StreamDecoder();
    _pending.clear();
    _scan = 0;
    _open = false;
    _start = 0;
    _depth = 0;
    _inString = false;
    _escaped = false;
    _dropped = 0;
}
