#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace orvanto {

// One line of engine output, classified.
struct EngineEvent
{
    struct Title
    {
        std::string text;
        friend bool operator==(const Title&, const Title&) = default;
    };
    struct File
    {
        std::string path;
        friend bool operator==(const File&, const File&) = default;
    };
    struct Progress
    {
        std::optional<double> fraction; // share done, 0 to 1
        std::optional<double> speed;    // bytes per second
        std::optional<double> eta;      // seconds left
        friend bool operator==(const Progress&, const Progress&) = default;
    };
    struct Line
    {
        std::string text;
        friend bool operator==(const Line&, const Line&) = default;
    };

    std::variant<Title, File, Progress, Line> value;

    // Never fails: a marked line whose payload is unusable comes back whole as a Line.
    static EngineEvent parse(std::string_view line);

    friend bool operator==(const EngineEvent&, const EngineEvent&) = default;
};

} // namespace orvanto
