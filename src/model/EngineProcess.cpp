/*
 * Starts the launcher with posix_spawn at the head of its own process group and follows it until
 * it is reaped. spawn prepares the link and the output pipe first, and returns an object only once
 * the link is attached to the running child. Later looks at the state go through reap, which
 * stores the exit status once and answers from it afterwards. As the child leads its group, its
 * pid also serves as the group id that groupStopped probes.
 */
#include "EngineProcess.h"

#include "LauncherContract.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <string_view>

namespace orvanto {

namespace {

// The pointers borrow the strings' buffers, so the items must outlive the result and stay
// unchanged. Two items give three entries, the last one null, which is how posix_spawn finds the
// end.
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

    SpawnAttributes(int outputFd, LauncherLink& link, std::vector<std::string>& environment)
    {
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                  POSIX_SPAWN_SETSIGDEF);
        // Group 0 means the child's own pid becomes the group id.
        posix_spawnattr_setpgroup(&attributes, 0);
        sigset_t signals;
        sigemptyset(&signals);
        posix_spawnattr_setsigmask(&attributes, &signals);
        sigfillset(&signals);
        // Ignored signals stay ignored across exec, so without this the engine would inherit
        // whatever Orvanto ignores.
        posix_spawnattr_setsigdefault(&attributes, &signals);

        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        // A descriptor made by dup2 does not close on exec, so the launcher keeps 1 and 2 while
        // the pipe's original ends vanish from it.
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outputFd, STDERR_FILENO);
        link.prepare(environment, actions);
    }
    ~SpawnAttributes()
    {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }
};

// Both kinds of end share one number: exit code 9 and death by signal 9 each give 9.
EngineProcess::ExitStatus fromWaitStatus(int waitStatus)
{
    if (WIFSIGNALED(waitStatus))
        return WTERMSIG(waitStatus);
    return WEXITSTATUS(waitStatus);
}

// An inherited value would come first and name the wrong parent or descriptor.
bool isLauncherContract(const std::string& entry)
{
    return std::ranges::any_of(
        std::initializer_list<std::string_view>{launcherParentVariable, launcherLifelineVariable},
        [&](std::string_view name) {
            // The "=" must follow the name directly, so a longer variable that merely begins with
            // the same name is kept.
            return entry.starts_with(name) && entry.size() > name.size() &&
                   entry[name.size()] == '=';
        });
}

} // namespace

std::expected<std::shared_ptr<EngineProcess>, int>
EngineProcess::spawn(const std::string& program, const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment)
{
    auto link = LauncherLink::create();
    if (!link)
        return std::unexpected(link.error());
    int pipeFds[2];
    if (const auto made = makeCloseOnExecPipe(pipeFds); !made)
        return std::unexpected(made.error());

    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env;
    std::ranges::copy_if(environment, std::back_inserter(env),
                         [](const std::string& entry) { return !isLauncherContract(entry); });
    const auto argPointers = nullTerminated(argv);

    pid_t pid = 0;
    int result;
    {
        SpawnAttributes spawnAttributes(pipeFds[1], *link, env);
        // Taken only after the attributes are built: prepare adds an entry to env, which can move
        // its strings and would leave earlier pointers dangling.
        const auto envPointers = nullTerminated(env);
        result = posix_spawn(&pid, program.c_str(), &spawnAttributes.actions,
                             &spawnAttributes.attributes, argPointers.data(), envPointers.data());
    }
    // Our copy of the write end goes, so end of file comes once the engine side closes it.
    close(pipeFds[1]);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0) {
        close(pipeFds[0]);
        return std::unexpected(result);
    }
    // A launcher without its link is not handed out: it is killed, then waited for so that no
    // zombie stays behind.
    if (const auto attached = link->attach(pid); !attached) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(pipeFds[0]);
        return std::unexpected(attached.error());
    }
    return std::shared_ptr<EngineProcess>(new EngineProcess(pid, pipeFds[0], std::move(*link)));
}

EngineProcess::EngineProcess(pid_t pid, int outputFd, LauncherLink link)
    : m_pid(pid), m_outputFd(outputFd), m_link(std::move(link))
{}

EngineProcess::~EngineProcess()
{
    closeOutput();
}

void EngineProcess::closeOutput()
{
    if (m_outputFd >= 0)
        close(m_outputFd);
    // With -1 a second call, such as the destructor's, does nothing; the old number may by then
    // belong to another open file.
    m_outputFd = -1;
}

bool EngineProcess::reap(int options)
{
    // The kernel may reuse a reaped pid, so waitpid must not be called for it again.
    if (m_status)
        return true;
    int waitStatus = 0;
    pid_t result;
    // An interrupted wait is simply repeated. With WNOHANG a result of 0 means the child still
    // runs, and m_status stays empty.
    while ((result = waitpid(m_pid, &waitStatus, options)) < 0 && errno == EINTR) {
    }
    if (result == m_pid) {
        m_status = fromWaitStatus(waitStatus);
        m_link.release();
    }
    return m_status.has_value();
}

bool EngineProcess::isRunning()
{
    return !reap(WNOHANG);
}

std::optional<EngineProcess::ExitStatus> EngineProcess::exitStatus()
{
    reap(WNOHANG);
    return m_status;
}

EngineProcess::ExitStatus EngineProcess::waitForExit()
{
    reap(0);
    // -1 is returned when waitpid failed and no status was ever stored.
    return m_status.value_or(-1);
}

void EngineProcess::signalLauncher(int signal)
{
    // Once reaped, the pid may belong to someone else.
    if (isRunning())
        kill(m_pid, signal);
}

bool EngineProcess::groupStopped()
{
    return !isRunning() && groupIsGone(m_pid);
}

bool EngineProcess::signalGroup(pid_t group, int signal)
{
    // kill reads a negative number as a group: -500 addresses the members of group 500.
    return kill(-group, signal) == 0;
}

bool EngineProcess::groupIsGone(pid_t group)
{
    // Failure alone is not enough: EPERM also makes kill fail, yet it shows that members are left.
    return kill(-group, 0) != 0 && errno == ESRCH;
}

} // namespace orvanto
