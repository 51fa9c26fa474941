/*
 * Puts a speed and a time left into words on the first read and keeps the result; a plain sentence
 * passes through unchanged.
 */
#include "DetailText.h"

#include "ByteCountText.h"

namespace orvanto {

DetailText DetailText::rate(std::optional<std::int64_t> speed, std::optional<std::int64_t> eta)
{
    DetailText detail;
    detail.m_rate = Rate{speed, eta};
    return detail;
}

const QString& DetailText::text() const
{
    // For a rate, an empty m_text means not worded yet, so later reads return the stored text.
    if (!m_rate || !m_text.isEmpty())
        return m_text;
    if (!m_rate->speed && !m_rate->eta)
        return m_text = QStringLiteral("Le téléchargement continue…");
    if (m_rate->speed)
        m_text = QString::fromStdString(byteCountText(*m_rate->speed)) + QStringLiteral("/s");
    if (m_rate->speed && m_rate->eta)
        m_text += QStringLiteral(" · ");
    if (m_rate->eta)
        m_text += QStringLiteral("Environ ") + QString::number(*m_rate->eta) +
                  QStringLiteral(" s restantes");
    return m_text;
}

} // namespace orvanto
