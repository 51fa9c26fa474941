#pragma once

#include <QObject>
#include <QProcess>
#include <QTimer>

namespace orvanto {

// Asks a yt-dlp for its version in the background, in a process group of its own.
class VersionProbe : public QObject
{
    Q_OBJECT

public:
    VersionProbe(const QString& program, QObject* parent = nullptr);
    // Stops the probe's whole group, and says nothing: whoever deletes it is not waiting.
    ~VersionProbe() override;

    // A zip application's start-up takes a second of CPU; on a machine loaded 16 times over that
    // is 15 s of wall time, so the limit leaves room well beyond that.
    static constexpr int timeoutMs = 60'000;

    // Whether it was given up for taking longer than timeoutMs.
    bool timedOut() const { return m_timedOut; }

signals:
    // The version it printed; empty when it did not start, failed, hung or printed no version.
    void finished(const QString& version);

private:
    void conclude(const QString& version);
    void stopGroup();

    QProcess m_process;
    QTimer m_timeout;
    bool m_timedOut = false;
};

} // namespace orvanto
