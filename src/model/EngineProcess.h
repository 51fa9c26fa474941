#pragma once

#include "LauncherLink.h"

#include <sys/types.h>

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvanto {

// The launcher as a child process: its own process group, stdin from the null device, stdout
// and stderr into one pipe. No thread watches it: its exit shows on its link's exit descriptor
// (or as the output's end of file), and every look at its state reaps it at once, so a
// signal-0 probe of the group never counts a zombie launcher.
class EngineProcess
{
public:
    // The launcher's exit code, or the signal number when a signal ended it.
    using ExitStatus = int;

    // Fails with the errno value of what went wrong.
    static std::expected<std::shared_ptr<EngineProcess>, int>
    spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment);

    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The read end of the output pipe; -1 once closed.
    int outputFd() const { return m_outputFd; }
    void closeOutput();
    // Readable once the launcher has exited; -1 where only the output's end of file tells.
    int exitFd() const { return m_link.exitFd(); }

    bool isRunning();
    // The exit status, once the launcher has exited and been reaped.
    std::optional<ExitStatus> exitStatus();
    // Blocks until the launcher has exited.
    ExitStatus waitForExit();
    // A signal to the launcher alone, only while it has not been reaped.
    void signalLauncher(int signal);
    // The launcher has exited and no member of its group is left.
    bool groupStopped();

    // kill() on the group whose id is `group`; true when the signal was sent.
    static bool signalGroup(pid_t group, int signal);
    // Only ESRCH proves that no member of the group is left (a zombie still counts).
    static bool groupIsGone(pid_t group);

private:
    EngineProcess(pid_t pid, int outputFd, LauncherLink link);
    bool reap(int options);

    pid_t m_pid;
    int m_outputFd;
    LauncherLink m_link;
    std::optional<ExitStatus> m_status;
};

} // namespace orvanto
