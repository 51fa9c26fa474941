/*
 * Keeps a folder of engine files in step with a JSON manifest that identifies copies by version
 * and SHA-256. install() notes the incoming copy on disk, renames the files, then records the
 * result; recover() compares file hashes with that note to complete or undo an install that was
 * cut off. choose() hands out this folder only when the recorded copy is newer than the bundle's
 * recorded version and its file still has the recorded hash. The manifest is read again at each
 * query, so a change counts only once it is written back.
 */
#include "UserEngines.h"

#include "EngineRelease.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace orvanto {

namespace {

const QString engineName = QStringLiteral("yt-dlp");
const QString previousName = QStringLiteral("yt-dlp.previous");
const QString manifestName = QStringLiteral("manifest.json");
const QString currentKey = QStringLiteral("current");
const QString previousKey = QStringLiteral("previous");
const QString shippedKey = QStringLiteral("shipped");
// The copy an install is putting in place, until the install is done.
const QString installingKey = QStringLiteral("installing");

// A missing or malformed entry becomes an empty object, whose empty version gives nullopt. The
// hash must be 64 characters long, the 32 bytes of a SHA-256 in hex; the digits themselves are not
// checked.
std::optional<UserEngines::Copy> copyFrom(const QJsonValue& value)
{
    const QJsonObject object = value.toObject();
    UserEngines::Copy copy{object.value(QStringLiteral("version")).toString(),
                           object.value(QStringLiteral("sha256")).toString().toLatin1()};
    if (copy.version.isEmpty() || copy.sha256.size() != 64)
        return std::nullopt;
    return copy;
}

QJsonObject toJson(const UserEngines::Copy& copy)
{
    return {{QStringLiteral("version"), copy.version},
            {QStringLiteral("sha256"), QString::fromLatin1(copy.sha256)}};
}

// Tells whether the bundle's yt-dlp is still the file whose version was recorded: a package
// upgrade replaces it.
QString stampOf(const EngineBundle& shipped)
{
    // The canonical path resolves links, and is empty when the file does not exist. A file of 3000
    // bytes at /opt/x/yt-dlp, modified 5 s after the epoch, gives "/opt/x/yt-dlp:3000:5000".
    const QFileInfo info(shipped.ytDlp());
    return QStringLiteral("%1:%2:%3")
        .arg(info.canonicalFilePath())
        .arg(info.size())
        .arg(info.lastModified().toMSecsSinceEpoch());
}

std::expected<void, int> renamed(const QString& from, const QString& to)
{
    // std::rename replaces an existing target in one step, where QFile::rename would refuse.
    // Installing and rolling back both rely on that.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return std::unexpected(errno);
    return {};
}

} // namespace

UserEngines::UserEngines(QString folder) : m_folder(std::move(folder)) {}

QString UserEngines::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/engines");
}

QJsonObject UserEngines::manifest() const
{
    QFile file(path(manifestName));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 65,536 bytes are read. Invalid or truncated JSON gives an empty object, the same as
    // having no manifest.
    return QJsonDocument::fromJson(file.read(1 << 16)).object();
}

std::expected<void, int> UserEngines::writeManifest(const QJsonObject& manifest) const
{
    // QSaveFile writes to a temporary file and renames it on commit, so a reader finds the old
    // manifest or the new one, not a partial one.
    QSaveFile file(path(manifestName));
    // Cleared so that an older errno is not reported; a failure that sets none becomes EIO.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(manifest).toJson()) < 0 ||
        !file.commit())
        return std::unexpected(errno ? errno : EIO);
    return {};
}

std::optional<UserEngines::Copy> UserEngines::current() const
{
    return copyFrom(manifest().value(currentKey));
}

std::optional<UserEngines::Copy> UserEngines::previous() const
{
    return copyFrom(manifest().value(previousKey));
}

std::optional<QString> UserEngines::shippedVersion(const EngineBundle& shipped) const
{
    const QJsonObject recorded = manifest().value(shippedKey).toObject();
    const QString version = recorded.value(QStringLiteral("version")).toString();
    if (version.isEmpty() || recorded.value(QStringLiteral("stamp")).toString() != stampOf(shipped))
        return std::nullopt;
    return version;
}

void UserEngines::recordShippedVersion(const EngineBundle& shipped, const QString& version)
{
    // Nothing is written when the same version is already recorded for this very file. prepare()
    // comes before the write because a fresh account has no folder yet.
    if (shippedVersion(shipped) == version || !prepare())
        return;
    QJsonObject updated = manifest();
    updated.insert(shippedKey, QJsonObject{{QStringLiteral("version"), version},
                                           {QStringLiteral("stamp"), stampOf(shipped)}});
    (void)writeManifest(updated);
}

EngineBundle UserEngines::choose(const EngineBundle& shipped)
{
    const auto copy = current();
    const auto shippedRelease = shippedVersion(shipped);
    // The bundle wins in doubt: no recorded copy, no version known for the bundle (as after a
    // package upgrade), equal versions, or versions that cannot be ordered.
    if (!copy || !shippedRelease ||
        compareEngineVersions(copy->version.toStdString(), shippedRelease->toStdString()) !=
            std::strong_ordering::greater)
        return shipped;
    // The links are renewed before the check for missing engines, since they may still point into
    // a bundle that has moved. Hashing reads the whole engine, so it comes last.
    linkEngines(shipped);
    EngineBundle mine(shipped.launcher(), m_folder);
    if (mine.firstMissing() || sha256Of(mine.ytDlp()) != copy->sha256)
        return shipped;
    return mine;
}

