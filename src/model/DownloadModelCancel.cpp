// DownloadModel: the user's cancel and the quit-time shutdown.

#include "ChangeBatch.h"
#include "DownloadModel.h"
#include "EngineProcess.h"
#include "QuitWatch.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <csignal>

namespace orvanto {

void DownloadModel::cancel()
{
    if (!m_process)
        return;
    ChangeBatch changes(*this);
    changes.set(m_isCancelling, true, &DownloadModel::isCancellingChanged);
    changes.set(m_status, QStringLiteral("Annulation…"), &DownloadModel::statusChanged);
    if (!EngineProcess::signalGroup(m_process->pid(), SIGINT) && m_process->isRunning())
        m_process->signalLauncher(SIGTERM);
    escalateCancel(m_process);
}

// SIGTERM at 3 s, SIGKILL at 5 s, each only while this run is still the current one and its
// group still exists: a late step must never hit a newer run.
void DownloadModel::escalateCancel(const std::shared_ptr<EngineProcess>& process)
{
    const pid_t group = process->pid();
    const std::weak_ptr<EngineProcess> weakProcess = process;
    QTimer::singleShot(3000, Qt::PreciseTimer, this, [this, weakProcess, group] {
        const auto process = weakProcess.lock();
        if (!process || m_process != process || process->groupStopped())
            return;
        EngineProcess::signalGroup(group, SIGTERM);
        QTimer::singleShot(2000, Qt::PreciseTimer, this, [this, process, group] {
            if (m_process != process || process->groupStopped())
                return;
            EngineProcess::signalGroup(group, SIGKILL);
        });
    });
}

void DownloadModel::cancelForQuit(std::function<void(bool)> completion)
{
    if (!m_process) {
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [completion = std::move(completion)] { completion(true); });
        return;
    }
    const std::shared_ptr<EngineProcess> process = m_process;
    // Cut off by the quit: the next launch offers to resume it.
    m_keepRecord = true;
    cancel();
    const QPointer<DownloadModel> model(this);
    QuitWatch::start(
        process,
        [model] {
            if (model)
                model->giveUpQuit();
        },
        std::move(completion));
}

void DownloadModel::giveUpQuit()
{
    m_keepRecord = false; // Orvanto stays: it will see the run's end after all
    ChangeBatch changes(*this);
    changes.set(m_isCancelling, false, &DownloadModel::isCancellingChanged);
    changes.set(m_hasError, true, &DownloadModel::hasErrorChanged);
    changes.set(m_status, QStringLiteral("Le moteur ne s’est pas encore arrêté."),
                &DownloadModel::statusChanged);
    changes.set(m_detail,
                QStringLiteral("Orvanto reste ouvert pour ne pas laisser un téléchargement en "
                               "arrière-plan. Réessaie d’annuler dans quelques instants."),
                &DownloadModel::detailChanged);
}

} // namespace orvanto
