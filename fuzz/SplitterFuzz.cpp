// The line splitter fed in random read sizes, against a plain reading of its rules: the same
// lines, the same rest, nothing held or allocated past the cap.

#include "LineSplitter.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace orvanto;

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// Append the read, cut every line, then empty what is left when it is past the cap.
struct Reference
{
    std::string buffer;
    std::vector<std::string> lines;

    void feed(std::string_view bytes)
    {
        buffer.append(bytes);
        std::size_t start = 0;
        for (std::size_t end; (end = buffer.find('\n', start)) != std::string::npos;
             start = end + 1)
            lines.push_back(buffer.substr(start, end - start));
        buffer.erase(0, start);
        if (buffer.size() > LineSplitter::maxPending)
            buffer.clear();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzedDataProvider provider(data, size);
    // Small inputs reach the cap through repeated reads of the same bytes.
    const int repeats = provider.ConsumeIntegralInRange(1, 64);
    LineSplitter splitter;
    Reference reference;
    std::vector<std::string> lines;
    while (provider.remaining_bytes() > 0) {
        const std::size_t readSize = provider.ConsumeIntegralInRange<std::size_t>(1, 65'536);
        const std::string read = provider.ConsumeBytesAsString(readSize);
        for (int i = 0; i < repeats; ++i) {
            splitter.feed(read, [&](std::string_view line) {
                check(line.find('\n') == std::string_view::npos);
                lines.emplace_back(line);
            });
            reference.feed(read);
            check(splitter.pendingSize() <= LineSplitter::maxPending);
            check(splitter.capacity() <= LineSplitter::maxPending);
        }
    }
    check(lines == reference.lines);
    check(splitter.takeRest() == reference.buffer);
    return 0;
}
