#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace orvanto {

// Where the launcher and the engine programs lie: bin/orvanto finds them in
// ../libexec/orvanto/, in the install tree and in the build tree alike.
class EngineBundle
{
public:
    EngineBundle(QString launcher, QString enginesFolder);
    static EngineBundle forApplicationDir(const QString& applicationDir);

    const QString& launcher() const { return m_launcher; }
    const QString& enginesFolder() const { return m_enginesFolder; }
    QString engine(const QString& name) const;
    QString ytDlp() const { return engine(QStringLiteral("yt-dlp")); }
    // What the engine runs as aria2c, beside the launcher; not required.
    QString aria2cLines() const;

    // The launcher, yt-dlp, ffmpeg, ffprobe and deno, in the order they are checked.
    QStringList requiredFiles() const;
    // The first required file that is not an executable file, if any.
    std::optional<QString> firstMissing() const;

private:
    QString m_launcher;
    QString m_enginesFolder;
};

} // namespace orvanto
