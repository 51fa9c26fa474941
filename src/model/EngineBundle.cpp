/*
 * Builds the paths of the launcher and the engine programs from the application's folder by string
 * work alone. The disk is asked only in firstMissing, which stops at the first required path that
 * cannot be run.
 */
#include "EngineBundle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace orvanto {

EngineBundle::EngineBundle(QString launcher, QString enginesFolder)
    : m_launcher(std::move(launcher)), m_enginesFolder(std::move(enginesFolder))
{}

EngineBundle EngineBundle::forApplicationDir(const QString& applicationDir)
{
    // cleanPath folds the "..", so /opt/x/bin gives /opt/x/libexec/orvanto even when that folder
    // does not exist.
    const QString libexec = QDir::cleanPath(applicationDir + QStringLiteral("/../libexec/orvanto"));
    return EngineBundle(libexec + QStringLiteral("/engine-runner"),
                        libexec + QStringLiteral("/engines"));
}

QString EngineBundle::engine(const QString& name) const
{
    return m_enginesFolder + QLatin1Char('/') + name;
}

QString EngineBundle::aria2cLines() const
{
    return QFileInfo(m_launcher).path() + QStringLiteral("/aria2c-lines");
}

QStringList EngineBundle::requiredFiles() const
{
    return {m_launcher, ytDlp(), engine(QStringLiteral("ffmpeg")),
            engine(QStringLiteral("ffprobe")), engine(QStringLiteral("deno"))};
}

std::optional<QString> EngineBundle::firstMissing() const
{
    for (const QString& file : requiredFiles()) {
        // isFile is needed beside access: on a folder, X_OK means it may be entered, so a folder
        // would pass access alone.
        const bool executable =
            QFileInfo(file).isFile() && ::access(QFile::encodeName(file).constData(), X_OK) == 0;
        if (!executable)
            return file;
    }
    return std::nullopt;
}

} // namespace orvanto
