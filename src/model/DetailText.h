#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanto {

// What the detail line says: a sentence, or the speed and the time left that the engine
// reports several times a second, put into words only when the line is read.
class DetailText
{
public:
    DetailText(QString sentence = QString()) : m_text(std::move(sentence)) {}
    // Bytes a second and seconds left, either of them unknown.
    static DetailText rate(std::optional<std::int64_t> speed, std::optional<std::int64_t> eta);

    const QString& text() const;

    friend bool operator==(const DetailText& a, const DetailText& b)
    {
        return a.m_rate == b.m_rate && (a.m_rate || a.m_text == b.m_text);
    }

private:
    struct Rate
    {
        std::optional<std::int64_t> speed;
        std::optional<std::int64_t> eta;
        friend bool operator==(const Rate&, const Rate&) = default;
    };
    std::optional<Rate> m_rate;
    mutable QString m_text; // for a rate, made when first read
};

} // namespace orvanto
