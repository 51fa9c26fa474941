// The desktop through Qt: the folder chooser, the file manager over a session bus that this
// test starts (with a recording file manager, then without one), and the clipboard.

#include "platform/QtDesktopServices.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDesktopServices>
#include <QFileDialog>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace orvanto;
using namespace Qt::Literals::StringLiterals;

// Stands for the desktop's file manager on the session bus.
class FileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry for each call, so the test can tell what a single request contained.
    QList<QStringList> shown;

public slots:
    // The slot is exported as the D-Bus method of the same name, and its parameter types form the
    // signature. Renaming it or changing a type would make the calls fail.
    void ShowItems(const QStringList& uris, const QString&) { shown.append(uris); }
};

// Receives what QDesktopServices would hand to the desktop.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices finds this slot by its name, given as "open" in initTestCase(), and passes
    // it one QUrl.
    void open(const QUrl& url) { opened.append(url); }
};

// The tests share one private bus and run in the order they are declared. The file manager is
// registered for the first test only, and the second relies on its being gone.
class QtDesktopServicesTest : public QObject
{
    Q_OBJECT

    QProcess m_bus;
    QTemporaryDir m_dir;
    UrlCatcher m_catcher;
    QtDesktopServices m_services;

private slots:
    void initTestCase()
    {
        // --print-address makes the daemon write its address to its output, where it is read
        // below. --nofork keeps it the direct child of m_bus, so kill() reaches it.
        m_bus.start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        QVERIFY2(m_bus.waitForReadyRead(10'000), "dbus-daemon did not start");
        // This must precede the first use of sessionBus(), which connects once and keeps that
        // connection.
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_bus.readLine().trimmed());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        // From here on, opening a "file" URL calls the catcher instead of starting a program on
        // the desktop.
        QDesktopServices::setUrlHandler(u"file"_s, &m_catcher, "open");
    }
    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(u"file"_s);
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void revealAsksTheFileManager()
    {
        FileManager manager;
        QDBusConnection bus = QDBusConnection::sessionBus();
        // The object is registered before the service name, so a call made as soon as the name
        // exists finds it.
        QVERIFY(bus.registerObject(u"/org/freedesktop/FileManager1"_s, &manager,
                                   QDBusConnection::ExportAllSlots));
        QVERIFY(bus.registerService(u"org.freedesktop.FileManager1"_s));
        // The first name has spaces, an accent, a curly apostrophe and brackets, to check that the
        // file manager receives encoded URIs. Neither file is created.
        const QList<QUrl> files{QUrl::fromLocalFile(m_dir.filePath(u"Clip d’été [a].mp4"_s)),
                                QUrl::fromLocalFile(m_dir.filePath(u"b.mp3"_s))};
        m_services.revealFiles(files);
        // The call is delivered to this same process by the event loop, which qWaitFor() keeps
        // running.
        QVERIFY(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, 5000));
        QCOMPARE(manager.shown.first(), (QStringList{files[0].toString(QUrl::FullyEncoded),
                                                     files[1].toString(QUrl::FullyEncoded)}));
        // When the file manager takes the request, the folder must not be opened as well.
        QVERIFY(m_catcher.opened.isEmpty());
        bus.unregisterService(u"org.freedesktop.FileManager1"_s);
        bus.unregisterObject(u"/org/freedesktop/FileManager1"_s);
    }

    void withoutAFileManagerTheFolderOpens()
    {
        // Nobody owns the service name now, so the request ends at the URL handler. What opens is
        // the folder that holds clip.mp4, not the file.
        m_services.revealFiles({QUrl::fromLocalFile(m_dir.filePath(u"clip.mp4"_s))});
        QVERIFY(QTest::qWaitFor([&] { return !m_catcher.opened.isEmpty(); }, 10'000));
        QCOMPARE(m_catcher.opened.first(), QUrl::fromLocalFile(m_dir.path()));
    }

    void clipboardText()
    {
        // The spaces and the line break must come back untouched: the service hands over the text
        // as it is, without trimming.
        QGuiApplication::clipboard()->setText(u"  https://video.example/a\n"_s);
        QCOMPARE(m_services.clipboardText(), u"  https://video.example/a\n"_s);
    }

    void folderChooser_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void folderChooser()
    {
        QFETCH(bool, accept);
        const QString start = m_dir.path();
        // A list rather than one value, so that a second answer would be noticed. An empty
        // optional stands for a cancelled choice.
        QList<std::optional<QUrl>> answers;
        m_services.chooseFolder({u"Où enregistrer tes téléchargements ?"_s, u"Choisir ce dossier"_s,
                                 QUrl::fromLocalFile(start)},
                                [&](std::optional<QUrl> chosen) { answers.append(chosen); });
        QFileDialog* dialog = nullptr;
        // chooseFolder() hands back no dialog, so it is looked up among the visible top-level
        // windows.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible())
                dialog = found;
        }
        QVERIFY(dialog);
        QVERIFY(answers.isEmpty()); // shown, not run as a modal loop
        QCOMPARE(dialog->windowTitle(), u"Où enregistrer tes téléchargements ?"_s);
        QCOMPARE(dialog->labelText(QFileDialog::Accept), u"Choisir ce dossier"_s);
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link.
        QCOMPARE(QDir(dialog->directory()).canonicalPath(), QDir(start).canonicalPath());
        // accept() is protected in QFileDialog but is still a slot, so it can be called by its
        // name.
        if (accept)
            QMetaObject::invokeMethod(dialog, "accept"); // what the confirming button does
        else
            dialog->reject();
        QVERIFY(QTest::qWaitFor([&] { return !answers.isEmpty(); }, 5000));
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().has_value(), accept);
        // Nothing was selected in the dialog, so accepting must give the folder it started in.
        if (accept)
            QCOMPARE(QDir(answers.first()->toLocalFile()).canonicalPath(),
                     QDir(start).canonicalPath());
    }
};

QTEST_MAIN(QtDesktopServicesTest)
#include "QtDesktopServicesTest.moc"
