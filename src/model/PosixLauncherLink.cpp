#include "LauncherContract.h"
#include "LauncherLink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace orvanto {

std::expected<void, int> makeCloseOnExecPipe(int fds[2])
{
    if (pipe(fds) != 0)
        return std::unexpected(errno);
    for (int end = 0; end < 2; ++end)
        fcntl(fds[end], F_SETFD, FD_CLOEXEC);
    return {};
}

std::expected<LauncherLink, int> LauncherLink::create()
{
    // Only the launcher gets the read end, as its lifeline descriptor, and no other child of
    // Orvanto ever holds the write end.
    int fds[2];
    if (const auto made = makeCloseOnExecPipe(fds); !made)
        return std::unexpected(made.error());
    LauncherLink link;
    link.m_lifelineRead = fds[0];
    link.m_lifelineWrite = fds[1];
    // A dup2 onto itself would keep close-on-exec: the read end must be elsewhere first.
    if (link.m_lifelineRead == launcherLifelineFd) {
        link.m_lifelineRead = fcntl(fds[0], F_DUPFD_CLOEXEC, launcherLifelineFd + 1);
        close(fds[0]);
        if (link.m_lifelineRead < 0)
            return std::unexpected(errno);
    }
    return link;
}

void LauncherLink::prepare(std::vector<std::string>& environment,
                           posix_spawn_file_actions_t& actions)
{
    environment.push_back(std::string(launcherLifelineVariable) + '=' +
                          std::to_string(launcherLifelineFd));
    posix_spawn_file_actions_adddup2(&actions, m_lifelineRead, launcherLifelineFd);
}

std::expected<void, int> LauncherLink::attach(pid_t)
{
    close(m_lifelineRead);
    m_lifelineRead = -1;
    return {};
}

} // namespace orvanto
