#pragma once

// Cuts the JSON objects out of a streamed reply, chunk by chunk. Plain C++ on purpose: no
// network and no Qt, so it can be tested and fuzzed on its own.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Turns a stream of bytes into valid UTF-8, whatever the chunk boundaries: a character split
// between two chunks comes out whole once its last byte arrives, and every maximal ill-formed
// subsequence becomes one U+FFFD. The result never depends on where the chunks were cut.
class Utf8StreamDecoder
{
public:
    // Appends the decoded text of `bytes` to `out`.
    void decode(std::string_view bytes, std::string &out);
    // End of the stream: an incomplete character left over becomes U+FFFD.
    void finish(std::string &out);
    bool hasPartial() const { return _need > 0; }

private:
    void startByte(unsigned char b, std::string &out);

    char _partial[4] = {};
    int _have = 0;             // bytes of the current character seen so far
    int _need = 0;             // continuation bytes still to come
    unsigned char _low = 0x80; // range allowed for the next continuation byte
    unsigned char _high = 0xBF;
};

// Received text in, complete top-level objects out. An object begins at a "{" and ends at the
// brace that brings its depth back to zero; braces inside strings do not count, a backslash
// escapes the next character, and square brackets are not counted at all, so the objects of a
// top-level array come out one by one. Text between objects is dropped. An object that is
// balanced but not valid JSON is dropped and the cutting goes on after it.
//
// The scan state survives between chunks, so an object that grows over many chunks is scanned
// once, not again from its first brace at every chunk.
class JsonStreamCutter
{
public:
    using Object = nlohmann::ordered_json;
    // Receives each complete object; returns false to stop cutting for now (the caller was
    // cancelled). The next feed() goes on where this one stopped.
    using Sink = std::function<bool(Object &&object)>;

    struct Rest
    {
        // Nothing but white space was left.
        bool empty = true;
        // The left-over text decoded as one object, or why it could not be.
        std::optional<Object> object;
        std::string error;
    };

    // Decodes `bytes`, appends them to the pending text and hands out every object closed by
    // them, in the order of the text.
    void feed(std::string_view bytes, const Sink &sink);
    // Goes on cutting the pending text (after a sink asked to stop).
    void resume(const Sink &sink) { cut(sink); }
    // End of the stream: the pending text, trimmed, decoded as one object. The cutter is empty
    // afterwards.
    Rest finish();

    // Received text not yet cut into objects: what follows the last closed object.
    const std::string &pending() const { return _pending; }
    // Balanced objects that were not valid JSON.
    std::uint64_t droppedObjects() const { return _dropped; }
    void reset();

private:
    void cut(const Sink &sink);

    Utf8StreamDecoder _decoder;
    std::string _pending;
    std::size_t _scan = 0; // next byte of _pending to look at
    bool _open = false;    // inside an object that began at _start
    std::size_t _start = 0;
    std::size_t _depth = 0;
    bool _inString = false;
    bool _escaped = false;
    std::uint64_t _dropped = 0;
};
