/*
 * Decides when a quit may go through. With no download running, requestQuit() and
 * requestForcedQuit() go straight to grant(); otherwise the quit passes through shutDown(), which
 * waits for the model's callback before it grants. The flags hold the state between calls:
 * m_asking while the question is open, m_pending while the download is being cancelled, m_forced
 * from the first forced request on, m_granted once the quit is given. They matter because the
 * modal question runs an event loop, in which further requests can arrive.
 */
#include "QuitController.h"

#include "DownloadModel.h"

#include <QApplication>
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

namespace {

const QString questionName = QStringLiteral("quitQuestion");

} // namespace

bool QuitController::requestQuit()
{
    if (m_granted) {
        m_quit();
        return true;
    }
    if (m_pending || m_asking)
        return false;
    if (!m_model || !m_model->isRunning()) {
        grant();
        return true;
    }
    m_asking = true;
    const Answer answer = m_question();
    m_asking = false;
    if (m_pending)
        return false; // a forced quit came while the question was shown
    // A withdrawn question answers keepDownloading, as closing the box counts as its escape
    // button; m_forced overrides that.
    if (answer == Answer::cancelAndQuit || m_forced)
        shutDown(m_forced);
    // Also false when the user chose to quit: the grant comes from the callback in shutDown().
    return false;
}

void QuitController::requestForcedQuit()
{
    m_forced = true;
    if (m_granted || m_pending)
        return;
    // The question goes; its answer is then overridden and the shutdown follows at once.
    if (m_asking)
        return withdrawQuestion();
    if (!m_model || !m_model->isRunning())
        return grant();
    shutDown(true);
}

void QuitController::grant()
{
    m_granted = true;
    m_quit();
}

void QuitController::withdrawQuestion()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Another modal dialog may be the active one; only the box that carries the question's name is
    // closed.
    if (box && box->objectName() == questionName)
        box->close();
}

void QuitController::shutDown(bool force)
{
    m_pending = true;
    m_forced = m_forced || force;
    // m_forced is read when the callback runs, so a forced request made during the wait still
    // counts. An engine that did not stop leaves the application open, unless the quit is forced.
    m_model->cancelForQuit([this](bool stopped) {
        m_pending = false;
        if (stopped || m_forced)
            grant();
    });
}

void QuitController::commitData(QSessionManager& manager)
{
    if (!m_model || !m_model->isRunning() || m_granted || m_pending)
        return; // nothing to ask: no download, or the quit is already on its way
    // Without leave to ask, or with the question already shown: the session ends regardless.
    if (m_asking || !manager.allowsInteraction())
        return requestForcedQuit();
    m_asking = true;
    const Answer answer = m_question();
    m_asking = false;
    // Ends the interaction that allowsInteraction() obtained, so that the session manager can go
    // on.
    manager.release();
    if (answer == Answer::cancelAndQuit || m_forced)
        requestForcedQuit();
    else
        manager.cancel();
}

QuitController::Answer QuitController::askWithMessageBox()
{
    QMessageBox box;
    box.setObjectName(questionName);
    box.setWindowModality(Qt::ApplicationModal);
    box.setIcon(QMessageBox::Question);
    box.setText(tr("Un téléchargement est en cours."));
    box.setInformativeText(tr("Veux-tu l’annuler et fermer Orvanto ?"));
    QPushButton* keep = box.addButton(tr("Continuer le téléchargement"), QMessageBox::RejectRole);
    QPushButton* quit = box.addButton(tr("Annuler et quitter"), QMessageBox::AcceptRole);
    box.setDefaultButton(keep);
    // Return, Escape and closing the box all keep the download.
    box.setEscapeButton(keep);
    box.exec();
    return box.clickedButton() == quit ? Answer::cancelAndQuit : Answer::keepDownloading;
}

} // namespace orvanto
