// The launcher on its own, through EngineProcess: its process group, the mirrored exit, the
// signals it survives, and the group it stops when Orvanto dies.

#include "EngineProcess.h"
#include "ModelTestSupport.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>

using namespace orvanto;
using namespace Qt::Literals::StringLiterals;

namespace {

const std::string launcher = ORVANTO_ENGINE_RUNNER;

std::shared_ptr<EngineProcess> runShell(const std::string& script)
{
    auto process =
        EngineProcess::spawn(launcher, {"/bin/sh", "-c", script}, {"PATH=/usr/bin:/bin"});
    if (!process)
        qFatal("spawn failed: %s", std::strerror(process.error()));
    return *process;
}

std::string readAll(EngineProcess& process)
{
    std::string output;
    char buffer[4096];
    for (ssize_t n; (n = read(process.outputFd(), buffer, sizeof buffer)) > 0;)
        output.append(buffer, std::size_t(n));
    return output;
}

pid_t groupOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    for (int i = 0; i < 5 && stat >> field; ++i) {
    }
    return std::stoi(field);
}

} // namespace

class EngineRunnerTest : public QObject
{
    Q_OBJECT

private slots:
    void mirrorsTheEnginesEnd_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("status");
        QTest::newRow("success") << u"exit 0"_s << 0;
        QTest::newRow("exit code") << u"exit 7"_s << 7;
        QTest::newRow("SIGINT, default disposition") << u"kill -INT $$; sleep 5"_s << SIGINT;
        QTest::newRow("SIGTERM") << u"kill -TERM $$; sleep 5"_s << SIGTERM;
        QTest::newRow("SIGKILL") << u"kill -KILL $$"_s << SIGKILL;
        QTest::newRow("SIGSEGV") << u"kill -SEGV $$"_s << SIGSEGV;
    }
    void mirrorsTheEnginesEnd()
    {
        QFETCH(QString, script);
        QFETCH(int, status);
        const auto process = runShell(script.toStdString());
        QCOMPARE(process->waitForExit(), status);
        QVERIFY(!process->isRunning());
    }

    void engineSharesTheLaunchersOwnGroupAndOnePipe()
    {
        const auto process = runShell("read -r a b c d group rest < /proc/$$/stat; "
                                      "echo \"$group\"; echo oops >&2; cat");
        const std::string output = readAll(*process);
        QCOMPARE(process->waitForExit(), 0);
        QCOMPARE(output, std::to_string(process->pid()) + "\noops\n"); // stdin is /dev/null
    }

    void launcherSurvivesSigintAndSigtermSentToItAlone()
    {
        const auto process = runShell("trap 'echo engine got INT' INT; sleep 0.5; exit 3");
        QTest::qWait(100);
        kill(process->pid(), SIGINT);
        kill(process->pid(), SIGTERM);
        QCOMPARE(process->waitForExit(), 3);
        QCOMPARE(readAll(*process), std::string());
    }

    void groupSignalReachesEveryMember()
    {
        // A grandchild: the launcher never signals it, only the group signal reaches it.
        const auto process = runShell("sleep 30 & wait");
        QTest::qWait(200);
        QVERIFY(EngineProcess::signalGroup(process->pid(), SIGTERM));
        QVERIFY(QTest::qWaitFor([&] { return !process->isRunning(); }, 5000));
        QVERIFY(QTest::qWaitFor([&] { return EngineProcess::groupIsGone(process->pid()); }, 5000));
    }

    void waitsForEveryDescendantAndHidesItsContract()
    {
        // Neither contract variable nor the lifeline reaches the engine. (Without a lifeline,
        // descriptor 3 may be one this test inherited.)
#ifdef ORVANTO_POSIX_PROCESS_CORE
        const std::string lifeline = "[ -e /proc/$$/fd/3 ] && echo fd 3 open; ";
#else
        const std::string lifeline;
#endif
        const auto process = runShell(
            "echo ${ORVANTO_LAUNCHER_PARENT:-unset} ${ORVANTO_LAUNCHER_LIFELINE:-unset}; " +
            lifeline + "(sleep 0.3; echo helper done) & exit 5");
        QCOMPARE(process->waitForExit(), 5);
        // The helper had ended before the launcher did: its line is already in the pipe.
        fcntl(process->outputFd(), F_SETFL, O_NONBLOCK);
        QCOMPARE(readAll(*process), std::string("unset unset\nhelper done\n"));
    }

    void startsNothingWhenOrvantoIsAlreadyGone()
    {
        // Each build reads its own half of the contract: the parent Orvanto named is not the
        // launcher's parent (it died before the launcher could ask for a death signal), and
        // the lifeline is at its end already.
        QProcess launcherProcess;
        launcherProcess.start(u"/bin/sh"_s,
                              {u"-c"_s,
                               u"ORVANTO_LAUNCHER_PARENT=1 ORVANTO_LAUNCHER_LIFELINE=3 "
                               u"exec \"$0\" /bin/sh -c 'echo engine started' 3</dev/null"_s,
                               QString::fromStdString(launcher)});
        QVERIFY(launcherProcess.waitForFinished(5000));
        QCOMPARE(launcherProcess.exitCode(), 1);
        QCOMPARE(launcherProcess.readAllStandardOutput(), QByteArray());
    }

    void orvantoDyingStopsTheWholeGroup_data()
    {
        QTest::addColumn<QString>("engine"); // prints "engine PID" of a process to watch
        QTest::addColumn<bool>("dieAtOnce"); // Orvanto dies right after starting it
        QTest::addColumn<int>("earliest");   // ms after Orvanto died
        QTest::addColumn<int>("latest");
        QTest::newRow("stops on SIGTERM")
            << u"echo engine $$; exec sleep 30"_s << false << 0 << 1500;
        QTest::newRow("ignores SIGTERM")
            << u"trap '' TERM; echo engine $$; exec sleep 30"_s << false << 2000 << 3500;
        QTest::newRow("helper outlives the engine")
            << u"sh -c 'trap \"\" TERM; echo engine $$; while :; do sleep 1; done' & exit 0"_s
            << false << 2000 << 3500;
        // Either it saw Orvanto gone and started nothing, or the engine had started and needs
        // the SIGKILL at 2 s.
        QTest::newRow("Orvanto dies during the start")
            << u"trap '' TERM; exec sleep 30"_s << true << 0 << 3500;
    }
    void orvantoDyingStopsTheWholeGroup()
    {
        QFETCH(QString, engine);
        QFETCH(bool, dieAtOnce);
        QFETCH(int, earliest);
        QFETCH(int, latest);
        // Orphans come to this process, which reaps them at once as a desktop's init does.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        // Orvanto's stand-in: a shell that starts the launcher as Orvanto does, then dies by
        // SIGKILL. It speaks both halves of the contract: it names itself as the parent, and
        // it alone holds the write end of the lifeline, a FIFO here.
        const QString then = dieAtOnce ? u"kill -KILL $$"_s : u"wait"_s;
        QTemporaryDir folder;
        QProcess orvanto;
        orvanto.setWorkingDirectory(folder.path());
        orvanto.start(u"/bin/sh"_s,
                      {u"-c"_s,
                       u"mkfifo lifeline; ORVANTO_LAUNCHER_PARENT=$$ ORVANTO_LAUNCHER_LIFELINE=3 "
                       u"\"$0\" /bin/sh -c \"$1\" 3<lifeline & exec 4>lifeline; "
                       u"echo launcher $!; "_s +
                           then,
                       QString::fromStdString(launcher), engine});
        const int lines = dieAtOnce ? 1 : 2;
        QByteArray output;
        QVERIFY(QTest::qWaitFor(
            [&] {
                orvanto.waitForReadyRead(50);
                output += orvanto.readAllStandardOutput();
                return output.count('\n') == lines;
            },
            5000));
        const auto pidAfter = [&](const QByteArray& label) {
            const qsizetype at = output.indexOf(QByteArray(label + ' ')) + label.size() + 1;
            return pid_t(output.mid(at, output.indexOf('\n', at) - at).toInt());
        };
        const pid_t group = pidAfter("launcher");
        QVERIFY(group > 0);
        if (!dieAtOnce) {
            QVERIFY(pidAfter("engine") > 0);
            QCOMPARE(groupOf(pidAfter("engine")), group);
        }

        QElapsedTimer clock;
        clock.start();
        if (!dieAtOnce)
            orvanto.kill();
        QVERIFY(orvanto.waitForFinished(5000));
        QVERIFY(test::reapUntilGone(group, 10'000));
        QCOMPARE_GE(clock.elapsed(), earliest);
        QCOMPARE_LE(clock.elapsed(), latest);
    }
};

QTEST_GUILESS_MAIN(EngineRunnerTest)
#include "EngineRunnerTest.moc"
