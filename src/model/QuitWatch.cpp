/*
 * Waits for the engine's group to vanish without blocking the event loop, and turns to SIGTERM,
 * then SIGKILL, if it lingers. Each step checks once and sets a single timer for the next, until
 * finish reports true for a stopped engine or false after the give-up callback.
 */
#include "QuitWatch.h"

#include "EngineProcess.h"

#include <QCoreApplication>
#include <QTimer>

#include <csignal>

namespace orvanto {

namespace {

constexpr int checkInterval = 100; // ms
// Counted in checks, not milliseconds: 20 checks of 100 ms make 2000 ms. The three limits must
// stay in rising order, or a stage would be skipped.
constexpr int termAtCheck = 20;    // 2.0 s
constexpr int killAtCheck = 30;    // 3.0 s
constexpr int checkCount = 50;     // 5.0 s

} // namespace

void QuitWatch::start(std::shared_ptr<EngineProcess> process, std::function<void()> onGiveUp,
                      std::function<void(bool)> completion)
{
    // Owned by the application, so it outlives the model it reports on.
    auto* watch = new QuitWatch(std::move(process), std::move(onGiveUp), std::move(completion));
    // Even the first check waits for the event loop, so completion is not called from inside
    // start.
    QTimer::singleShot(0, Qt::PreciseTimer, watch, &QuitWatch::step);
}

QuitWatch::QuitWatch(std::shared_ptr<EngineProcess> process, std::function<void()> onGiveUp,
                     std::function<void(bool)> completion)
    : QObject(QCoreApplication::instance()), m_process(std::move(process)),
      m_group(m_process->pid()), m_onGiveUp(std::move(onGiveUp)),
      m_completion(std::move(completion))
{}

void QuitWatch::step()
{
    if (m_checks == termAtCheck)
        EngineProcess::signalGroup(m_group, SIGTERM);
    if (m_checks == killAtCheck) {
        EngineProcess::signalGroup(m_group, SIGKILL);
        m_process->signalLauncher(SIGKILL);
    }
    if (m_checks == checkCount) {
        m_onGiveUp();
        return finish(false);
    }
    if (engineStopped())
        return finish(true);
    ++m_checks;
    QTimer::singleShot(checkInterval, Qt::PreciseTimer, this, &QuitWatch::step);
}

bool QuitWatch::engineStopped() const
{
    return m_process->groupStopped();
}

void QuitWatch::finish(bool stopped)
{
    // deleteLater only queues the deletion, so the object and its callback stay valid while
    // completion runs.
    deleteLater();
    m_completion(stopped);
}

} // namespace orvanto
