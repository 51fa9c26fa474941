// One Orvanto per user, with the real executable: a later launch hands its link over and ends,
// two launches at once open one window, a busy first instance gets no second window beside it,
// hostile clients of the socket cannot hold it, and a runtime folder Qt rejects is replaced by a
// private one.

#include "SingleInstance.h"

#include "AppTestSupport.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

using namespace orvanto;
using namespace Qt::Literals::StringLiterals;

namespace {

// A real Orvanto started with its runtime folder, home and settings in `folder`.
std::unique_ptr<QProcess> launch(const QString& folder, const QString& runtime,
                                 const QStringList& arguments = {},
                                 const std::function<void(QProcessEnvironment&)>& adjust = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    environment.insert(u"HOME"_s, folder);
    environment.insert(u"XDG_CONFIG_HOME"_s, folder + u"/config"_s);
    environment.remove(u"XDG_CACHE_HOME"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    if (adjust)
        adjust(environment);
    process->setProcessEnvironment(environment);
    process->start(QStringLiteral(ORVANTO_EXECUTABLE), arguments);
    return process;
}

bool ends(QProcess& process, int timeoutMs)
{
    return QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
}

bool endedWith(QProcess& process, int status)
{
    return process.state() == QProcess::NotRunning &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == status;
}

// Ends a real Orvanto that has its window open and no download: SIGTERM quits it.
void quit(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    if (!ends(process, 10'000))
        process.kill();
    process.waitForFinished();
}

} // namespace

class SingleInstanceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;

    QString socketPath() const { return m_runtime.path() + u"/orvanto.socket"_s; }

    // Runs the real executable as a second launch; true when it ended with status 0.
    bool handOverFromASecondLaunch(const QStringList& arguments)
    {
        const auto second = launch(m_home.path(), m_runtime.path(), arguments);
        // The first instance answers from its event loop, which runs while we wait.
        return ends(*second, 15'000) && endedWith(*second, 0);
    }

private slots:
    void initTestCase() { qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path())); }

    void secondLaunchHandsOverItsLink_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("link");
        QTest::newRow("with a link")
            << QStringList{u"https://video.example/a b"_s} << u"https://video.example/a b"_s;
        QTest::newRow("without") << QStringList() << QString();
    }
    void secondLaunchHandsOverItsLink()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, link);
        QCOMPARE(SingleInstance::defaultFolder(), m_runtime.path());
        SingleInstance running(m_runtime.path());
        QCOMPARE(running.claim({}), SingleInstance::Claim::first);
        QVERIFY(running.listen());
        QSignalSpy activated(&running, &SingleInstance::activated);

        QVERIFY(handOverFromASecondLaunch(arguments));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(), link);
    }

    // The lock comes before anything is built: a launch that hands its link over makes no
    // widget at all, so no window can flash.
    void aHandOverBuildsNoWindow()
    {
        SingleInstance running(m_runtime.path());
        QCOMPARE(running.claim({}), SingleInstance::Claim::first);
        QVERIFY(running.listen());
        QSignalSpy activated(&running, &SingleInstance::activated);
        QProcess probe;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        probe.setProcessEnvironment(environment);
        probe.start(QStringLiteral(ORVANTO_HAND_OVER_PROBE), {u"https://e.example/"_s});
        QVERIFY(ends(probe, 15'000));
        QCOMPARE(probe.readAllStandardOutput().trimmed(), "handedOver widgets 0");
        QCOMPARE(activated.size(), 1);
    }

    void crashLeftoversAreReplaced()
    {
        // A socket file that nobody listens on any more and a lock of a process that is gone,
        // as a crash leaves them.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        QVERIFY(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        close(fd);
        QProcess gone;
        gone.start(u"/bin/true"_s);
        QVERIFY(gone.waitForFinished());
        QFile lock(m_runtime.path() + u"/orvanto.lock"_s);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(gone.processId()) + "\norvanto\n" +
                   QSysInfo::machineHostName().toUtf8() + '\n');
        lock.close();

        QVERIFY(!SingleInstance::handOver(socketPath(), QString()));
        SingleInstance instance(m_runtime.path());
        QCOMPARE(instance.claim({}), SingleInstance::Claim::first);
        QVERIFY(instance.listen());
        QSignalSpy activated(&instance, &SingleInstance::activated);
        QVERIFY(handOverFromASecondLaunch({}));
        QCOMPARE(activated.size(), 1);
    }

    // Two launches at the same moment: one window, which the other hands its link to.
    void simultaneousLaunchesOpenOneWindow()
    {
        for (int round = 0; round < 10; ++round) {
            QTemporaryDir runtime;
            const auto a = launch(m_home.path(), runtime.path(), {u"https://a.example/"_s});
            const auto b = launch(m_home.path(), runtime.path(), {u"https://b.example/"_s});
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return a->state() == QProcess::NotRunning || b->state() == QProcess::NotRunning;
                },
                20'000));
            QProcess& ended = a->state() == QProcess::NotRunning ? *a : *b;
            QProcess& running = &ended == a.get() ? *b : *a;
            QVERIFY2(endedWith(ended, 0), ended.readAllStandardError().constData());
            QVERIFY2(running.state() != QProcess::NotRunning,
                     running.readAllStandardError().constData());
            // The one left is the window that answers later launches.
            QVERIFY(SingleInstance::handOver(runtime.path() + u"/orvanto.socket"_s, {}, 10'000));
            QVERIFY(running.state() != QProcess::NotRunning);
            quit(running);
            QVERIFY(endedWith(running, 0));
            // It removed its own socket and lock on the way out.
            QVERIFY(QDir(runtime.path())
                        .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System |
                                   QDir::Hidden)
                        .isEmpty());
        }
    }

    // A first instance that holds the lock but answers late still takes the link; one that
    // never answers gets no second window beside it either.
    void busyFirstInstanceGetsNoSecondWindow_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("answers after 3 s") << true;
        QTest::newRow("never answers") << false;
    }
    void busyFirstInstanceGetsNoSecondWindow()
    {
        QFETCH(bool, answers);
        SingleInstance busy(m_runtime.path());
        QCOMPARE(busy.claim({}), SingleInstance::Claim::first);
        QSignalSpy activated(&busy, &SingleInstance::activated);
        const auto second = launch(m_home.path(), m_runtime.path(), {u"https://c.example/"_s});
        QVERIFY(second->waitForStarted());
        QTest::qWait(3000); // past the hand-over's own 2 s
        QVERIFY(second->state() != QProcess::NotRunning);
        if (answers)
            QVERIFY(busy.listen());
        QVERIFY(ends(*second, 20'000));
        if (answers) {
            QVERIFY(endedWith(*second, 0));
            QCOMPARE(activated.size(), 1);
            QCOMPARE(activated.first().first().toString(), u"https://c.example/"_s);
        } else {
            QVERIFY(endedWith(*second, 1));
            QVERIFY(second->readAllStandardError().contains("ne répond pas"));
        }
    }

    // Clients that flood the socket or say nothing are dropped and never hold a launch back.
    void hostileClientsAreDropped()
    {
        SingleInstance running(m_runtime.path());
        QCOMPARE(running.claim({}), SingleInstance::Claim::first);
        QVERIFY(running.listen());
        QSignalSpy activated(&running, &SingleInstance::activated);

        // A silent client first: the 2 s limit drops it, and it still holds on when the flood
        // that came after it is dropped, as soon as a line's worth has come without its end.
        QLocalSocket silent;
        silent.connectToServer(socketPath());
        QVERIFY(silent.waitForConnected(5000));
        QLocalSocket flood;
        flood.connectToServer(socketPath());
        QVERIFY(flood.waitForConnected(5000));
        const QByteArray chunk(1 << 16, 'x');
        for (int i = 0; i < 64 && flood.state() == QLocalSocket::ConnectedState; ++i) {
            flood.write(chunk);
            flood.waitForBytesWritten(100);
            QCoreApplication::processEvents();
        }
        QVERIFY(
            QTest::qWaitFor([&] { return flood.state() != QLocalSocket::ConnectedState; }, 10'000));
        QCOMPARE(silent.state(), QLocalSocket::ConnectedState);
        QVERIFY(QTest::qWaitFor([&] { return silent.state() != QLocalSocket::ConnectedState; },
                                10'000));

        // Clients beyond the cap are closed at once, while those within it wait their turn.
        std::vector<std::unique_ptr<QLocalSocket>> idle;
        for (int i = 0; i < SingleInstance::maxClients; ++i) {
            idle.push_back(std::make_unique<QLocalSocket>());
            idle.back()->connectToServer(socketPath());
        }
        QTest::qWait(200); // for them to be taken in first
        QLocalSocket beyond;
        beyond.connectToServer(socketPath());
        QVERIFY(QTest::qWaitFor([&] { return beyond.state() == QLocalSocket::UnconnectedState; },
                                10'000));
        QVERIFY(std::ranges::all_of(idle, [](const auto& socket) {
            return socket->state() == QLocalSocket::ConnectedState;
        }));
        QVERIFY(handOverFromASecondLaunch({u"https://d.example/"_s}));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::ranges::none_of(idle, [](const auto& socket) {
                    return socket->state() == QLocalSocket::ConnectedState;
                });
            },
            10'000));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(), u"https://d.example/"_s);
    }

    // At exit the instance removes its own socket, and only its own: another program may have
    // put one at the same path since.
    void onlyItsOwnSocketIsRemoved()
    {
        {
            SingleInstance running(m_runtime.path());
            QCOMPARE(running.claim({}), SingleInstance::Claim::first);
            QVERIFY(running.listen());
            QVERIFY(QFile::exists(socketPath()));
        }
        QVERIFY(!QFile::exists(socketPath()));

        auto running = std::make_unique<SingleInstance>(m_runtime.path());
        QCOMPARE(running->claim({}), SingleInstance::Claim::first);
        QVERIFY(running->listen());
        QVERIFY(QFile::remove(socketPath()));
        QLocalServer other;
        QVERIFY(other.listen(socketPath()));
        running.reset();
        QVERIFY(QFile::exists(socketPath()));
    }

    // Another user's runtime folder, at both places Qt looks: Qt refuses it, and a private
    // folder of the user's own takes its place.
    void rejectedRuntimeFolderFallsBack()
    {
        if (geteuid() != 0)
            QSKIP("needs root, to give a folder to another user");
        QTemporaryDir temp;
        const QString runtime =
            temp.path() + u"/runtime-"_s + QString::fromLocal8Bit(getpwuid(geteuid())->pw_name);
        for (const QString& foreign : QStringList{temp.path() + u"/xdg"_s, runtime}) {
            QVERIFY(QDir().mkdir(foreign));
            QVERIFY(chown(QFile::encodeName(foreign).constData(), 65534, 65534) == 0);
            QFile::setPermissions(foreign, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        const auto environment = [&](QProcessEnvironment& e) {
            e.insert(u"XDG_RUNTIME_DIR"_s, temp.path() + u"/xdg"_s);
            e.insert(u"TMPDIR"_s, temp.path());
        };
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(temp.path() + u"/xdg"_s));
        qputenv("TMPDIR", QFile::encodeName(temp.path()));
        qputenv("HOME", QFile::encodeName(m_home.path()));
        const QString folder = SingleInstance::defaultFolder();
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
        qunsetenv("TMPDIR");
        QCOMPARE(folder, m_home.path() + u"/.cache/orvanto"_s);
        struct stat info
        {};
        QVERIFY(stat(QFile::encodeName(folder).constData(), &info) == 0);
        QCOMPARE(info.st_mode & 0777, 0700u);

        const auto first = launch(m_home.path(), m_runtime.path(), {}, environment);
        QVERIFY(
            QTest::qWaitFor([&] { return QFile::exists(folder + u"/orvanto.socket"_s); }, 20'000));
        const auto second =
            launch(m_home.path(), m_runtime.path(), {u"https://e.example/"_s}, environment);
        QVERIFY(ends(*second, 15'000));
        QVERIFY(endedWith(*second, 0));
        QVERIFY(first->state() != QProcess::NotRunning);
        quit(*first);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
