// The menu's dialogs closed while their background work still runs: at once, and at each step
// of a slow engine's answer. Nothing that answers later may reach a closed dialog.

#include "AppTestSupport.h"
#include "QuitController.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/EngineUpdateDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "window/MainWindow.h"

#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int answerDelayMs = 600;

// An executable script in `folder` that answers `output` after a pause.
QString slowScript(const QString& folder, const QString& name, const QByteArray& answer)
{
    QFile script(folder + u'/' + name);
    if (!script.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(script.fileName()));
    script.write("#!/bin/sh\nsleep " + QByteArray::number(answerDelayMs / 1000.0) + "\n" + answer +
                 "\n");
    script.close();
    script.setPermissions(script.permissions() | QFile::ExeOwner);
    return script.fileName();
}

struct SlowEngines
{
    SlowEngines()
    {
        // No version: nothing is kept of the answer, so each dialog asks again.
        const QString yt = slowScript(folder.path(), u"yt-dlp"_s, "echo Usage");
        const QString ff = slowScript(folder.path(), u"ffmpeg"_s, "echo ffmpeg version 5.1");
        // The Python that the preferences ask about their modules.
        slowScript(folder.path(), u"python3"_s, "exec /usr/bin/python3 \"$@\"");
        run.bundle.linkEngine(u"yt-dlp"_s, yt);
        run.bundle.linkEngine(u"ffmpeg"_s, ff);
        qputenv("PATH", QFile::encodeName(folder.path()) + ':' + path);
    }
    ~SlowEngines() { qputenv("PATH", path); }

    QByteArray path = qgetenv("PATH");
    QTemporaryDir folder;
    EngineRun run;
};

} // namespace

class DialogLifetimeTest : public QObject
{
    Q_OBJECT

private slots:
    void closedWhileWorking_data()
    {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<bool>("checking"); // an update check in flight too
        for (const QString& name : {u"about"_s, u"preferences"_s, u"update"_s})
            QTest::newRow(qPrintable(name)) << name << false;
        QTest::newRow("update, checking") << u"update"_s << true;
    }
    void closedWhileWorking()
    {
        QFETCH(QString, dialog);
        QFETCH(bool, checking);
        qputenv("ORVANTO_ENGINE_RELEASES", "http://127.0.0.1:1");
        SlowEngines engines;
        QuitController quit([] { return QuitController::Answer::keepDownloading; }, [] {});
        quit.setModel(engines.run.model.get());
        TestUpdater updates{*engines.run.model};
        MainWindow window(*engines.run.model, engines.run.services, updates.updater, quit);
        window.show();
        // Opened again and again, each closed a little later, so that every moment of the
        // answer is met; the answers of the earlier ones come while the later ones are open.
        for (int closeAfter = 0; closeAfter <= answerDelayMs + 200; closeAfter += 100) {
            QPointer<QDialog> shown;
            if (dialog == u"about") {
                window.menuBar()->actions().first()->menu()->actions().first()->trigger();
                shown = window.findChild<AboutDialog*>();
            } else if (dialog == u"preferences") {
                shown = window.openPreferences();
            } else {
                shown = window.openEngineUpdate();
            }
            QVERIFY(shown && shown->isVisible());
            if (checking)
                child<QPushButton>(*shown, "updateButton")->click();
            QTest::qWait(closeAfter);
            QTest::keyClick(shown, Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor([&] { return shown.isNull(); }, 5000));
        }
        QTest::qWait(answerDelayMs + 200);
        qunsetenv("ORVANTO_ENGINE_RELEASES");
    }
};

QTEST_MAIN(DialogLifetimeTest)
#include "DialogLifetimeTest.moc"
