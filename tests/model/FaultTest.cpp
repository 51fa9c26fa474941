// Engines and owners that misbehave or die: the outcome is reported, memory stays within bounds,
// and no engine is left behind.

#include "ModelTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <sys/prctl.h>

#include <csignal>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// What the owner may grow by during a flood: the log (80 lines of at most 1800 characters),
// the line splitter's buffer (256 KiB), one read and the allocator's slack.
constexpr long maxGrowthKib = 8 * 1024;

} // namespace

class FaultTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase()
    {
        useTemporarySettings(m_settingsDir.path());
        prctl(PR_SET_CHILD_SUBREAPER, 1); // the launchers of killed owners come here
    }

    void engineKilledMidRunIsAFailure()
    {
        EngineRun run;
        QVERIFY(run.startWaiting(u"/wait"_s) > 0);
        const pid_t engine = run.logLine(u"ready group "_s).section(u' ', 4, 4).toInt();
        QVERIFY(engine > 0);
        QCOMPARE(kill(engine, SIGKILL), 0);
        QVERIFY(run.waitUntilIdle());
        QVERIFY(run.model->hasError());
        QCOMPARE(run.model->status(), u"Ce lien n’a pas pu être téléchargé."_s);
    }

    // Deaf to SIGINT and silent from the start: the cancel still ends it, by SIGTERM.
    void hungEngineIsCancelled()
    {
        EngineRun run;
        run.startLink(u"/silent"_s);
        QVERIFY(run.model->isRunning());
        QTest::qWait(300);
        run.model->cancel();
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(run.model->status(), u"Téléchargement annulé."_s);
        QVERIFY(run.model->log().isEmpty());
    }

    // Killed owners run no code at all: only the launcher can stop the group.
    void killedOwnerLeavesNoEngine_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("engine stops on SIGTERM") << u"/wait"_s;
        QTest::newRow("engine ignores SIGTERM") << u"/ignore-all"_s;
        QTest::newRow("engine's child outlives it") << u"/orphan"_s;
    }
    void killedOwnerLeavesNoEngine()
    {
        QFETCH(QString, link);
        QProcess owner;
        owner.start(QStringLiteral(ORVANTO_MODEL_OWNER), {u"hold"_s, link});
        QVERIFY(owner.waitForStarted());
        QByteArray output;
        QVERIFY(waitUntil(
            [&] {
                output += owner.readAllStandardOutput();
                return output.contains('\n');
            },
            10'000));
        const pid_t group = pid_t(valueAfter(output, "ready group"));
        QVERIFY2(group > 0, output.constData());

        QElapsedTimer clock;
        clock.start();
        owner.kill();
        QVERIFY(owner.waitForFinished(5000));
        QVERIFY(reapUntilGone(group, 10'000));
        QCOMPARE_LE(clock.elapsed(), 5000);
    }

    // How late the owner's timers run during the flood is a speed figure: download_model_bench.
    void floodKeepsMemoryInBounds_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("256 MiB in short lines") << u"/volume?mib=256&width=80"_s;
        QTest::newRow("256 MiB in lines past the cap") << u"/volume?mib=256&width=300000"_s;
    }
    void floodKeepsMemoryInBounds()
    {
        QFETCH(QString, link);
        QProcess owner;
        owner.start(QStringLiteral(ORVANTO_MODEL_OWNER), {u"measure"_s, link});
        QVERIFY(owner.waitForFinished(600'000));
        const QByteArray output = owner.readAllStandardOutput();
        QCOMPARE(owner.exitCode(), 0);
        QVERIFY2(output.endsWith("C’est téléchargé !\n"), output.constData());
        qInfo("%s", output.constData());

#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer keeps freed memory in quarantine: no memory figure here");
#endif
        const long startKib = valueAfter(output, "rss-start");
        QVERIFY(startKib > 0);
        QCOMPARE_LE(valueAfter(output, "rss-peak") - startKib, maxGrowthKib);
    }
};

QTEST_GUILESS_MAIN(FaultTest)
#include "FaultTest.moc"
