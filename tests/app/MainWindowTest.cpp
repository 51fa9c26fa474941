// The window's menu: its items in order, the product page, and the about dialog with the
// engines' versions.

#include "window/MainWindow.h"

#include "AppTestSupport.h"
#include "QuitController.h"
#include "dialogs/AboutDialog.h"
#include "dialogs/EngineUpdateDialog.h"
#include "dialogs/PreferencesDialog.h"
#include "platform/Translations.h"
#include "widgets/Appearance.h"
#include "widgets/Palette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The real window over the fake engine, shown in the application's look and language, as the
// snapshots want it.
struct LookedAtWindow
{
    // Members are built in the order they are declared. The look stands first so that the style
    // and the French translator are installed before the window creates its widgets and their
    // texts.
    struct Look
    {
        Look()
        {
            Appearance::apply(*qApp);
            Translations::installFrench(*qApp);
        }
    } look;
    EngineRun run;
    // Both callbacks are stubs: the question is answered with "keep downloading", and quitting
    // does nothing, so the test process goes on.
    QuitController quit{[] { return QuitController::Answer::keepDownloading; }, [] {}};
    TestUpdater updates{*run.model};
    // Declared last, the window is destroyed first, while the model, services, updater and quit
    // controller it was given still exist.
    MainWindow window{*run.model, run.services, updates.updater, quit};

    // The controller is built without a model and receives it here, before the window can be used.
    LookedAtWindow()
    {
        quit.setModel(run.model.get());
        window.show();
    }
};

} // namespace

