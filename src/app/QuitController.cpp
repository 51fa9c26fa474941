#include "QuitController.h"

#include "DownloadModel.h"

#include <QMessageBox>
#include <QPushButton>
#include <QSessionManager>

namespace orvanto {

QuitController::QuitController(Question question, Quit quit, QObject* parent)
    : QObject(parent), m_question(std::move(question)), m_quit(std::move(quit))
{}

void QuitController::setModel(DownloadModel* model)
{
    m_model = model;
}

bool QuitController::requestQuit()
{
    if (m_pending)
        return false;
    if (!m_model || !m_model->isRunning()) {
        m_quit();
        return true;
    }
    m_asking = true;
    const Answer answer = m_question();
    m_asking = false;
    if (m_pending)
        return false; // a forced quit came while the question was shown
    if (answer == Answer::cancelAndQuit || m_forced)
        shutDown(m_forced);
    return false;
}

void QuitController::requestForcedQuit()
{
    m_forced = true;
    // An answer under way now ends the process whatever it says; a question being shown is
    // followed by the shutdown whatever the user picks.
    if (m_pending || m_asking)
        return;
    if (!m_model || !m_model->isRunning())
        return m_quit();
    shutDown(true);
}

void QuitController::shutDown(bool force)
{
    m_pending = true;
    m_forced = m_forced || force;
    m_model->cancelForQuit([this](bool stopped) {
        m_pending = false;
        if (stopped || m_forced)
            m_quit();
    });
}

void QuitController::commitData(QSessionManager& manager)
{
    if (!m_model || !m_model->isRunning())
        return;
    if (!manager.allowsInteraction())
        return requestForcedQuit();
    const Answer answer = m_question();
    manager.release();
    if (answer == Answer::cancelAndQuit)
        requestForcedQuit();
    else
        manager.cancel();
}

QuitController::Answer QuitController::askWithMessageBox()
{
    QMessageBox box;
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(QMessageBox::Question);
    box.setText(tr("Un téléchargement est en cours."));
    box.setInformativeText(tr("Veux-tu l’annuler et fermer Orvanto ?"));
    QPushButton* keep = box.addButton(tr("Continuer le téléchargement"), QMessageBox::RejectRole);
    QPushButton* quit = box.addButton(tr("Annuler et quitter"), QMessageBox::AcceptRole);
    box.setDefaultButton(keep);
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == quit ? Answer::cancelAndQuit : Answer::keepDownloading;
}

} // namespace orvanto
