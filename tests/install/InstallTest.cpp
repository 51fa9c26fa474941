// cmake --install into a temporary prefix: the tree's shape, the desktop files, and an
// installed Orvanto that finds its launcher and engines from where it lies.

#include "ModelTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString appId = QStringLiteral(ORVANTO_APP_ID);

// What a finished program leaves behind. An exitCode of -1 means it did not end normally, so it
// can never be mistaken for success.
struct Finished
{
    int exitCode = -1;
    QByteArray output;
};

// Runs a program to its end and returns its status with standard output and standard error in one
// text, which the callers print when a check fails. After 120 seconds the program is killed; that
// counts as a crash exit, hence -1. The second wait collects the killed process before its output
// is read.
Finished run(const QString& program, const QStringList& arguments,
             const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120'000))
        process.kill(), process.waitForFinished();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll()};
}

// An offscreen environment with a runtime folder of its own, so no running Orvanto is reached.
QProcessEnvironment isolated(QProcessEnvironment environment, const QString& runtime)
{
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    return environment;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and initTestCase fills the prefix once
// for all of them. The later slots add probes to bin/ and replace engines in that same tree, so a
// new slot that needs the tree as installed belongs before them.
class InstallTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_prefix;
    QTemporaryDir m_runtime;

    QString installed(const QString& path) const { return m_prefix.filePath(path); }

private slots:
    void initTestCase()
    {
        // Installing does not build: the build folder has to be complete before this test runs. A
        // failure here keeps the other slots from running.
        const Finished install =
            run(u"cmake"_s, {u"--install"_s, QStringLiteral(ORVANTO_BINARY_DIR), u"--prefix"_s,
                             m_prefix.path()});
        QVERIFY2(install.exitCode == 0, install.output.constData());
    }

    void treeHasItsShape()
    {
        QVERIFY(QFileInfo::exists(installed(QStringLiteral(ORVANTO_NETWORK_MODULE))));
        for (const QString& program : {u"bin/orvanto"_s, u"libexec/orvanto/engine-runner"_s,
                                       u"libexec/orvanto/aria2c-lines"_s})
            QVERIFY2(QFileInfo(installed(program)).isExecutable(), qPrintable(program));
        QVERIFY(QFileInfo(installed(u"libexec/orvanto/engines"_s)).isDir());
        QVERIFY(QFileInfo::exists(
            installed(u"share/icons/hicolor/scalable/apps/"_s + appId + u".svg"_s)));
        QVERIFY(QFileInfo::exists(installed(u"share/metainfo/"_s + appId + u".metainfo.xml"_s)));
    }

    void desktopEntryStartsOrvantoWithItsIcon()
    {
        const QString entry = installed(u"share/applications/"_s + appId + u".desktop"_s);
        QSettings desktop(entry, QSettings::IniFormat);
        desktop.beginGroup(u"Desktop Entry"_s);
        QCOMPARE(desktop.value(u"Exec"_s).toString(), u"orvanto %u"_s);
        // The icon is looked up by name, so this has to equal the base name of the SVG file that
        // treeHasItsShape finds under share/icons.
        QCOMPARE(desktop.value(u"Icon"_s).toString(), appId);
        QCOMPARE(desktop.value(u"Type"_s).toString(), u"Application"_s);
    }

    void desktopFilesAreValid_data()
    {
        QTest::addColumn<QString>("validator");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("file");
        QTest::newRow("desktop entry") << u"desktop-file-validate"_s << QStringList()
                                       << u"share/applications/"_s + appId + u".desktop"_s;
        // The network is left out, so the result does not depend on whether the links in the
        // metadata can be reached.
        QTest::newRow("AppStream") << u"appstreamcli"_s << QStringList{u"validate"_s, u"--no-net"_s}
                                   << u"share/metainfo/"_s + appId + u".metainfo.xml"_s;
    }
    void desktopFilesAreValid()
    {
        QFETCH(QString, validator);
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        // Skips only the current row, so one validator that is not installed does not hide the
        // result of the other.
        if (QStandardPaths::findExecutable(validator).isEmpty())
            QSKIP(qPrintable(validator + u" is not installed (scripts/setup installs it)"_s));
        const Finished check = run(validator, arguments << installed(file));
        QVERIFY2(check.exitCode == 0, check.output.constData());
        // An exit status of 0 is not enough: any output that contains "error" fails the row too.
        QVERIFY2(!check.output.contains("error"), check.output.constData());
    }

    // The installed program honours none of the variables with which tests redirect engine
    // releases and replace the signing key: only the tests' support code defines the hook.
    void installedOrvantoTakesNoTestOverrides()
    {
        const Finished symbols = run(u"nm"_s, {u"-D"_s, installed(u"bin/orvanto"_s)});
        QVERIFY2(symbols.exitCode == 0, symbols.output.constData());
        // In nm's listing a lower-case w marks a weak symbol with no definition. Had the hook been
        // linked in, another letter would stand there. The leading space and the line feed make
        // the whole name match.
        QVERIFY2(symbols.output.contains(" w orvanto_release_overrides_enabled\n"),
                 symbols.output.constData());
    }

    // The installed program shows its window, and ends with status 0 on SIGTERM.
    void installedOrvantoStarts()
    {
        QProcess orvanto;
        orvanto.setProcessEnvironment(
            isolated(QProcessEnvironment::systemEnvironment(), m_runtime.path()));
        orvanto.start(installed(u"bin/orvanto"_s), {});
        QVERIFY(orvanto.waitForStarted());
        // The wait is meant to time out: a program that ends within 1.5 seconds did not stay up.
        QVERIFY(!orvanto.waitForFinished(1500));
        orvanto.terminate();
        QVERIFY(orvanto.waitForFinished(10'000));
        // A process that SIGTERM simply kills is reported as CrashExit, so this asks that the
        // program handle the signal and leave by itself.
        QCOMPARE(orvanto.exitStatus(), QProcess::NormalExit);
        QCOMPARE(orvanto.exitCode(), 0);
    }

    // Qt Network comes with the update's module, found from where the program lies; a tree
    // without it says which file is missing.
    void installedNetworkModuleLoads()
    {
        // The probe is copied into bin/ because the module is searched for from the program's own
        // place. QFile::copy refuses to overwrite, hence the removal first.
        const QString probe = installed(u"bin/network_probe"_s);
        QFile::remove(probe);
        QVERIFY(QFile::copy(QStringLiteral(ORVANTO_PROBE), probe));
        const Finished loaded = run(probe, {u"--network-module"_s});
        QVERIFY2(loaded.exitCode == 0, loaded.output.constData());

        const QString module = QStringLiteral(ORVANTO_NETWORK_MODULE);
        const QString aside = module + u".aside"_s;
        QVERIFY(QFile::rename(installed(module), installed(aside)));
        const Finished missing = run(probe, {u"--network-module"_s});
        // Put back before the results are checked, since a failing check leaves the slot at once
        // and the next one would find a tree without its module.
        QVERIFY(QFile::rename(installed(aside), installed(module)));
        QCOMPARE(missing.exitCode, 1);
        QVERIFY2(missing.output.contains(QFileInfo(module).fileName().toUtf8()),
                 missing.output.constData());
    }

    // The application, placed in the prefix's bin/, downloads with the prefix's launcher and
    // engines (the fake engine's bundle copied in).
    void installedTreeDownloads()
    {
        // Must outlive the copy loop below, which reads from its folder.
        TestBundle engines;
        const QString target = installed(u"libexec/orvanto/engines/"_s);
        const QDir source(engines.bundle().enginesFolder());
        for (const QString& name : source.entryList(QDir::Files)) {
            // If the installed engine is a symbolic link, this removes the link and not the
            // program it points to.
            QFile::remove(target + name);
            QVERIFY(QFile::copy(source.filePath(name), target + name));
        }
        const QString probe = installed(u"bin/startup_probe"_s);
        QVERIFY(QFile::copy(QStringLiteral(ORVANTO_PROBE), probe));

        // Settings and downloads go to temporary folders, so the run neither reads nor changes
        // those of the user.
        QTemporaryDir config;
        QTemporaryDir downloads;
        const Finished download = run(
            probe, {fakeLink(u"/steady"_s)},
            isolated(childSettingsEnvironment(config.path(), downloads.path()), m_runtime.path()));
        QVERIFY2(download.exitCode == 0, download.output.constData());
    }
};

QTEST_GUILESS_MAIN(InstallTest)
#include "InstallTest.moc"
