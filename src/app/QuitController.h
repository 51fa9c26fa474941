#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QSessionManager;

namespace orvanto {

class DownloadModel;

// Stands between every quit request and the end of the process: with a download running, it
// asks first, and quits only once the engine has stopped.
class QuitController : public QObject
{
    Q_OBJECT

public:
    enum class Answer
    {
        keepDownloading,
        cancelAndQuit
    };
    // The question to the user; a seam so tests answer it without a modal loop.
    using Question = std::function<Answer()>;
    using Quit = std::function<void()>;

    QuitController(Question question, Quit quit, QObject* parent = nullptr);

    // Given when the window's content is first shown; held weakly.
    void setModel(DownloadModel* model);

    // A quit from the window, the menu or the keyboard: asks when a download runs. False when
    // the application stays open.
    bool requestQuit();
    // A quit the user did not ask for here (a signal, a logout without interaction): no
    // question, and the process ends even when the engine could not be stopped, since the
    // launcher stops its group once Orvanto is gone.
    void requestForcedQuit();
    // The session manager's request at logout.
    void commitData(QSessionManager& manager);

    bool isPending() const { return m_pending; }
    // The quit function has been called: from now on nothing may ask again.
    bool isGranted() const { return m_granted; }

    static Answer askWithMessageBox();

private:
    void shutDown(bool force);
    void grant();
    void withdrawQuestion();

    Question m_question;
    Quit m_quit;
    QPointer<DownloadModel> m_model;
    bool m_asking = false;
    bool m_pending = false;
    bool m_forced = false;
    bool m_granted = false;
};

} // namespace orvanto
