#include "EngineProcess.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

namespace orvanto {

namespace {

std::vector<char*> nullTerminated(const std::vector<std::string>& items)
{
    std::vector<char*> pointers;
    pointers.reserve(items.size() + 1);
    for (const std::string& item : items)
        pointers.push_back(const_cast<char*>(item.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

// Spawn attributes: a new group led by the child, no blocked signals, default dispositions.
struct SpawnAttributes
{
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;

    explicit SpawnAttributes(int outputFd)
    {
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigfillset(&signals);
        posix_spawnattr_setsigdefault(&attributes, &signals);

        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
    }
    ~SpawnAttributes()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

EngineProcess::ExitStatus exitStatus(int waitStatus)
{
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

} // namespace

std::expected<std::shared_ptr<EngineProcess>, std::string>
EngineProcess::spawn(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment)
{
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::unexpected(std::string(std::strerror(errno)));

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto argPointers = nullTerminated(argv);
    const auto envPointers = nullTerminated(environment);

    pid_t pid = 0;
    int result;
    {
        SpawnAttributes spawnAttributes(pipeFds[1]);
        result = posix_spawn(&pid, program.c_str(), &spawnAttributes.actions,
                             &spawnAttributes.attributes, argPointers.data(), envPointers.data());
    }
    // Our copy of the write end goes, so end of file comes once the engine side closes it.
    close(pipeFds[1]);
    if (result != 0) {
        close(pipeFds[0]);
        return std::unexpected(std::string(std::strerror(result)));
    }

    std::shared_ptr<EngineProcess> process(new EngineProcess(pid, pipeFds[0]));
    std::thread([process] { process->reap(); }).detach();
    return process;
}

EngineProcess::EngineProcess(pid_t pid, int outputFd) : m_pid(pid), m_outputFd(outputFd) {}

EngineProcess::~EngineProcess()
{
    closeOutput();
}

void EngineProcess::closeOutput()
{
    if (m_outputFd >= 0)
        close(m_outputFd);
    m_outputFd = -1;
}

void EngineProcess::reap()
{
    int waitStatus = 0;
    while (waitpid(m_pid, &waitStatus, 0) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(m_mutex);
        m_status = exitStatus(waitStatus);
        m_running = false;
    }
    m_exited.notify_all();
}

EngineProcess::ExitStatus EngineProcess::waitForExit()
{
    std::unique_lock lock(m_mutex);
    m_exited.wait(lock, [this] { return !m_running.load(); });
    return m_status;
}

void EngineProcess::signalLauncher(int signal)
{
    // Once reaped, the pid may belong to someone else.
    std::lock_guard lock(m_mutex);
    if (m_running)
        kill(m_pid, signal);
}

bool EngineProcess::signalGroup(pid_t group, int signal)
{
    return kill(-group, signal) == 0;
}

bool EngineProcess::groupIsGone(pid_t group)
{
    return kill(-group, 0) != 0 && errno == ESRCH;
}

} // namespace orvanto