// Settings and environment variables belong to the whole process, so what one test changes is seen
// by the next. Tests that alter HOME, PATH or the preferences they check put them back through
// scope guards.
class MainWindowTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    // Runs once before the tests, so the settings they write land in the temporary folder.
    void initTestCase() { useTemporarySettings(m_settingsDir.path()); }

    void menuOffersAboutProductPageAndQuit()
    {
        EngineRun run;
        int quits = 0;
        // The second callback counts instead of ending the process. The count must still be 0
        // after the product page is triggered and 1 after the last item.
        QuitController quit([] { return QuitController::Answer::keepDownloading; },
                            [&] { ++quits; });
        quit.setModel(run.model.get());
        TestUpdater updates{*run.model};
        MainWindow window(*run.model, run.services, updates.updater, quit);
        const QList<QAction*> menus = window.menuBar()->actions();
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.first()->text(), u"Orvanto"_s);
        const QList<QAction*> items = menus.first()->menu()->actions();
        // Six with the separator, which actions() returns like the other items. The indexes below
        // count it too.
        QCOMPARE(items.size(), 6);
        QCOMPARE(items[0]->text(), u"À propos d’Orvanto"_s);
        QCOMPARE(items[1]->text(), u"Préférences…"_s);
        QVERIFY(!items[1]->shortcut().isEmpty());
        QCOMPARE(items[2]->text(), u"Mettre à jour le moteur…"_s);
        QCOMPARE(items[3]->text(), u"Orvanto sur Kestrine"_s);
        QVERIFY(items[4]->isSeparator());
        QCOMPARE(items[5]->text(), u"Quitter"_s);
        QCOMPARE(items[5]->shortcut(), QKeySequence(QKeySequence::Quit));

        items[3]->trigger();
        // The page is asked of run.services, which records the URL, so the test can compare it
        // without a browser.
        QCOMPARE(run.services.opened, QList<QUrl>{QUrl(u"https://kestrine.example/orvanto/"_s)});
        QCOMPARE(quits, 0);
        items[5]->trigger();
        QCOMPARE(quits, 1);
    }

    // The preferences: only the browsers found for this user, each choice saved at once, damaged
    // values read as defaults, subtitles off for MP3 with the reason; the bot check's hint leads
    // to the browser's session until one is chosen.
    void preferencesFromTheMenuAndTheHint()
    {
        // These two profile folders are what make Firefox and Chromium count as found. Nothing
        // else is in this home, so no other browser may be offered below.
        QTemporaryDir home;
        QVERIFY(QDir().mkpath(home.filePath(u".mozilla/firefox"_s)));
        QVERIFY(QDir().mkpath(home.filePath(u".config/chromium"_s)));
        const QByteArray realHome = qgetenv("HOME");
        const QByteArray realPath = qgetenv("PATH");
        // A Python without mutagen or secretstorage runs the engine here.
        QVERIFY(QDir().mkpath(home.filePath(u"bin"_s)));
        // The script prints both module names whatever it is asked, and the dialog then reports
        // both as missing.
        QFile python(home.filePath(u"bin/python3"_s));
        QVERIFY(python.open(QIODevice::WriteOnly));
        python.write("#!/bin/sh\necho mutagen secretstorage\n");
        python.close();
        // A file created through QFile is not executable, and a search of PATH passes over such
        // files.
        python.setPermissions(python.permissions() | QFile::ExeOwner);
        // Placed first, the folder shadows the system's python3 while the rest of PATH stays
        // reachable.
        qputenv("PATH", home.filePath(u"bin"_s).toUtf8() + ':' + realPath);
        // The guard also runs when a failed check returns early from the test. It is declared
        // before `shown`, so the window is gone by the time the environment and settings change
        // back.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", realHome);
            qputenv("PATH", realPath);
            for (const QString& key : {u"browserSession"_s, u"embedTags"_s, u"subtitles"_s})
                writeSetting(key, QString());
        });
        qputenv("HOME", home.path().toUtf8());
        // When set, this variable replaces $HOME/.config, and the Chromium folder made above would
        // not be looked at.
        qunsetenv("XDG_CONFIG_HOME");
        // Neither value is one the dialog can offer: no Safari was found, and there are no such
        // subtitles. Both lists must then show their first entry instead of failing or staying
        // blank.
        writeSetting(u"browserSession"_s, u"safari"_s);
        writeSetting(u"subtitles"_s, u"klingon"_s);
        LookedAtWindow shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        EngineRun& run = shown.run;
        MainWindow& window = shown.window;

        // This run ends with the bot check's hint. No usable session is stored yet, so the hint
        // comes with its button.
        run.startLink(u"/bot-check"_s);
        QVERIFY(run.waitUntilIdle());
        auto* action = child<QPushButton>(window, "hintAction");
        QCOMPARE(action->text(), u"Utiliser la session du navigateur"_s);
        action->click();
        auto* dialog = window.findChild<PreferencesDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        auto* session = child<QComboBox>(*dialog, "browserSession");
        // Focus arrives through the event loop once the dialog is active, hence the retry rather
        // than a direct check.
        QTRY_VERIFY(session->hasFocus());
        QStringList offered;
        for (int i = 0; i < session->count(); ++i)
            offered << session->itemText(i);
        // The order matters as well: the key presses below count on "Aucune" at 0, Firefox at 1
        // and Chromium at 2.
        QCOMPARE(offered, (QStringList{u"Aucune"_s, u"Firefox"_s, u"Chromium"_s}));
        QCOMPARE(session->currentText(), u"Aucune"_s);
        auto* subtitles = child<QComboBox>(*dialog, "subtitles");
        QCOMPARE(subtitles->currentText(), u"Aucun"_s);

        // A missing Python module is said where it matters.
        auto* sessionMissing = child<QLabel>(*dialog, "sessionMissing");
        auto* tagsMissing = child<QLabel>(*dialog, "tagsMissing");
        // From "Aucune", two presses of Down reach Chromium; one Up later returns to Firefox. The
        // setting is read straight after the keys, with no confirming button in between.
        QTest::keyClick(session, Qt::Key_Down);
        QTest::keyClick(session, Qt::Key_Down);
        QCOMPARE(readSetting(u"browserSession"_s).toString(), u"chromium"_s);
        // The answer comes from the python3 process, so the label may appear a little later.
        // isVisibleTo() asks whether the label itself is hidden, whatever the state of the
        // dialog's own window.
        QTRY_VERIFY(sessionMissing->isVisibleTo(dialog));
        QCOMPARE(sessionMissing->text(),
                 u"Sous GNOME, lire la session de Chromium demande le paquet "
                 "python3-secretstorage, qui n’est pas installé."_s);
        QTest::keyClick(session, Qt::Key_Up);
        QCOMPARE(readSetting(u"browserSession"_s).toString(), u"firefox"_s);
        // secretstorage is still missing, but Firefox does not need it, so the note must go at
        // once.
        QVERIFY(!sessionMissing->isVisibleTo(dialog));
        // mutagen is missing too, yet that is said only once the tags are asked for: hidden here,
        // shown after the click below.
        QVERIFY(!tagsMissing->isVisibleTo(dialog));
        child<QCheckBox>(*dialog, "embedTags")->click();
        QCOMPARE(readSetting(u"embedTags"_s).toString(), u"true"_s);
        QVERIFY(tagsMissing->isVisibleTo(dialog));
        // With the focus on a check box, "Fermer" looks like any button.
        child<QCheckBox>(*dialog, "embedTags")->setFocus();
        auto* close = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Close);
        // Being the default button and looking like it are separate: Enter may still press
        // "Fermer" while the focus is elsewhere, but it must not be drawn as if it were focused.
        QVERIFY(close->isDefault());
        QVERIFY(drawnAsPlainButton(*close));
        // Entry 1 is stored as the code "fr", not as the text shown in the list.
        subtitles->setCurrentIndex(1);
        QCOMPARE(readSetting(u"subtitles"_s).toString(), u"fr"_s);
        saveSnapshot(*dialog, u"preferences"_s);

        // The format changes in the model while the dialog is open, so the dialog must follow the
        // model and not just read it when it opens.
        run.model->setFormat(DownloadFormat::mp3);
        QVERIFY(!subtitles->isEnabled());
        QCOMPARE(child<QLabel>(*dialog, "subtitlesNote")->text(),
                 u"Un fichier MP3 ne contient pas de sous-titres : ils viennent avec les formats "
                 "MP4."_s);

        // With a session chosen, the hint has nothing more to offer.
        run.startLink(u"/bot-check"_s);
        // Firefox is now the stored session. The same run gives the same hint text, but its
        // button, reused from the first hint, must be hidden.
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(run.model->hint().text, u"Le site veut vérifier que tu n’es pas un robot."_s);
        QVERIFY(!action->isVisible());
    }

    // "Téléchargement accéléré" is offered only where aria2c is on the user's PATH, and once
    // ticked the engine is handed that very program; unticked, the engine downloads alone.
    void acceleratedDownloadOnlyWhereAria2cIs()
    {
        // This folder replaces PATH entirely instead of being put in front of it. An aria2c
        // installed on the machine would otherwise make the option appear in the first half of the
        // test.
        QTemporaryDir bin;
        const QByteArray realPath = qgetenv("PATH");
        const auto restore = qScopeGuard([&] {
            qputenv("PATH", realPath);
            writeSetting(u"acceleratedDownload"_s, QString());
        });
        qputenv("PATH", bin.path().toUtf8());
        LookedAtWindow shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        EngineRun& run = shown.run;
        // A QPointer turns null when its object is deleted, which is how the test sees that
        // closing the dialog destroys it.
        QPointer<PreferencesDialog> dialog = shown.window.openPreferences();
        QVERIFY(!dialog->findChild<QCheckBox*>(u"acceleratedDownload"_s));
        dialog->close();
        // The deletion happens in the event loop. It must be over before the next
        // openPreferences(), so that a new dialog is built and looks for aria2c again.
        QTRY_VERIFY(!dialog);

        // An empty file is enough to be found: the search of PATH asks for the name and the
        // execute permission, not the content.
        QFile aria2c(bin.filePath(u"aria2c"_s));
        QVERIFY(aria2c.open(QIODevice::WriteOnly));
        aria2c.close();
        aria2c.setPermissions(aria2c.permissions() | QFile::ExeOwner);
        dialog = shown.window.openPreferences();
        auto* accelerated = child<QCheckBox>(*dialog, "acceleratedDownload");
        QVERIFY(accelerated->isVisibleTo(dialog));
        QVERIFY(!accelerated->isChecked());
        QVERIFY(accelerated->accessibleDescription().contains(u"plusieurs connexions"_s));
        // Starts a run that logs which downloader the engine was given and returns the whole log.
        // If the run does not end, "no end" comes back, which contains none of the expected texts,
        // so the check fails.
        const auto downloaderSaid = [&] {
            run.startLink(u"/downloader"_s);
            return run.waitUntilIdle() ? run.model->log().join(u'\n') : u"no end"_s;
        };
        // Off, on, off: the three runs use the same window and dialog, so each change must reach
        // the next run without a restart.
        QVERIFY(downloaderSaid().contains(u"downloader native"_s));
        QTest::keyClick(accelerated, Qt::Key_Space);
        QCOMPARE(readSetting(u"acceleratedDownload"_s).toString(), u"true"_s);
        // The full path of the file in the temporary folder is expected, not just the name
        // "aria2c". Another program of that name would not pass.
        QVERIFY(downloaderSaid().contains(u"/aria2c-lines for "_s + aria2c.fileName()));
        saveSnapshot(*dialog, u"preferences-accelerated"_s);
        QTest::keyClick(accelerated, Qt::Key_Space);
        // Unticking stores "false" explicitly; it does not clear the setting.
        QCOMPARE(readSetting(u"acceleratedDownload"_s).toString(), u"false"_s);
        QVERIFY(downloaderSaid().contains(u"downloader native"_s));
    }

    // An engine too old for the site: the hint leads to the update dialog, which tells what is
    // in use, keeps the user's choices and says in French why nothing was updated.
    void engineUpdateFromTheHintAndTheMenu()
    {
        // Points the release check at a local port where nothing is expected to answer, so the
        // update fails quickly without a real server. It is set before the window and its updater
        // exist.
        qputenv("ORVANTO_ENGINE_RELEASES", "http://127.0.0.1:1");
        LookedAtWindow shown;
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        EngineRun& run = shown.run;
        MainWindow& window = shown.window;
        run.startLink(u"/outdated"_s);
        QVERIFY(run.waitUntilIdle());
        auto* action = child<QPushButton>(window, "hintAction");
        QVERIFY(action->isVisible());
        QCOMPARE(action->text(), u"Mettre à jour le moteur…"_s);
        action->click();
        auto* dialog = window.findChild<EngineUpdateDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), u"Mettre à jour le moteur"_s);
        auto* version = child<QLabel>(*dialog, "engineVersion");
        // The version is filled in after the dialog opens, hence the wait. Only the start is
        // compared because the age that follows depends on the day the test runs.
        QTRY_VERIFY_WITH_TIMEOUT(version->text().startsWith(u"yt-dlp 2026.08.19, il y a "_s),
                                 15'000);
        QCOMPARE(child<QLabel>(*dialog, "engineOrigin")->text(), u"fourni avec Orvanto"_s);
        // The engine in use is the one supplied with the application, so there is no earlier one
        // to go back to.
        QVERIFY(!child<QPushButton>(*dialog, "rollBackButton")->isVisible());

        // Entry 1 is the nightly channel. Like the weekly check below, it is stored as soon as it
        // is chosen, before an update is started.
        child<QComboBox>(*dialog, "channel")->setCurrentIndex(1);
        QCOMPARE(readSetting(u"engineChannel"_s).toString(), u"nightly"_s);
        QVERIFY(!child<QCheckBox>(*dialog, "weeklyCheck")->isChecked());
        child<QCheckBox>(*dialog, "weeklyCheck")->click();
        QCOMPARE(readSetting(u"engineWeeklyCheck"_s).toString(), u"true"_s);

        // The attempt must end in a message about the server, in French, within 30 seconds. The
        // exact text is compared, so a raw error from the engine would not pass.
        QTest::keyClick(child<QPushButton>(*dialog, "updateButton"), Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(*dialog, "updateOutcome")->text(),
                                  u"Le serveur des versions du moteur est injoignable. Vérifie ta "
                                  "connexion, puis réessaie."_s,
                                  30'000);
        // The button must be usable again after the failure, as the message tells the user to try
        // again.
        QVERIFY(child<QPushButton>(*dialog, "updateButton")->isEnabled());
        // A failure in orange; one control looks focused at a time.
        auto* outcome = child<QLabel>(*dialog, "updateOutcome");
        // Counting pixels proves the colour really drawn: some near orange, and none near white,
        // which would mean ordinary text.
        QVERIFY(pixelsNear(*outcome, Palette::orange) > 0);
        QCOMPARE(pixelsNear(*outcome, Qt::white), 0);
        auto* update = child<QPushButton>(*dialog, "updateButton");
        // The button stays the default one, but only draws itself so while it has the focus.
        // Shift+Tab moves the focus to another control, and it must then look like a plain button.
        QVERIFY(update->isDefault());
        QVERIFY(!drawnAsPlainButton(*update));
        QTest::keyClick(update, Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY(!update->hasFocus());
        QVERIFY(drawnAsPlainButton(*update));
        saveSnapshot(*dialog, u"engine-update"_s);
        // The menu brings the same dialog forward.
        QCOMPARE(window.openEngineUpdate(), dialog);
        // The variable would otherwise remain set for the tests that follow.
        qunsetenv("ORVANTO_ENGINE_RELEASES");
    }

    // A link dropped on the window fills the field (a URL, or plain text as it is); nothing is
    // taken while a run is on.
    void droppedLinkFillsTheField_data()
    {
        QTest::addColumn<QList<QUrl>>("urls");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("expected"); // "" = the drop is refused
        const QUrl link(u"https://video.example/watch?v=1"_s);
        QTest::newRow("url") << QList<QUrl>{link} << u""_s << false << link.toString();
        // The surrounding spaces are expected back unchanged: the drop does not trim the text. A
        // text of spaces alone, in the next row, is refused.
        QTest::newRow("text") << QList<QUrl>() << u" https://video.example/a "_s << false
                              << u" https://video.example/a "_s;
        QTest::newRow("blank text") << QList<QUrl>() << u"  "_s << false << u""_s;
        QTest::newRow("while running") << QList<QUrl>{link} << u""_s << true << u""_s;
    }
    void droppedLinkFillsTheField()
    {
        QFETCH(QList<QUrl>, urls);
        QFETCH(QString, text);
        QFETCH(bool, running);
        QFETCH(QString, expected);
        EngineRun run;
        QuitController quit([] { return QuitController::Answer::cancelAndQuit; }, [] {});
        quit.setModel(run.model.get());
        TestUpdater updates{*run.model};
        MainWindow window(*run.model, run.services, updates.updater, quit);
        if (running)
            QVERIFY(run.startWaiting(u"/wait"_s) > 0);
        // A refused drop must leave this text as it was. During a run it is the link being
        // downloaded.
        const QString before = run.model->urlText();
        QMimeData data;
        // Only the format given by the row is set, so the window meets either a list of URLs or
        // plain text.
        if (!urls.isEmpty())
            data.setUrls(urls);
        if (!text.isEmpty())
            data.setText(text);
        const QPointF centre = QRectF(window.rect()).center();
        QDragEnterEvent enter(centre.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&window, &enter);
        // A drag event starts out ignored, so it is accepted only if the window said so. An empty
        // `expected` stands for a refusal.
        QCOMPARE(enter.isAccepted(), !expected.isEmpty());
        // The drop is sent even after a refused enter, so the drop handler has to refuse by itself
        // as well.
        QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(&window, &drop);
        QCOMPARE(run.model->urlText(), expected.isEmpty() ? before : expected);
        // Without this, the waiting run would still be on when the window and model are destroyed.
        if (running)
            run.model->cancel();
    }

    // Dropped on the link field as a user drops it (routed by the window to the widget under
    // the pointer), a link replaces the text there, as anywhere else on the window.
    void linkDroppedOnTheFieldReplacesItsText()
    {
        EngineRun run;
        QuitController quit([] { return QuitController::Answer::keepDownloading; }, [] {});
        quit.setModel(run.model.get());
        TestUpdater updates{*run.model};
        MainWindow window(*run.model, run.services, updates.updater, quit);
        // The window must be on screen: windowHandle() is null before it is first shown, and the
        // routing needs laid out widgets.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // With a text already there, a drop that inserted the link instead of replacing the text
        // would give a mixture and fail.
        run.model->setUrlText(u"ancien lien"_s);
        auto* field = child<QWidget>(window, "linkField");
        // The events go to the window, so the middle of the field is converted to the window's
        // coordinates.
        const QPointF at = field->mapTo(&window, QRectF(field->rect()).center());
        QMimeData data;
        data.setUrls({QUrl(u"https://video.example/watch?v=2"_s)});
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, {});
        // Sent to the QWindow, not to the widget as in the test above, so Qt itself finds the
        // widget under the pointer. The enter event must come first, since it chooses the widget
        // that then gets the drop.
        QCoreApplication::sendEvent(window.windowHandle(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(window.windowHandle(), &drop);
        QCOMPARE(run.model->urlText(), u"https://video.example/watch?v=2"_s);
    }

    // A later launch's link waits for no run: during one it is refused, as a drop is.
    void handedOverLinkIsRefusedDuringARun()
    {
        EngineRun run;
        QuitController quit([] { return QuitController::Answer::keepDownloading; }, [] {});
        quit.setModel(run.model.get());
        TestUpdater updates{*run.model};
        MainWindow window(*run.model, run.services, updates.updater, quit);
        QVERIFY(run.startWaiting(u"/wait"_s) > 0);
        const QString running = run.model->urlText();
        window.handOver(u"https://video.example/later"_s);
        QCOMPARE(run.model->urlText(), running);
        run.model->cancel();
        // Cancelling does not end the run at once. Only when the model is idle again may a link be
        // taken.
        QVERIFY(run.waitUntilIdle());
        // The very link refused a moment ago is now taken, so the run was the reason for the
        // refusal and not the link.
        window.handOver(u"https://video.example/later"_s);
        QCOMPARE(run.model->urlText(), u"https://video.example/later"_s);
        // A later launch may bring no link. The text in the field must then stay as it is.
        window.handOver({});
        QCOMPARE(run.model->urlText(), u"https://video.example/later"_s);
    }

    // The toolkit's own texts are French too: dialog buttons, the folder chooser, the link
    // field's context menu.
    void toolkitTextsAreFrench()
    {
        // Widgets take their texts when they are built, so the translator must be installed before
        // the first one below.
        Translations::installFrench(*qApp);
        TestBundle bundle;
        AboutDialog about(bundle.bundle());
        QCOMPARE(child<QDialogButtonBox>(about, "")->buttons().first()->text(), u"Fermer"_s);
        // The dialog looks the versions up in the background. Waiting until no label says
        // "recherche…" lets these lookups finish before the dialog and the bundle are destroyed.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return std::ranges::none_of(about.findChildren<QLabel*>(), [](const QLabel* label) {
                    return label->text() == u"recherche…"_s;
                });
            },
            10'000));

        QLineEdit field;
        // The caller owns this menu. Declared after the field, it is deleted before it.
        std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList items;
        // An action's text may carry a mnemonic and, after a tab, its shortcut: "&Copier\tCtrl+C"
        // is reduced to "Copier". Separators have no text and are removed below.
        for (const QAction* action : menu->actions())
            items << action->text().section(u'\t', 0, 0).remove(u'&');
        items.removeAll(QString());
        QCOMPARE(items, (QStringList{u"Annuler"_s, u"Rétablir"_s, u"Couper"_s, u"Copier"_s,
                                     u"Coller"_s, u"Supprimer"_s, u"Tout sélectionner"_s}));

        QFileDialog chooser;
        // A native dialog would bring the platform's own texts and no child widgets to read them
        // from.
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        // The mode decides some of the texts: choosing a folder gives "Dossier :" and "&Choisir",
        // where other modes name a file or an opening.
        chooser.setFileMode(QFileDialog::Directory);
        QStringList texts;
        for (const QLabel* label : chooser.findChildren<QLabel*>())
            texts << label->text();
        // Several buttons show only an icon, and their words are in the tooltip, so both are
        // collected. Empty ones are dropped afterwards.
        for (const QAbstractButton* button : chooser.findChildren<QAbstractButton*>())
            texts << button->text() << button->toolTip();
        texts.removeAll(QString());
        // The order is that of findChildren(): the labels first, then each button's text followed
        // by its tooltip.
        QCOMPARE(texts, (QStringList{u"Voir dans :"_s, u"Dossier :"_s, u"Fichiers de type :"_s,
                                     u"Précédent"_s, u"Suivant"_s, u"Dossier parent"_s,
                                     u"Créer un nouveau dossier"_s, u"Vue en liste"_s,
                                     u"Vue détaillée"_s, u"&Choisir"_s, u"Annuler"_s}));
    }

    void aboutShowsTheEnginesVersions()
    {
        TestBundle bundle;
        QTemporaryDir dir;
        // A stand-in engine that prints `output`.
        const auto useScript = [&](const QString& name, const QByteArray& output) {
            // Opening for writing empties the file, so a second call with the same name replaces
            // what that engine prints.
            QFile script(dir.filePath(name));
            if (script.open(QIODevice::WriteOnly))
                script.write("#!/bin/sh\nprintf '" + output + "'\n");
            script.close();
            script.setPermissions(script.permissions() | QFile::ExeOwner);
            bundle.linkEngine(name, script.fileName());
        };
        // Two lines are printed, and only the first may appear in the dialog.
        useScript(u"ffmpeg"_s, "ffmpeg version 5.1.8 Copyright\\nmore\\n");
        // The quote inside closes the script's printf early. The usage line goes to the error
        // output, the script exits with 2, and the last printf, which is not reached, only pairs
        // the closing quote.
        useScript(u"yt-dlp"_s, "Usage: yt-dlp\\n' >&2; exit 2; printf '");
        // With its link removed, deno is absent from the bundle and must be reported as
        // "introuvable".
        QFile::remove(bundle.bundle().engine(u"deno"_s));

        AboutDialog about(bundle.bundle());
        const auto version = [&](const char* name) { return child<QLabel>(about, name)->text(); };
        QVERIFY(
            QTest::qWaitFor([&] { return version("ffmpegVersion") != u"recherche…"_s; }, 10'000));
        QCOMPARE(version("ffmpegVersion"), u"ffmpeg version 5.1.8 Copyright"_s);
        QCOMPARE(version("denoVersion"), u"introuvable"_s);
        // An engine that cannot tell its version is as good as absent.
        QVERIFY(
            QTest::qWaitFor([&] { return version("yt-dlpVersion") == u"introuvable"_s; }, 10'000));

        // yt-dlp's version is a date: its age stands beside it.
        useScript(u"yt-dlp"_s, "2020.01.02\\n");
        // A new dialog is needed, as the first one has already shown its result for the previous
        // script.
        AboutDialog dated(bundle.bundle());
        const auto label = child<QLabel>(dated, "yt-dlpVersion");
        QVERIFY(QTest::qWaitFor([&] { return label->text() != u"recherche…"_s; }, 10'000));
        // The number of years grows with time, so only what stands before and after it is
        // compared, as in "2020.01.02, il y a N ans".
        QVERIFY2(label->text().startsWith(u"2020.01.02, il y a "_s) &&
                     label->text().endsWith(u" ans"_s),
                 qPrintable(label->text()));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
