// The settings file as a new user meets it: no config folder yet, another Orvanto holding the
// file's lock, values written again unchanged.

#include "SettingsStore.h"

#include "ModelTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// What another process would read from the file now.
QString stored(const QString& key)
{
    const QString file = QSettings(u"Kestrine"_s, u"Orvanto"_s).fileName();
    return QSettings(file, QSettings::IniFormat).value(key).toString();
}

} // namespace

class SettingsStoreTest : public QObject
{
    Q_OBJECT

    QString configFolder() const
    {
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    }
    QString lockPath() const
    {
        return QSettings(u"Kestrine"_s, u"Orvanto"_s).fileName() + u".lock"_s;
    }

private slots:
    // The account's ~/.config does not exist: the first write makes it, owner-only, and lands
    // without anybody flushing it.
    void firstWriteOnAFreshAccountLands()
    {
        QVERIFY(!QFileInfo::exists(configFolder()));
        SettingsStore::write({{u"format"_s, u"mp3"_s}});
        QCOMPARE(SettingsStore::value(u"format"_s).toString(), u"mp3"_s);
        QVERIFY(waitUntil([] { return stored(u"format"_s) == u"mp3"; }, 10'000));
        const QFileInfo folder(configFolder() + u"/Kestrine"_s);
        QCOMPARE(folder.permissions() & 0x0077, QFile::Permissions());
    }

    // Another Orvanto holds the lock: the newest value waits, and lands once the lock is free.
    void busyLockDefersTheNewestValue()
    {
        QLockFile other(lockPath());
        QDir().mkpath(QFileInfo(lockPath()).path());
        QVERIFY(other.tryLock(0));
        SettingsStore::write({{u"folder"_s, u"/first"_s}});
        SettingsStore::write({{u"folder"_s, u"/newest"_s}});
        QCOMPARE(SettingsStore::value(u"folder"_s).toString(), u"/newest"_s);
        QTest::qWait(1500);
        QVERIFY(stored(u"folder"_s).isEmpty());
        other.unlock();
        QVERIFY(waitUntil([] { return stored(u"folder"_s) == u"/newest"; }, 10'000));
    }

    // A value written again unchanged queues nothing: even with the lock held, nothing is left
    // to save. A changed one that cannot be saved by quit says so.
    void unchangedValuesWriteNothing()
    {
        SettingsStore::write({{u"subtitles"_s, u"fr"_s}});
        QVERIFY(SettingsStore::flush());
        QLockFile other(lockPath());
        QVERIFY(other.tryLock(0));
        SettingsStore::write({{u"subtitles"_s, u"fr"_s}});
        QVERIFY(SettingsStore::flush());

        SettingsStore::write({{u"subtitles"_s, u"en"_s}});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"could not be saved"_s));
        QVERIFY(!SettingsStore::flush());
        QCOMPARE(SettingsStore::value(u"subtitles"_s).toString(), u"en"_s);
        other.unlock();
        QVERIFY(SettingsStore::flush());
        QCOMPARE(stored(u"subtitles"_s), u"en"_s);
    }
};

QTEST_GUILESS_MAIN(SettingsStoreTest)
#include "SettingsStoreTest.moc"
