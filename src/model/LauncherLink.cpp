/*
 * Owns the link's descriptors: a move takes them and leaves -1 behind, so two objects never close
 * the same one. release resets what it closes, so the destructor can call it again.
 */
#include "LauncherLink.h"

#include <unistd.h>

#include <utility>

namespace orvanto {

LauncherLink::LauncherLink(LauncherLink&& other) noexcept
    : m_exitFd(std::exchange(other.m_exitFd, -1)),
      m_lifelineRead(std::exchange(other.m_lifelineRead, -1)),
      m_lifelineWrite(std::exchange(other.m_lifelineWrite, -1))
{}

LauncherLink::~LauncherLink()
{
    release();
    if (m_exitFd >= 0)
        close(m_exitFd);
}

int LauncherLink::exitFd() const
{
    return m_exitFd;
}

void LauncherLink::release()
{
    for (int* fd : {&m_lifelineRead, &m_lifelineWrite}) {
        if (*fd >= 0)
            close(*fd);
        *fd = -1;
    }
}

} // namespace orvanto