std::expected<void, int> UserEngines::prepare() const
{
    std::error_code error;
    std::filesystem::create_directories(QFile::encodeName(m_folder).toStdString(), error);
    if (error)
        return std::unexpected(error.value());
    return {};
}

void UserEngines::recover()
{
    // Downloads and manifests that a killed Orvanto left half written.
    const QDir folder(m_folder);
    for (const QString& name : folder.entryList(
             {engineName + QStringLiteral(".*.part"), manifestName + QStringLiteral(".*")},
             QDir::Files | QDir::Hidden))
        QFile::remove(folder.filePath(name));

    QJsonObject recorded = manifest();
    const auto incoming = copyFrom(recorded.value(installingKey));
    if (!incoming)
        return;
    // An install was cut off: the manifest is made to say what the folder holds.
    const auto before = copyFrom(recorded.value(currentKey));
    const QByteArray inPlace = sha256Of(path(engineName));
    // A match means that the second rename was done, so the install is completed here. The old
    // copy is recorded as previous only if its file proves to be that copy.
    if (inPlace == incoming->sha256) {
        recorded.insert(currentKey, toJson(*incoming));
        if (before && sha256Of(path(previousName)) == before->sha256)
            recorded.insert(previousKey, toJson(*before));
        else
            recorded.remove(previousKey);
    } else if (before && inPlace.isEmpty() && sha256Of(path(previousName)) == before->sha256) {
        // Cut between its two renames: the copy in use goes back in place, without a previous.
        if (!renamed(path(previousName), path(engineName)))
            recorded.remove(currentKey);
        // Had the rename back failed, no engine would be in place; `current` is then dropped as
        // well, and choose() returns the bundle.
        recorded.remove(previousKey);
    }
    // A kill before the first rename matches neither branch: the copy in use never moved, and only
    // the note has to go.
    recorded.remove(installingKey);
    (void)writeManifest(recorded);
}

std::expected<void, int> UserEngines::install(const QString& file, const Copy& copy,
                                              const EngineBundle& shipped)
{
    QJsonObject updated = manifest();
    // Noted first, so that a kill at any step below leaves a folder that recover() can read.
    updated.insert(installingKey, toJson(copy));
    if (auto noted = writeManifest(updated); !noted)
        return noted;
    // Removed in memory only. The note stays on disk until the last write, which drops it and sets
    // `current` together.
    updated.remove(installingKey);
    // Only a recorded copy is kept as previous. With A current and P previous, installing B
    // overwrites P with A and leaves B current; an unrecorded file is simply replaced by the
    // second rename.
    if (QFileInfo::exists(path(engineName)) && current()) {
        if (auto moved = renamed(path(engineName), path(previousName)); !moved)
            return moved;
        updated.insert(previousKey, updated.value(currentKey));
    }
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
    // A failure here leaves the note on disk, so the next recover() can move the former copy back.
    if (auto moved = renamed(file, path(engineName)); !moved)
        return moved;
    linkEngines(shipped);
    updated.insert(currentKey, toJson(copy));
    return writeManifest(updated);
}

bool UserEngines::previousIsIntact() const
{
    const auto copy = previous();
    // A missing file hashes to an empty array, which cannot equal a recorded hash of 64
    // characters.
    return copy && sha256Of(path(previousName)) == copy->sha256;
}

std::expected<void, int> UserEngines::rollBack()
{
    QJsonObject updated = manifest();
    // A previous copy that is gone or changed is dropped: the bundle's engine takes over.
    if (previousIsIntact()) {
        // This rename overwrites the copy being abandoned, so there is no way forward again. From
        // B with A as previous, one call leaves A alone, and a second call leads to the bundle.
        if (auto moved = renamed(path(previousName), path(engineName)); !moved)
            return moved;
        updated.insert(currentKey, updated.value(previousKey));
    } else {
        QFile::remove(path(engineName));
        updated.remove(currentKey);
    }
    updated.remove(previousKey);
    return writeManifest(updated);
}

QByteArray UserEngines::sha256Of(const QString& file)
{
    QFile input(file);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty result means that the file could not be opened or read. addData() takes the device
    // in pieces, so the engine is not loaded whole.
    if (!input.open(QIODevice::ReadOnly) || !hash.addData(&input))
        return {};
    return hash.result().toHex();
}

void UserEngines::linkEngines(const EngineBundle& shipped) const
{
    for (const QString& name :
         {QStringLiteral("ffmpeg"), QStringLiteral("ffprobe"), QStringLiteral("deno")}) {
        const QString link = path(name);
        const QString target = shipped.engine(name);
        if (QFileInfo(link).symLinkTarget() == QFileInfo(target).absoluteFilePath())
            continue;
        // QFile::link fails on an existing name, so the stale link goes first. Removing a link
        // leaves its target untouched.
        QFile::remove(link);
        QFile::link(target, link);
    }
}

} // namespace orvanto
