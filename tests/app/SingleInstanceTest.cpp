// A second launch of the real executable hands its link to the running instance and ends; a
// socket left by a crash does not block the next instance.

#include "SingleInstance.h"

#include "AppTestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using namespace orvanto;
using namespace Qt::Literals::StringLiterals;

class SingleInstanceTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime;

    QString socketPath() const { return m_runtime.path() + u"/orvanto.socket"_s; }

    // Runs the real executable as a second launch; true when it ended at once with status 0.
    static bool handOverFromASecondLaunch(const QStringList& arguments)
    {
        QProcess second;
        second.start(QStringLiteral(ORVANTO_EXECUTABLE), arguments);
        // The first instance answers from its event loop, which runs while we wait.
        return second.waitForStarted() &&
               QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10'000) &&
               second.exitStatus() == QProcess::NormalExit && second.exitCode() == 0;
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
        QCOMPARE(SingleInstance::defaultSocketPath(), socketPath());
        SingleInstance running;
        QVERIFY(running.listen(socketPath()));
        QSignalSpy activated(&running, &SingleInstance::activated);

        QVERIFY(handOverFromASecondLaunch(arguments));
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().first().toString(), link);
    }

    void staleSocketIsReplaced()
    {
        // A socket file that nobody listens on any more, as a crash leaves it.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray path = QFile::encodeName(socketPath());
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
        QVERIFY(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        close(fd);
        QVERIFY(QFile::exists(socketPath()));

        QVERIFY(!SingleInstance::handOver(socketPath(), QString()));
        SingleInstance instance;
        QVERIFY(instance.listen(socketPath()));
        QSignalSpy activated(&instance, &SingleInstance::activated);
        QVERIFY(handOverFromASecondLaunch({}));
        QCOMPARE(activated.size(), 1);
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "SingleInstanceTest.moc"
