#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace orvanto {

// Cuts a byte stream into lines at 0x0A, carrying the unfinished tail between reads.
// An unterminated run longer than maxPending bytes is dropped so memory stays bounded.
class LineSplitter
{
public:
    static constexpr std::size_t maxPending = 262'144;

    // Calls onLine(std::string_view) for each complete line, without its line feed.
    template <typename OnLine> void feed(std::string_view bytes, OnLine&& onLine)
    {
        std::size_t start = 0;
        for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos;
             start = end + 1) {
            const std::string_view piece = bytes.substr(start, end - start);
            if (m_pending.empty()) {
                onLine(piece);
            } else {
                m_pending.append(piece);
                onLine(std::string_view(m_pending));
                m_pending.clear();
            }
        }
        m_pending.append(bytes.substr(start));
        if (m_pending.size() > maxPending)
            m_pending.clear();
    }

    // The bytes after the last line feed, at end of output.
    std::string takeRest() { return std::exchange(m_pending, {}); }

    std::size_t pendingSize() const { return m_pending.size(); }

private:
    std::string m_pending;
};

} // namespace orvanto
