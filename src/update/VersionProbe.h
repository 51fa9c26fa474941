#pragma once

#include <QObject>
#include <QProcess>
#include <QTimer>

namespace orvanto {

// Asks a yt-dlp for its version in the background.
class VersionProbe : public QObject
{
    Q_OBJECT

public:
    VersionProbe(const QString& program, QObject* parent = nullptr);

    static constexpr int timeoutMs = 15'000;

signals:
    // The version it printed; empty when it did not start, failed, hung or printed no version.
    void finished(const QString& version);

private:
    void conclude(const QString& version);

    QProcess m_process;
    QTimer m_timeout;
};

} // namespace orvanto
