#include "LauncherContract.h"
#include "LauncherLink.h"

#include <fcntl.h>
#include <unistd.h>

// glibc 2.36 declares these without C linkage.
extern "C" {
#include <sys/pidfd.h>
}

#include <cerrno>
#include <string_view>

namespace orvanto {

std::expected<void, int> makeCloseOnExecPipe(int fds[2])
{
    if (pipe2(fds, O_CLOEXEC) != 0)
        return std::unexpected(errno);
    return {};
}

std::expected<LauncherLink, int> LauncherLink::create()
{
    return LauncherLink();
}

void LauncherLink::prepare(std::vector<std::string>& environment, posix_spawn_file_actions_t&)
{
    environment.push_back(std::string(launcherParentVariable) + '=' + std::to_string(getpid()));
}

std::expected<void, int> LauncherLink::attach(pid_t launcher)
{
    // Our own child cannot be reaped by anyone else, so its pid is still its own here.
    m_exitFd = pidfd_open(launcher, 0);
    if (m_exitFd < 0)
        return std::unexpected(errno);
    return {};
}

} // namespace orvanto
