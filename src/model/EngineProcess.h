#pragma once

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orvanto {

// The launcher as a child process: its own process group, stdin from the null device, stdout
// and stderr into one pipe. A waiter thread reaps it the moment it exits, so a signal-0 probe
// of the group never counts a zombie launcher.
class EngineProcess
{
public:
    // The launcher's exit code, or the signal number when a signal ended it.
    using ExitStatus = int;

    static std::expected<std::shared_ptr<EngineProcess>, std::string>
    spawn(const std::string& program, const std::vector<std::string>& arguments,
          const std::vector<std::string>& environment);

    ~EngineProcess();
    EngineProcess(const EngineProcess&) = delete;
    EngineProcess& operator=(const EngineProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // The read end of the output pipe; -1 once closed.
    int outputFd() const { return m_outputFd; }
    void closeOutput();

    bool isRunning() const { return m_running.load(); }
    ExitStatus waitForExit();
    // A signal to the launcher alone, only while it has not been reaped.
    void signalLauncher(int signal);

    // kill() on the group whose id is `group`; true when the signal was sent.
    static bool signalGroup(pid_t group, int signal);
    // Only ESRCH proves that no member of the group is left (a zombie still counts).
    static bool groupIsGone(pid_t group);

private:
    EngineProcess(pid_t pid, int outputFd);
    void reap();

    pid_t m_pid;
    int m_outputFd;
    std::atomic<bool> m_running{true};
    std::mutex m_mutex;
    std::condition_variable m_exited;
    ExitStatus m_status = 0;
};

} // namespace orvanto
