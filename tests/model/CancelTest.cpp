// Cancellation and the quit-time shutdown against engines that stop on SIGINT, on SIGTERM,
// only on SIGKILL, or not at all.

#include "ModelTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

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

// A process of this test's in another process group, that notes the signals it gets and only
// ends on SIGKILL.
class GroupMember
{
public:
    GroupMember(pid_t group, const QString& notes)
        : m_notes(notes), m_group(group),
          m_pid(spawnIntoGroup(group, {"/bin/sh", "-c",
                                       "exec 2>/dev/null; trap 'echo INT >> \"$0\"' INT; "
                                       "trap 'echo TERM >> \"$0\"' TERM; "
                                       "echo ready > \"$0.ready\"; while :; do sleep 0.05; done",
                                       notes.toStdString()}))
    {}
    ~GroupMember()
    {
        // The shell and its sleeps, which come to this test when the shell dies.
        kill(-m_group, SIGKILL);
        while (m_pid > 0 && waitpid(-m_group, nullptr, 0) > 0) {
        }
    }
    bool waitUntilReady() const
    {
        return m_pid > 0 && waitUntil([&] { return QFile::exists(m_notes + u".ready"_s); }, 5000);
    }
    bool isAlive() const { return waitpid(m_pid, nullptr, WNOHANG) == 0; }
    QString signalsReceived() const
    {
        QFile file(m_notes);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QString m_notes;
    pid_t m_group;
    pid_t m_pid;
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
        QTest::addColumn<int>("latestEnd");   // before the next step, or well after the last
        QTest::newRow("stops on SIGINT") << u"/wait"_s << false << 0 << 3000;
        QTest::newRow("stops on SIGTERM") << u"/ignore-sigint"_s << false << 3000 << 5000;
        QTest::newRow("stops on SIGKILL") << u"/ignore-all"_s << true << 5000 << 9000;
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
            QCOMPARE_LE(clock.elapsed(), 5000);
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

    // The old run's group stays alive past its end through a member that is not the
    // launcher's (only the identity test can then keep the old steps quiet), and the newer run
    // is alive when they are due.
    void oldEscalationNeverTouchesANewerRun_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("newRunBy");   // ms after cancel
        QTest::addColumn<int>("watchUntil"); // ms after cancel: past the old step
        QTest::newRow("ended on SIGINT, step at 3 s") << u"/wait"_s << 3000 << 3600;
        QTest::newRow("ended on SIGTERM, step at 5 s") << u"/ignore-sigint"_s << 5000 << 5600;
    }
    void oldEscalationNeverTouchesANewerRun()
    {
        QFETCH(QString, path);
        QFETCH(int, newRunBy);
        QFETCH(int, watchUntil);
#ifdef ORVANTO_POSIX_PROCESS_CORE
        QSKIP("Without a subreaper the launcher waits for every member of its group, so a "
              "member from elsewhere keeps the old run current: no newer run can start");
#endif
        EngineRun run;
        const pid_t oldGroup = run.startWaiting(path);
        QVERIFY(oldGroup > 0);
        QTemporaryDir dir;
        const GroupMember member(oldGroup, dir.filePath(u"signals"_s));
        QVERIFY(member.waitUntilReady());

        QElapsedTimer clock;
        clock.start();
        run.model->cancel();
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(run.model->status(), cancelled);
        QVERIFY(run.startWaiting(u"/ignore-all"_s) > 0);
        QCOMPARE_LT(clock.elapsed(), newRunBy);

        QTest::qWait(int(watchUntil - clock.elapsed()));
        QVERIFY(run.model->isRunning());
        QVERIFY(!run.logHas(u"signal"_s));
        QVERIFY(member.isAlive());
        // The SIGINT of the cancel, and the SIGTERM at 3 s while the run was still current.
        QCOMPARE(member.signalsReceived(), path == u"/wait"_s ? u"INT\n"_s : u"INT\nTERM\n"_s);

        QuitAnswers quit;
        run.model->cancelForQuit(quit.ask());
        QTRY_VERIFY_WITH_TIMEOUT(!quit.answers.isEmpty(), 10'000);
        QCOMPARE(quit.answers, QList<bool>{true});
    }

    void outputDuringACancel()
    {
        EngineRun run;
        QVERIFY(run.startWaiting(u"/report-on-sigint"_s) > 0);
        // Each change as an observer sees it: the whole state at the moment of the signal.
        QStringList seen;
        connect(run.model.get(), &DownloadModel::detailChanged, this,
                [&] { seen.append(run.model->status() + u" | "_s + run.model->detail()); });
        connect(run.model.get(), &DownloadModel::titleChanged, this,
                [&] { seen.append(run.model->status() + u" | "_s + run.model->title()); });
        run.model->cancel();
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(seen, (QStringList{
                           u"Annulation… | Le téléchargement continue…"_s,
                           u"Téléchargement en cours… | Après l’annulation"_s,
                           cancelled + u" | Tu peux modifier le lien ou réessayer. Les fichiers "
                                       u"partiels restent dans le dossier pour une éventuelle "
                                       u"reprise."_s,
                       }));
        // It exited 0, and was still a cancel.
        QCOMPARE(run.model->status(), cancelled);
        QVERIFY(!run.model->hasError());
        QVERIFY(!run.model->fraction());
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
        QTest::addColumn<int>("latest");   // before the next step, or well after the last
        QTest::newRow("stops on SIGINT") << u"/wait"_s << 0 << 2000;
        QTest::newRow("stops on SIGTERM") << u"/ignore-sigint"_s << 2000 << 3000;
        QTest::newRow("stops on SIGKILL") << u"/ignore-all"_s << 3000 << 7000;
        // The launcher has already exited, but a child of the engine holds the group.
        QTest::newRow("orphaned child") << u"/orphan"_s << 2000 << 3000;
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

    // The group outlives every signal (a zombie of this test's in it) and an escaped child
    // of the engine keeps the pipe open, so the run is still current when the watch gives up.
    void quitGivesUpWhileTheEngineLives_data()
    {
        QTest::addColumn<bool>("cancelAgain");
        QTest::addColumn<QString>("endStatus");
        QTest::newRow("later end is not a cancel")
            << false << u"Ce lien n’a pas pu être téléchargé."_s;
        QTest::newRow("cancelled again after the give-up") << true << cancelled;
    }
    void quitGivesUpWhileTheEngineLives()
    {
        QFETCH(bool, cancelAgain);
        QFETCH(QString, endStatus);
        EngineRun run;
        const pid_t group = run.startWaiting(u"/escape"_s);
        QVERIFY(group > 0);
        QVERIFY(run.waitForLog(u"escaped pid "_s));
        const pid_t escaped = run.logLine(u"escaped pid "_s).section(u' ', 2, 2).toInt();
        const pid_t zombie = spawnIntoGroup(group, {"/bin/true"});
        QVERIFY(zombie > 0);

        QuitAnswers quit;
        bool cancellingAtGiveUp = true;
        connect(run.model.get(), &DownloadModel::statusChanged, this, [&] {
            if (run.model->status() == u"Le moteur ne s’est pas encore arrêté."_s)
                cancellingAtGiveUp = run.model->isCancelling() || !run.model->isRunning();
        });
        run.model->cancelForQuit(quit.ask());
        QTRY_VERIFY_WITH_TIMEOUT(!quit.answers.isEmpty(), 10'000);
        QCOMPARE(quit.answers, QList<bool>{false});
        QCOMPARE_GE(quit.times.first(), 5000);
        QCOMPARE_LE(quit.times.first(), 6500);
        QVERIFY(!cancellingAtGiveUp);
        QVERIFY(run.model->isRunning()); // the engine's output is still open
        QVERIFY(!run.model->isCancelling());
        QVERIFY(run.model->hasError());
        QCOMPARE(run.model->detail(), u"Orvanto reste ouvert pour ne pas laisser un "
                                      u"téléchargement en arrière-plan. Réessaie d’annuler dans "
                                      u"quelques instants."_s);
        QTest::qWait(300);
        QCOMPARE(quit.answers.size(), 1);

        if (cancelAgain)
            run.model->cancel();
        kill(escaped, SIGKILL);
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(run.model->status(), endStatus);
        QVERIFY(run.model->hasError()); // a failure, or a cancel that leaves it as it was
        waitpid(zombie, nullptr, 0);
        QVERIFY(groupIsGone(group));
    }

    // A launcher that has left its own group for this test's: only the SIGKILL to the launcher
    // itself at 3 s can end it.
    void quitKillsALauncherOutsideItsGroup()
    {
        EngineRun run;
        run.bundle.replaceLauncher(u"#!/usr/bin/python3\n"
                                   u"import os, signal, time\n"
                                   u"os.setpgid(0, os.getpgid(os.getppid()))\n"
                                   u"for s in (signal.SIGINT, signal.SIGTERM):\n"
                                   u"    signal.signal(s, signal.SIG_IGN)\n"
                                   u"print('ready group', os.getpgrp(), flush=True)\n"
                                   u"time.sleep(30)\n"_s);
        QVERIFY(run.startWaiting(u"/wait"_s) > 0);
        run.groups.clear();
        QuitAnswers quit;
        run.model->cancelForQuit(quit.ask());
        QTRY_VERIFY_WITH_TIMEOUT(!quit.answers.isEmpty(), 10'000);
        QCOMPARE(quit.answers, QList<bool>{true});
        QCOMPARE_GE(quit.times.first(), 3000);
        QCOMPARE_LE(quit.times.first(), 3500);
        QVERIFY(run.waitUntilIdle());
    }
};

QTEST_GUILESS_MAIN(CancelTest)
#include "CancelTest.moc"
