#include "EngineEvent.h"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parser.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace orvanto {

namespace json = boost::json;

namespace {

constexpr std::string_view progressMarker = "QX_PROGRESS:";

struct Marker
{
    std::string_view text;
    bool isFile;
};

constexpr std::array<Marker, 2> markers{{{"QX_TITLE:", false}, {"QX_FILE:", true}}};

// Parses with a per-thread parser and arena, so a line costs no heap allocation once warm.
class PayloadReader
{
public:
    const json::value* read(std::string_view payload)
    {
        m_parser.reset(json::storage_ptr(&m_arena));
        json::error_code error;
        m_parser.write(payload.data(), payload.size(), error);
        if (error)
            return nullptr;
        m_value = m_parser.release();
        return &m_value;
    }

    void release()
    {
        m_value = nullptr;
        m_arena.release();
    }

private:
    std::array<unsigned char, 4096> m_buffer;
    json::monotonic_resource m_arena{m_buffer.data(), m_buffer.size()};
    json::parser m_parser;
    json::value m_value;
};

PayloadReader& payloadReader()
{
    thread_local PayloadReader reader;
    return reader;
}

// A member counts only as a finite number; booleans are 1 and 0.
std::optional<double> number(const json::object& record, std::string_view key)
{
    const json::value* member = record.if_contains(key);
    if (!member)
        return std::nullopt;
    double result;
    switch (member->kind()) {
    case json::kind::int64:
        result = static_cast<double>(member->get_int64());
        break;
    case json::kind::uint64:
        result = static_cast<double>(member->get_uint64());
        break;
    case json::kind::double_:
        result = member->get_double();
        break;
    case json::kind::bool_:
        result = member->get_bool() ? 1.0 : 0.0;
        break;
    default:
        return std::nullopt;
    }
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}

EngineEvent::Progress progress(const json::object& record)
{
    const auto downloaded = number(record, "downloaded_bytes");
    auto total = number(record, "total_bytes");
    if (!total)
        total = number(record, "total_bytes_estimate");
    std::optional<double> fraction;
    if (downloaded && total && *total > 0)
        fraction = std::clamp(*downloaded / *total, 0.0, 1.0);
    return {fraction, number(record, "speed"), number(record, "eta")};
}

std::optional<EngineEvent> markedEvent(std::string_view line)
{
    PayloadReader& reader = payloadReader();
    for (const Marker& marker : markers) {
        if (!line.starts_with(marker.text))
            continue;
        const json::value* payload = reader.read(line.substr(marker.text.size()));
        if (payload && payload->is_string()) {
            std::string text(payload->get_string());
            if (marker.isFile)
                return EngineEvent{EngineEvent::File{std::move(text)}};
            return EngineEvent{EngineEvent::Title{std::move(text)}};
        }
    }
    if (line.starts_with(progressMarker)) {
        const json::value* payload = reader.read(line.substr(progressMarker.size()));
        if (payload && payload->is_object())
            return EngineEvent{progress(payload->get_object())};
    }
    return std::nullopt;
}

} // namespace

EngineEvent EngineEvent::parse(std::string_view line)
{
    if (!line.starts_with("QX_"))
        return {Line{std::string(line)}};
    auto event = markedEvent(line);
    payloadReader().release();
    if (event)
        return std::move(*event);
    return {Line{std::string(line)}};
}

} // namespace orvanto
