/*
 * Runs a program with --version under a time limit and reports the first line it prints if that
 * reads as a version. A normal exit, a failed start and the timeout all lead to conclude().
 */
#include "VersionProbe.h"

#include "EngineRelease.h"

#include <signal.h>
#include <unistd.h>

namespace orvanto {

VersionProbe::VersionProbe(const QString& program, QObject* parent) : QObject(parent)
{
    connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        const QString version = QString::fromUtf8(m_process.readAllStandardOutput())
                                    .section(QLatin1Char('\n'), 0, 0)
                                    .trimmed();
        // Compared with itself, the line only shows whether it can be read as a version.
        const bool answered = status == QProcess::NormalExit && code == 0 &&
                              compareEngineVersions(version.toStdString(), version.toStdString());
        conclude(answered ? version : QString());
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            conclude({});
    });
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        // Set before any result is emitted, so that a listener can already ask timedOut().
        m_timedOut = true;
        stopGroup();
        conclude({});
    });
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.setStandardInputFile(QProcess::nullDevice());
    // Its own group, so that whatever it starts stops with it.
    m_process.setChildProcessModifier([] { ::setpgid(0, 0); });
    m_timeout.start(timeoutMs);
    m_process.start(program, {QStringLiteral("--version")});
}

VersionProbe::~VersionProbe()
{
    // Disconnected first, since waitForFinished() in stopGroup() can emit finished() on the spot.
    m_process.disconnect(this);
    stopGroup();
}

void VersionProbe::stopGroup()
{
    // A negative pid signals the whole group. The guard matters: processId() is 0 when nothing
    // runs, and kill(0) would hit this program's own group.
    if (const qint64 pid = m_process.processId(); pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    m_process.waitForFinished(5000);
}

void VersionProbe::conclude(const QString& version)
{
    m_timeout.stop();
    m_process.disconnect(this);
    emit finished(version);
}

} // namespace orvanto
