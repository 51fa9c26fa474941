// Cancellation and the quit-time shutdown against engines that stop on SIGINT, on SIGTERM,
// only on SIGKILL, or not at all.

#include "ModelTestSupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString cancelled = u"Téléchargement annulé."_s;

// What cancelForQuit answered, and when, counted from the call.
struct QuitAnswers
{
    QElapsedTimer clock;
    QList<bool> answers;
    QList<qint64> times;

    std::function<void(bool)> ask()
    {
        clock.start();
        return [this](bool stopped) {
            answers.append(stopped);
            times.append(clock.elapsed());
        };
    }
};

qsizetype logCount(const DownloadModel& model, const QString& line)
{
    return model.log().count(line);
}

} // namespace

class CancelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase() { useTemporarySettings(m_settingsDir.path()); }

    void cancelEscalates_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("getsSigterm");
        QTest::addColumn<int>("earliestEnd"); // ms after cancel
        QTest::addColumn<int>("latestEnd");
        QTest::newRow("stops on SIGINT") << u"/wait"_s << false << 0 << 1500;
        QTest::newRow("stops on SIGTERM") << u"/ignore-sigint"_s << false << 3000 << 4500;
        QTest::newRow("stops on SIGKILL") << u"/ignore-all"_s << true << 5000 << 6500;
    }
    void cancelEscalates()
    {
        QFETCH(QString, path);
        QFETCH(bool, getsSigterm);
        QFETCH(int, earliestEnd);
        QFETCH(int, latestEnd);
        EngineRun run;
        QVERIFY(run.startWaiting(path) > 0);
        QElapsedTimer clock;
        clock.start();
        run.model->cancel();
        QVERIFY(run.model->isCancelling());
        QCOMPARE(run.model->status(), u"Annulation…"_s);

        if (getsSigterm) {
            QVERIFY(run.waitForLog(u"signal 15"_s));
            QCOMPARE_GE(clock.elapsed(), 3000);
            QCOMPARE_LE(clock.elapsed(), 4500);
        }
        QVERIFY(run.waitUntilIdle(10'000));
        QCOMPARE_GE(clock.elapsed(), earliestEnd);
        QCOMPARE_LE(clock.elapsed(), latestEnd);
        QCOMPARE(run.model->status(), cancelled);
        QCOMPARE(run.model->detail(), u"Tu peux modifier le lien ou réessayer. Les fichiers "
                                      u"partiels restent dans le dossier pour une éventuelle "
                                      u"reprise."_s);
        QVERIFY(!run.model->isCancelling() && !run.model->hasError());
        QVERIFY(!run.model->fraction());
        if (path == u"/wait"_s)
            QVERIFY(run.logHas(u"ERROR: Interrupted by user"_s));
        else
            QCOMPARE(logCount(*run.model, u"signal 2"_s), 1);
    }

    void cancellingTwiceSignalsTwice()
    {
        EngineRun run;
        QVERIFY(run.startWaiting(u"/ignore-sigint"_s) > 0);
        run.model->cancel();
        QVERIFY(run.waitForLog(u"signal 2"_s));
        run.model->cancel();
        QTRY_COMPARE(logCount(*run.model, u"signal 2"_s), 2);
        QVERIFY(run.waitUntilIdle(10'000));
        QCOMPARE(run.model->status(), cancelled);
    }

    void oldEscalationNeverTouchesANewerRun()
    {
        EngineRun run;
        QVERIFY(run.startWaiting(u"/wait"_s) > 0);
        QElapsedTimer clock;
        clock.start();
        run.model->cancel();
        QVERIFY(run.waitUntilIdle());
        QVERIFY(run.startWaiting(u"/ignore-all"_s) > 0);
        QVERIFY(clock.elapsed() < 3000);

        QTest::qWait(int(5500 - clock.elapsed()));
        QVERIFY(run.model->isRunning());
        QVERIFY(!run.logHas(u"signal"_s));

        bool stopped = false;
        run.model->cancelForQuit([&](bool answer) { stopped = answer; });
        QTRY_VERIFY_WITH_TIMEOUT(stopped, 10'000);
    }

    void lastStageStaysSilentWhileCancelling()
    {
        EngineRun run;
        QVERIFY(run.startWaiting(u"/stage-on-sigint"_s) > 0);
        QStringList statuses;
        connect(run.model.get(), &DownloadModel::statusChanged, this,
                [&] { statuses.append(run.model->status()); });
        run.model->cancel();
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(statuses, (QStringList{u"Annulation…"_s, cancelled}));
        QVERIFY(run.logHas(u"[Merger] Merging formats"_s));
    }

    void quitStopsTheEngine_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("earliest"); // ms after cancelForQuit
        QTest::addColumn<int>("latest");
        QTest::newRow("stops on SIGINT") << u"/wait"_s << 0 << 1500;
        QTest::newRow("stops on SIGTERM") << u"/ignore-sigint"_s << 2000 << 2500;
        QTest::newRow("stops on SIGKILL") << u"/ignore-all"_s << 3000 << 3500;
        // The launcher has already exited, but a child of the engine holds the group.
        QTest::newRow("orphaned child") << u"/orphan"_s << 2000 << 2500;
    }
    void quitStopsTheEngine()
    {
        QFETCH(QString, path);
        QFETCH(int, earliest);
        QFETCH(int, latest);
        EngineRun run;
        QVERIFY(run.startWaiting(path) > 0);
        if (path == u"/orphan"_s)
            QVERIFY(run.waitForLog(u"orphan waiting"_s));

        QuitAnswers quit;
        run.model->cancelForQuit(quit.ask());
        QVERIFY(quit.answers.isEmpty());
        QCOMPARE(run.model->status(), u"Annulation…"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!quit.answers.isEmpty(), 8000);
        QCOMPARE(quit.answers, QList<bool>{true});
        QCOMPARE_GE(quit.times.first(), earliest);
        QCOMPARE_LE(quit.times.first(), latest);
        QVERIFY(groupIsGone(run.groups.first()));
        QVERIFY(run.waitUntilIdle());
        QTest::qWait(300);
        QCOMPARE(quit.answers.size(), 1);
    }

    void quitGivesUpOnAGroupThatOutlivesSigkill()
    {
        EngineRun run;
        const pid_t group = run.startWaiting(u"/ignore-all"_s);
        QVERIFY(group > 0);
        // A zombie in the engine's group: nothing can end it but its parent, this test.
        const pid_t zombie = fork();
        if (zombie == 0) {
            setpgid(0, group);
            _exit(0);
        }
        setpgid(zombie, group);
        QTest::qWait(100);

        QuitAnswers quit;
        run.model->cancelForQuit(quit.ask());
        QTRY_VERIFY_WITH_TIMEOUT(!quit.answers.isEmpty(), 10'000);
        QCOMPARE(quit.answers, QList<bool>{false});
        QCOMPARE_GE(quit.times.first(), 5000);
        QCOMPARE_LE(quit.times.first(), 6500);
        QVERIFY(!run.model->isCancelling());
        QVERIFY(run.model->hasError());
        QCOMPARE(run.model->status(), u"Le moteur ne s’est pas encore arrêté."_s);
        QCOMPARE(run.model->detail(), u"Orvanto reste ouvert pour ne pas laisser un "
                                      u"téléchargement en arrière-plan. Réessaie d’annuler dans "
                                      u"quelques instants."_s);
        QVERIFY(run.waitUntilIdle()); // the launcher itself was killed at 3 s
        QTest::qWait(300);
        QCOMPARE(quit.answers.size(), 1);

        waitpid(zombie, nullptr, 0);
        QVERIFY(groupIsGone(group));
    }
};

QTEST_GUILESS_MAIN(CancelTest)
#include "CancelTest.moc"
