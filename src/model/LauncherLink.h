#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <expected>
#include <string>
#include <vector>

namespace orvanto {

// What ties one launcher to Orvanto, in the build's flavour. On Linux the launcher learns of
// Orvanto's death from a death signal (Orvanto's pid, in its environment, tells it whether the
// death came first) and Orvanto learns of the launcher's end from a pidfd. With POSIX calls
// alone the launcher holds the read end of a lifeline pipe whose write end only Orvanto holds,
// and Orvanto learns of the end from the output's end of file and a reap.
class LauncherLink
{
public:
    // Fails with an errno value.
    static std::expected<LauncherLink, int> create();

    LauncherLink(LauncherLink&& other) noexcept;
    LauncherLink& operator=(LauncherLink&&) = delete;
    ~LauncherLink();

    // Before the spawn: what the launcher's environment and descriptors carry.
    void prepare(std::vector<std::string>& environment, posix_spawn_file_actions_t& actions);
    // After the spawn; fails with an errno value.
    std::expected<void, int> attach(pid_t launcher);
    // Readable once the launcher has exited; -1 when only the output's end of file tells.
    int exitFd() const;
    // The launcher has been reaped: the lifeline goes. The exit descriptor stays until the
    // link goes, as a notifier may still watch it.
    void release();

private:
    LauncherLink() = default;

    int m_exitFd = -1;
    int m_lifelineRead = -1;
    int m_lifelineWrite = -1;
};

// pipe() with both ends closing on exec; fails with an errno value. One call on Linux. With
// POSIX calls alone, a fork from another thread could come between the two steps: Orvanto
// starts processes from its main thread only.
std::expected<void, int> makeCloseOnExecPipe(int fds[2]);

} // namespace orvanto
