#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace orvanto {

// Cuts a byte stream into lines at 0x0A, carrying the unfinished tail between reads.
// An unterminated run longer than maxPending bytes is dropped so memory stays bounded: the
// buffer never holds, nor allocates, more than maxPending bytes.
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
            } else if (m_pending.size() + piece.size() <= m_pending.capacity()) {
                m_pending.append(piece);
                onLine(std::string_view(m_pending));
                m_pending.clear();
            } else {
                // Joined outside the buffer, so the buffer's allocation stays within the cap.
                std::string line = std::exchange(m_pending, {});
                line.append(piece);
                onLine(std::string_view(line));
                m_pending = std::move(line);
                m_pending.clear();
                if (m_pending.capacity() > maxPending)
                    m_pending.shrink_to_fit();
            }
        }
        keep(bytes.substr(start));
    }

    // The bytes after the last line feed, at end of output.
    std::string takeRest() { return std::exchange(m_pending, {}); }

    std::size_t pendingSize() const { return m_pending.size(); }
    std::size_t capacity() const { return m_pending.capacity(); }

private:
    // Past the cap, the whole unterminated run is lost, these bytes with it.
    void keep(std::string_view tail)
    {
        const std::size_t needed = m_pending.size() + tail.size();
        if (needed > maxPending) {
            m_pending.clear();
            return;
        }
        if (needed > m_pending.capacity())
            m_pending.reserve(std::min(maxPending, std::max(needed, 2 * m_pending.capacity())));
        m_pending.append(tail);
    }

    std::string m_pending;
};

} // namespace orvanto
