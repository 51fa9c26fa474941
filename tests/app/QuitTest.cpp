// Every way to quit: nothing running, keeping the download, cancelling with an engine that
// stops and with one that cannot be stopped, a second request while one is pending, and a
// real SIGTERM.

#include "AppTestSupport.h"
#include "QuitController.h"
#include "SignalQuit.h"
#include "window/MainWindow.h"
#include "window/StatusBlock.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sys/wait.h>

#include <csignal>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A quit controller whose question answers `answer` and counts how often it was asked.
struct Quitting
{
    explicit Quitting(EngineRun& run,
                      QuitController::Answer answer = QuitController::Answer::cancelAndQuit)
        : controller([this, answer] { return ++questions, answer; }, [this] { ++quits; })
    {
        controller.setModel(run.model.get());
    }
    int questions = 0;
    int quits = 0;
    QuitController controller;
};

// The window with the real quit function; an event loop that does not end within `timeoutMs`
// ends with status 1.
struct RealQuit
{
    explicit RealQuit(QuitController::Question question)
        : quit(std::move(question), [] { QApplication::quit(); })
    {
        quit.setModel(run.model.get());
        window.show();
    }
    static int exec(int timeoutMs = 30'000)
    {
        QTimer::singleShot(timeoutMs, qApp, [] { QApplication::exit(1); });
        return QApplication::exec();
    }
    EngineRun run;
    QuitController quit;
    TestUpdater updates{*run.model};
    MainWindow window{*run.model, run.services, updates.updater, quit};
};

void killEscapedChild(const EngineRun& run)
{
    const QString line = run.logLine(u"escaped pid "_s);
    if (!line.isEmpty())
        ::kill(line.section(u' ', 2).toInt(), SIGKILL);
}

} // namespace

class QuitTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase() { useTemporarySettings(m_settingsDir.path()); }

    void nothingRunningQuitsAtOnce()
    {
        EngineRun run;
        Quitting quitting(run);
        QVERIFY(quitting.controller.requestQuit());
        QCOMPARE(quitting.quits, 1);
        QCOMPARE(quitting.questions, 0);

        // Before the model is handed over, likewise.
        QuitController early([] { return QuitController::Answer::keepDownloading; }, [] {});
        QVERIFY(early.requestQuit());
    }

    void keepingTheDownloadChangesNothing()
    {
        EngineRun run;
        Quitting quitting(run, QuitController::Answer::keepDownloading);
        QVERIFY(run.startWaiting(u"/wait"_s) > 0);
        QVERIFY(!quitting.controller.requestQuit());
        QCOMPARE(quitting.questions, 1);
        QTest::qWait(200);
        QCOMPARE(quitting.quits, 0);
        QVERIFY(run.model->isRunning() && !run.model->isCancelling());
        run.model->cancel();
    }

    void cancelAndQuitWaitsForTheEngine()
    {
        EngineRun run;
        Quitting quitting(run);
        QVERIFY(run.startWaiting(u"/ignore-sigint"_s) > 0);
        QVERIFY(!quitting.controller.requestQuit());
        QVERIFY(quitting.controller.isPending());
        // A second request while one is pending neither asks nor cancels again.
        QVERIFY(!quitting.controller.requestQuit());
        QCOMPARE(quitting.questions, 1);
        QCOMPARE(quitting.quits, 0);
        QVERIFY(waitUntil([&] { return quitting.quits == 1; }, 5000)); // SIGTERM at 2 s
        QCOMPARE(run.model->log().count(u"signal 2"_s), 1);
        QTest::qWait(200);
        QCOMPARE(quitting.quits, 1);
    }

    void anEngineThatCannotBeStoppedKeepsTheApplicationOpen()
    {
        EngineRun run;
        Quitting quitting(run);
        StatusBlock block(*run.model);
        auto& status = *child<QLabel>(block, "statusLabel");
        const pid_t group = run.startWaiting(u"/ignore-all"_s);
        QVERIFY(group > 0);
        const pid_t zombie = spawnIntoGroup(group, {"/bin/true"}); // outlives every signal
        QVERIFY(zombie > 0);
        quitting.controller.requestQuit();
        QVERIFY(waitUntil([&] { return !quitting.controller.isPending(); }, 10'000));
        QCOMPARE(quitting.quits, 0);
        QVERIFY(run.model->hasError());
        QCOMPARE(run.model->status(), u"Le moteur ne s’est pas encore arrêté."_s);
        QCOMPARE(status.palette().color(QPalette::WindowText), QColor(0xFF, 0x9F, 0x0A));
        // The user may try again: the question comes back.
        waitpid(zombie, nullptr, 0);
        QVERIFY(run.waitUntilIdle());
        QVERIFY(quitting.controller.requestQuit());
        QCOMPARE(quitting.quits, 1);
    }

    void sigtermQuitsWithoutAQuestion()
    {
        EngineRun run;
        Quitting quitting(run, QuitController::Answer::keepDownloading);
        SignalQuit signalQuit;
        connect(&signalQuit, &SignalQuit::received, &quitting.controller,
                [&] { quitting.controller.requestForcedQuit(); });
        QVERIFY(run.startWaiting(u"/wait"_s) > 0);
        QVERIFY(::raise(SIGTERM) == 0);
        QVERIFY(waitUntil([&] { return quitting.quits == 1; }, 5000));
        QCOMPARE(quitting.questions, 0);
        QVERIFY(!run.model->isRunning() || run.waitUntilIdle());
        QCOMPARE(run.model->status(), u"Téléchargement annulé."_s);
    }

    // With the real quit function, which closes every window first: closing the window with
    // nothing running ends the application; during a download it asks.
    void closingTheWindowQuitsOrAsks()
    {
        {
            int questions = 0;
            RealQuit app([&] { return ++questions, QuitController::Answer::keepDownloading; });
            QTimer::singleShot(0, &app.window, [&] { app.window.close(); });
            QCOMPARE(RealQuit::exec(), 0);
            QCOMPARE(questions, 0);
        }
        int questions = 0;
        RealQuit app([&] { return ++questions, QuitController::Answer::keepDownloading; });
        QVERIFY(app.run.startWaiting(u"/wait"_s) > 0);
        app.window.close();
        QCOMPARE(questions, 1);
        QVERIFY(app.window.isVisible());
        QVERIFY(app.run.model->isRunning() && !app.run.model->isCancelling());
        app.run.model->cancel();
        QVERIFY(app.run.waitUntilIdle());
    }

    // Once granted, the quit never comes back to the question, even when the model still
    // reports a run (a child that escaped the group holds the output open).
    void aGrantedQuitNeverAsksAgain()
    {
        int questions = 0;
        RealQuit app([&] { return ++questions, QuitController::Answer::cancelAndQuit; });
        QVERIFY(app.run.startWaiting(u"/escape"_s) > 0);
        QVERIFY(app.run.waitForLog(u"escaped pid "_s));
        QTimer::singleShot(0, &app.window, [&] { app.window.close(); });
        const int status = RealQuit::exec();
        killEscapedChild(app.run);
        QCOMPARE(status, 0);
        QCOMPARE(questions, 1);
        QVERIFY(app.quit.isGranted());
        QVERIFY(app.run.waitUntilIdle());
    }

    // A signal while the real question is shown closes it and shuts down at once; the answer
    // that never came cannot keep Orvanto open.
    void aSignalClosesTheQuestion()
    {
        RealQuit app(&QuitController::askWithMessageBox);
        SignalQuit signalQuit;
        connect(&signalQuit, &SignalQuit::received, &app.quit,
                [&] { app.quit.requestForcedQuit(); });
        QVERIFY(app.run.startWaiting(u"/wait"_s) > 0);
        bool asked = false;
        QTimer::singleShot(0, &app.window, [&] { app.window.close(); });
        QTimer::singleShot(500, &app.window, [&] {
            asked = QApplication::activeModalWidget() != nullptr;
            ::raise(SIGTERM);
        });
        QCOMPARE(RealQuit::exec(), 0);
        QVERIFY(asked);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(app.run.waitUntilIdle());
        QCOMPARE(app.run.model->status(), u"Téléchargement annulé."_s);
    }

    // The real question: "Continuer le téléchargement" is the default, and Escape answers it.
    void theQuestionKeepsDownloadingByDefault()
    {
        QString defaultButton;
        QTimer::singleShot(200, qApp, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            defaultButton = box->defaultButton()->text();
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QCOMPARE(QuitController::askWithMessageBox(), QuitController::Answer::keepDownloading);
        QCOMPARE(defaultButton, u"Continuer le téléchargement"_s);
    }

    void forcedQuitEndsEvenWhenTheEngineOutlivesTheTimetable()
    {
        EngineRun run;
        Quitting quitting(run);
        const pid_t group = run.startWaiting(u"/ignore-all"_s);
        const pid_t zombie = spawnIntoGroup(group, {"/bin/true"});
        quitting.controller.requestForcedQuit();
        QVERIFY(waitUntil([&] { return quitting.quits == 1; }, 10'000));
        QCOMPARE(quitting.questions, 0);
        waitpid(zombie, nullptr, 0);
    }
};

QTEST_MAIN(QuitTest)
#include "QuitTest.moc"
