// Every way to quit: nothing running, keeping the download, cancelling with an engine that
// stops and with one that cannot be stopped, a second request while one is pending, and a
// real SIGTERM.

#include "AppTestSupport.h"
#include "QuitController.h"
#include "SignalQuit.h"

#include <QTest>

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
        const pid_t group = run.startWaiting(u"/ignore-all"_s);
        QVERIFY(group > 0);
        const pid_t zombie = spawnIntoGroup(group, {"/bin/true"}); // outlives every signal
        QVERIFY(zombie > 0);
        quitting.controller.requestQuit();
        QVERIFY(waitUntil([&] { return !quitting.controller.isPending(); }, 10'000));
        QCOMPARE(quitting.quits, 0);
        QVERIFY(run.model->hasError());
        QCOMPARE(run.model->status(), u"Le moteur ne s’est pas encore arrêté."_s);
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
