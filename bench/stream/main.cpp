// The stream cutter fed 8 MiB in 1 KiB chunks: once as many small objects, once as one object
// that stays open to the end. The open object must cost the same per byte at 8 MiB as at 1 MiB
// (within 1.5 x): an answer that grows over thousands of chunks is scanned once, not again from
// its first brace at every chunk. Exits with 1 when it is not.

#include "utils/json_stream_cutter.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;
constexpr std::size_t chunkSize = KiB;
constexpr int rounds = 9;
constexpr double limit = 1.5;

// Answer text as the service writes it: Chinese and Latin, a formula, braces and escaped quotes
// inside the string.
const std::string piece = "勾股定理：直角三角形两条直角边的平方和等于斜边的平方，\\\\(a^2+b^2=c^2\\\\)。"
                          "Say \\\"{yes}\\\" and go on. ";

std::string smallObjects(std::size_t size)
{
    std::string stream;
    stream.reserve(size + KiB);
    while (stream.size() < size)
        stream += "data: {\"type\":\"answer\",\"answer\":\"" + piece + "\",\"chat_id\":1001}\n\n";
    stream.resize(size);
    return stream;
}

std::string openObject(std::size_t size)
{
    std::string stream = "data: {\"type\":\"answer\",\"answer\":\"";
    stream.reserve(size + KiB);
    while (stream.size() < size)
        stream += piece;
    stream.resize(size);
    return stream;
}

struct Run
{
    double seconds = 0;
    std::size_t objects = 0;
};

// One pass with a new cutter.
Run feedOnce(const std::string &stream)
{
    JsonStreamCutter cutter;
    std::size_t objects = 0;
    const JsonStreamCutter::Sink sink = [&objects](JsonStreamCutter::Object &&) {
        ++objects;
        return true;
    };
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at < stream.size(); at += chunkSize)
        cutter.feed(std::string_view(stream).substr(at, chunkSize), sink);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return {seconds, objects};
}

// The best of several rounds of each stream. The rounds of the streams take turns, so a busy
// moment of the machine does not fall on one of them alone.
std::vector<Run> feed(const std::vector<const std::string *> &streams)
{
    std::vector<Run> best(streams.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t k = 0; k < streams.size(); ++k) {
            const Run run = feedOnce(*streams[k]);
            if (round == 0 || run.seconds < best[k].seconds)
                best[k] = run;
        }
    }
    return best;
}

double nsPerByte(const Run &run, std::size_t bytes)
{
    return run.seconds * 1e9 / double(bytes);
}

} // namespace

int main()
{
    std::printf("stream cutter: 8 MiB fed in 1 KiB chunks, best of %d rounds\n", rounds);

    const std::string small = smallObjects(8 * MiB);
    const Run many = feed({&small}).front();
    std::printf("  many small objects: %zu objects, %.2f ns/byte (%.0f MiB/s)\n", many.objects,
                nsPerByte(many, small.size()), double(small.size()) / MiB / many.seconds);

    const std::string open8 = openObject(8 * MiB);
    const std::string open1 = open8.substr(0, 1 * MiB);
    const std::vector<Run> open = feed({&open1, &open8});
    const Run &one = open[0];
    const Run &eight = open[1];
    if (one.objects != 0 || eight.objects != 0) {
        std::printf("  the open object was delivered: the stream is wrong\n");
        return 2;
    }
    const double at1 = nsPerByte(one, open1.size());
    const double at8 = nsPerByte(eight, open8.size());
    const double ratio = at8 / at1;
    std::printf("  one open object:    %.3f ns/byte at 1 MiB, %.3f ns/byte at 8 MiB\n", at1, at8);
    std::printf("  ratio 8 MiB / 1 MiB: %.2f (limit %.1f): %s\n", ratio, limit,
                ratio <= limit ? "linear" : "NOT linear");
    return ratio <= limit ? 0 : 1;
}
