// Arbitrary lines of engine output: events carry only finite numbers and a share in [0, 1],
// a line that is no event comes back unchanged, and repaired bytes are well-formed UTF-8
// (repairing them again changes nothing).

#include "EngineEvent.h"
#include "Utf8.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace orvanto;

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

void checkFinite(const std::optional<double>& value)
{
    check(!value || std::isfinite(*value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::string repaired = repairedUtf8(line);
    check(repairedUtf8(repaired) == repaired);
    check(repaired.size() <= 3 * line.size());

    const EngineEvent event = EngineEvent::parse(line);
    if (const auto* progress = std::get_if<EngineEvent::Progress>(&event.value)) {
        checkFinite(progress->fraction);
        checkFinite(progress->speed);
        checkFinite(progress->eta);
        check(!progress->fraction || (*progress->fraction >= 0 && *progress->fraction <= 1));
    } else if (const auto* plain = std::get_if<EngineEvent::Line>(&event.value)) {
        check(plain->text == line);
    }
    return 0;
}
