// The stream cutter under libFuzzer. The first byte of an input chooses where the rest is cut
// into chunks. Checked for every input:
// - nothing crashes, and the sanitizers find nothing;
// - every delivered object is a JSON object, and the decoded text is valid UTF-8;
// - the cutter, which keeps its scan state between chunks, delivers exactly what the plain
//   algorithm delivers when it scans the pending text again from its first unclosed brace at
//   every chunk: the same objects, with the same chunks, and the same text left over;
// - where the chunks are cut changes nothing but which chunk an object comes with;
// - a caller that stops the cutting and resumes it loses and repeats nothing.

#include "utils/json_stream_cutter.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Object = JsonStreamCutter::Object;

struct Delivered
{
    std::size_t chunk;
    std::string text;
    bool operator==(const Delivered &) const = default;
};

struct Outcome
{
    std::vector<Delivered> objects;
    std::string pending;
};

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "json_stream_cutter_fuzzer: %s\n", what);
    std::abort();
}

void check(bool ok, const char *what)
{
    if (!ok)
        fail(what);
}

std::string asText(const Object &object)
{
    check(object.is_object(), "a delivered value is not an object");
    // Throws on text that is not valid UTF-8.
    std::string text = object.dump(-1, ' ', false, Object::error_handler_t::strict);
    check(Object::parse(text) == object, "a delivered object does not survive its own text");
    return text;
}

// The chunks: `seed` 0 keeps the stream whole, any other value cuts it into pieces of 1 to 32
// bytes chosen by a small generator.
std::vector<std::string_view> chunksOf(std::string_view stream, unsigned seed)
{
    std::vector<std::string_view> chunks;
    if (seed == 0) {
        chunks.push_back(stream);
        return chunks;
    }
    std::uint32_t state = seed * 2654435761u | 1u;
    for (std::size_t at = 0; at < stream.size();) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const std::size_t size = 1 + state % 32;
        chunks.push_back(stream.substr(at, size));
        at += size;
    }
    return chunks;
}

// The cutter as the network side drives it; the sink stops the cutting every `stopEvery`
// objects and the caller resumes it at once.
Outcome runCutter(const std::vector<std::string_view> &chunks, unsigned stopEvery)
{
    JsonStreamCutter cutter;
    Outcome out;
    std::size_t chunk = 0;
    unsigned count = 0;
    bool stopped = false;
    const JsonStreamCutter::Sink sink = [&](Object &&object) {
        out.objects.push_back({chunk, asText(object)});
        stopped = stopEvery > 0 && ++count % stopEvery == 0;
        return !stopped;
    };
    for (; chunk < chunks.size(); ++chunk) {
        cutter.feed(chunks[chunk], sink);
        while (stopped) {
            stopped = false;
            cutter.resume(sink);
        }
    }
    out.pending = cutter.pending();
    const JsonStreamCutter::Rest rest = cutter.finish();
    if (rest.object)
        asText(*rest.object);
    check(rest.empty || rest.object || !rest.error.empty(), "a failed rest without a reason");
    check(cutter.pending().empty(), "the cutter is not empty after the end");
    return out;
}

// The algorithm in its plain form: at every chunk, scan the pending text from the start.
Outcome runPlain(const std::vector<std::string_view> &chunks)
{
    Utf8StreamDecoder decoder;
    Outcome out;
    std::string pending;
    for (std::size_t chunk = 0; chunk < chunks.size(); ++chunk) {
        decoder.decode(chunks[chunk], pending);
        std::size_t position = 0;
        std::size_t keepFrom = 0;
        for (;;) {
            const std::size_t brace = pending.find('{', position);
            if (brace == std::string::npos)
                break;
            std::size_t depth = 0;
            bool inString = false;
            bool escaped = false;
            std::size_t i = brace;
            bool closed = false;
            for (; i < pending.size() && !closed; ++i) {
                const char c = pending[i];
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == '"')
                    inString = !inString;
                else if (!inString && c == '{')
                    ++depth;
                else if (!inString && c == '}') {
                    if (depth == 1)
                        closed = true;
                    else
                        --depth;
                }
            }
            if (!closed)
                break;
            const std::string text = pending.substr(brace, i - brace);
            const Object object = Object::parse(text, nullptr, false);
            if (!object.is_discarded() && object.is_object())
                out.objects.push_back({chunk, asText(object)});
            position = keepFrom = i;
        }
        pending.erase(0, keepFrom);
    }
    out.pending = pending;
    return out;
}

void checkDecoder(std::string_view stream, const std::vector<std::string_view> &chunks)
{
    Utf8StreamDecoder whole;
    std::string a;
    whole.decode(stream, a);
    whole.finish(a);
    Utf8StreamDecoder pieces;
    std::string b;
    for (std::string_view chunk : chunks)
        pieces.decode(chunk, b);
    pieces.finish(b);
    check(a == b, "the decoded text depends on the chunks");
    try {
        (void)Object(a).dump(-1, ' ', false, Object::error_handler_t::strict);
    } catch (const Object::exception &) {
        fail("the decoded text is not valid UTF-8");
    }
}

std::vector<std::string> textsOf(const Outcome &outcome)
{
    std::vector<std::string> texts;
    for (const Delivered &d : outcome.objects)
        texts.push_back(d.text);
    return texts;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned seed = data[0];
    const std::string_view stream(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::vector<std::string_view> chunks = chunksOf(stream, seed);

    checkDecoder(stream, chunks);

    const Outcome cut = runCutter(chunks, seed % 4);
    const Outcome plain = runPlain(chunks);
    check(cut.objects == plain.objects, "the objects differ from the plain algorithm's");
    check(cut.pending == plain.pending, "the text left over differs from the plain algorithm's");

    const Outcome whole = runCutter({stream}, 0);
    check(textsOf(whole) == textsOf(cut), "the objects depend on where the chunks were cut");
    return 0;
}
