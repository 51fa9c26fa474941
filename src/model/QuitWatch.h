#pragma once

#include <QObject>

#include <sys/types.h>

#include <functional>
#include <memory>

namespace orvanto {

class EngineProcess;

// Watches an engine that is being stopped for quitting: a check every 100 ms for 5 s, SIGTERM
// to the group at 2 s, SIGKILL at 3 s, then it gives up. Reports once, after start() returned.
class QuitWatch : public QObject
{
    Q_OBJECT

public:
    static void start(std::shared_ptr<EngineProcess> process, std::function<void()> onGiveUp,
                      std::function<void(bool)> completion);

private:
    QuitWatch(std::shared_ptr<EngineProcess> process, std::function<void()> onGiveUp,
              std::function<void(bool)> completion);
    void step();
    bool engineStopped() const;
    void finish(bool stopped);

    std::shared_ptr<EngineProcess> m_process;
    pid_t m_group;
    std::function<void()> m_onGiveUp;
    std::function<void(bool)> m_completion;
    int m_checks = 0;
};

} // namespace orvanto
