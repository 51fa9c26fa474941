// The window's menu: its items in order, the product page, and the about dialog with the
// engines' versions.

#include "MainWindow.h"

#include "AboutDialog.h"
#include "AppTestSupport.h"
#include "QuitController.h"

#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QTest>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

class MainWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    void initTestCase() { useTemporarySettings(m_settingsDir.path()); }

    void menuOffersAboutProductPageAndQuit()
    {
        EngineRun run;
        int quits = 0;
        QuitController quit([] { return QuitController::Answer::keepDownloading; },
                            [&] { ++quits; });
        quit.setModel(run.model.get());
        MainWindow window(*run.model, run.services, run.bundle.bundle(), quit);
        const QList<QAction*> menus = window.menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.first()->text(), u"Orvanto"_s);
        const QList<QAction*> items = menus.first()->menu()->actions();
        QCOMPARE(items.size(), 4);
        QCOMPARE(items[0]->text(), u"À propos d’Orvanto"_s);
        QCOMPARE(items[1]->text(), u"Orvanto sur Kestrine"_s);
        QVERIFY(items[2]->isSeparator());
        QCOMPARE(items[3]->text(), u"Quitter"_s);
        QCOMPARE(items[3]->shortcut(), QKeySequence(QKeySequence::Quit));

        items[1]->trigger();
        QCOMPARE(run.services.opened, QList<QUrl>{QUrl(u"https://kestrine.example/orvanto/"_s)});
        QCOMPARE(quits, 0);
        items[3]->trigger();
        QCOMPARE(quits, 1);
    }

    void aboutShowsTheEnginesVersions()
    {
        TestBundle bundle;
        QTemporaryDir dir;
        const QString ffmpeg = dir.filePath(u"ffmpeg"_s);
        QFile script(ffmpeg);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\necho \"ffmpeg version 5.1.8 Copyright\"\necho more\n");
        script.close();
        script.setPermissions(script.permissions() | QFile::ExeOwner);
        bundle.linkEngine(u"ffmpeg"_s, ffmpeg);
        QFile::remove(bundle.bundle().engine(u"deno"_s));

        AboutDialog about(bundle.bundle());
        const auto version = [&](const char* name) { return child<QLabel>(about, name)->text(); };
        QVERIFY(
            QTest::qWaitFor([&] { return version("ffmpegVersion") != u"recherche…"_s; }, 10'000));
        QCOMPARE(version("ffmpegVersion"), u"ffmpeg version 5.1.8 Copyright"_s);
        QCOMPARE(version("denoVersion"), u"introuvable"_s);
        // The fake engine refuses "--version": an engine that cannot tell is as good as absent.
        QVERIFY(
            QTest::qWaitFor([&] { return version("yt-dlpVersion") == u"introuvable"_s; }, 10'000));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
