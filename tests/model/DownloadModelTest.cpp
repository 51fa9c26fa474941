// The model's state, settings and output handling, without an engine.

#include "ModelTestSupport.h"

#include <QDir>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

// Checks what a DownloadModel shows and stores by calling it directly and comparing its
// properties, signals and requests to the desktop. Most tests start no run: they hand lines of
// engine output to receiveText() or an exit code to finished(), together with the model's current
// generation() token. The refusal test is the exception and goes through EngineRun. The tests
// share one settings store, one home folder and one set of fake desktop services, which init()
// resets in part before each test and each data row. A setting has to be written before
// makeModel(), since the tests look at what a newly made model has read.
class DownloadModelTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;
    // Takes the place of the user's home through HOME, so that the default folder can be checked
    // and even removed.
    QTemporaryDir m_home;
    TestBundle m_bundle;
    // Handed to each model made here and read back by the tests, so it must outlive those models.
    FakeDesktopServices m_services;

    // A second call within a test acts like a restart of the application: the new model knows only
    // what the settings hold.
    std::unique_ptr<DownloadModel> makeModel()
    {
        return std::make_unique<DownloadModel>(m_bundle.bundle(), m_services);
    }
    // Wraps the inside of a JSON object, so callers leave out the braces: "eta":0 becomes
    // QX_PROGRESS:{"eta":0}, and an empty string gives the valid empty object {}.
    static QString progressLine(const QString& members)
    {
        return QStringLiteral("QX_PROGRESS:{") + members + QLatin1Char('}');
    }

private slots:
    void initTestCase()
    {
        // Has to come before the first writeSetting(), which init() already calls ahead of the
        // first test.
        useTemporarySettings(m_settingsDir.path());
        qputenv("HOME", QFile::encodeName(m_home.path()));
        // The default folder is Downloads only when it exists, so the tests that expect it need it
        // created here.
        QVERIFY(QDir(m_home.path()).mkdir(u"Downloads"_s));
    }
    // Only these two settings are cleared. A test that writes another one, such as browserSession,
    // has to put it back itself.
    void init()
    {
        writeSetting(QStringLiteral("format"), {});
        writeSetting(QStringLiteral("folder"), {});
        // Assigns into the existing object instead of replacing it, which empties the clipboard
        // and the recorded requests left by the previous test.
        m_services = FakeDesktopServices();
    }

    void startsIdleWithDefaults()
    {
        const auto model = makeModel();
        QCOMPARE(model->format(), DownloadFormat::videoBest);
        QCOMPARE(model->folder(), QUrl::fromLocalFile(m_home.filePath(u"Downloads"_s)));
        QCOMPARE(model->status(), QStringLiteral("Prêt quand tu l’es."));
        QCOMPARE(model->detail(),
                 QStringLiteral("Colle ton lien, choisis le format et télécharge."));
        QVERIFY(!model->isRunning() && !model->isCancelling() && !model->hasError());
        // No fraction at all is different from 0: the label is then "…", whereas a known 0 gives
        // "0 %".
        QVERIFY(!model->fraction().has_value());
        QCOMPARE(model->progressLabel(), QStringLiteral("…"));
        QVERIFY(model->urlText().isEmpty() && model->title().isEmpty());
        QVERIFY(model->log().isEmpty() && model->files().isEmpty() && !model->playlist());
    }

    // The stored name has to match exactly. A different case, an unknown name or no value at all
    // falls back to videoBest without an error.
    void readsStoredFormat_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<DownloadFormat>("expected");
        QTest::newRow("video720") << QVariant(QStringLiteral("video720"))
                                  << DownloadFormat::video720;
        QTest::newRow("mp3") << QVariant(QStringLiteral("mp3")) << DownloadFormat::mp3;
        QTest::newRow("wrong case") << QVariant(QStringLiteral("MP3")) << DownloadFormat::videoBest;
        QTest::newRow("unknown") << QVariant(QStringLiteral("4k")) << DownloadFormat::videoBest;
        QTest::newRow("absent") << QVariant() << DownloadFormat::videoBest;
    }
    void readsStoredFormat()
    {
        QFETCH(QVariant, stored);
        QFETCH(DownloadFormat, expected);
        writeSetting(QStringLiteral("format"), stored);
        QCOMPARE(makeModel()->format(), expected);
    }

    void readsStoredFolderOnlyWhenSomethingIsThere()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("a file"));
        // Opening for writing is enough to create the empty file; the temporary QFile closes it at
        // the end of the statement.
        QFile(file).open(QIODevice::WriteOnly);
        const QUrl downloads = QUrl::fromLocalFile(m_home.filePath(u"Downloads"_s));

        writeSetting(QStringLiteral("folder"), dir.path());
        QCOMPARE(makeModel()->folder(), QUrl::fromLocalFile(dir.path()));
        writeSetting(QStringLiteral("folder"), file);
        // A plain file is accepted as well: the model asks only whether the path exists, not
        // whether it is a directory.
        QCOMPARE(makeModel()->folder(), QUrl::fromLocalFile(file));
        // Nothing was ever created under this name, so the model must return to the default
        // folder.
        writeSetting(QStringLiteral("folder"), dir.filePath(QStringLiteral("gone")));
        QCOMPARE(makeModel()->folder(), downloads);
    }

    // A new user may have no Downloads folder yet: the home folder takes its place.
    void withoutDownloadsTheHomeFolderIsTheDefault()
    {
        // rmdir() removes only an empty directory, so no test may leave a file in the shared
        // Downloads folder.
        QVERIFY(QDir(m_home.path()).rmdir(u"Downloads"_s));
        const auto model = makeModel();
        // Put back before the comparison, because a failing QCOMPARE returns at once and would
        // leave the later tests without the folder. It also shows that the model keeps the folder
        // it picked while Downloads was missing.
        QVERIFY(QDir(m_home.path()).mkdir(u"Downloads"_s));
        QCOMPARE(model->folder(), QUrl::fromLocalFile(m_home.path()));
    }

    void canStartNeedsNonBlankLink_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expected");
        QTest::newRow("empty") << QString() << false;
        // Unicode blanks count too: the no-break space and the line separator are in the list
        // beside the ASCII ones.
        QTest::newRow("blanks") << QStringLiteral(" \t\r\n\u00A0\u2028") << false;
        QTest::newRow("anything") << QStringLiteral(" x ") << true;
    }
    void canStartNeedsNonBlankLink()
    {
        QFETCH(QString, text);
        QFETCH(bool, expected);
        const auto model = makeModel();
        QSignalSpy changed(model.get(), &DownloadModel::canStartChanged);
        model->setUrlText(text);
        QCOMPARE(model->canStart(), expected);
        // A new model has an empty link and cannot start, so only a usable text flips the value,
        // and it does so once. Blank text must not emit the signal.
        QCOMPARE(changed.count(), expected ? 1 : 0);
    }

    // The percentage is cut, not rounded: 999 of 1000 is 99.9 and shows 99 %, so 100 % appears
    // only when all bytes are there. A total without downloaded_bytes gives no fraction, hence
    // "…".
    void progressLabelTruncates_data()
    {
        QTest::addColumn<QString>("members");
        QTest::addColumn<QString>("label");
        QTest::newRow("42.7") << u"\"downloaded_bytes\":427,\"total_bytes\":1000"_s << u"42 %"_s;
        QTest::newRow("99.9") << u"\"downloaded_bytes\":999,\"total_bytes\":1000"_s << u"99 %"_s;
        QTest::newRow("0.9") << u"\"downloaded_bytes\":9,\"total_bytes\":1000"_s << u"0 %"_s;
        QTest::newRow("50") << u"\"downloaded_bytes\":1,\"total_bytes\":2"_s << u"50 %"_s;
        QTest::newRow("100") << u"\"downloaded_bytes\":7,\"total_bytes\":7"_s << u"100 %"_s;
        QTest::newRow("0") << u"\"downloaded_bytes\":0,\"total_bytes\":7"_s << u"0 %"_s;
        QTest::newRow("absent") << u"\"total_bytes\":7"_s << u"…"_s;
    }
    void progressLabelTruncates()
    {
        QFETCH(QString, members);
        QFETCH(QString, label);
        const auto model = makeModel();
        // No run has to be started for this: output is accepted as long as its token equals
        // generation().
        receiveText(*model, progressLine(members), model->generation());
        QCOMPARE(model->progressLabel(), label);
    }

    void progressDetail_data()
    {
        QTest::addColumn<QString>("members");
        QTest::addColumn<QString>("detail");
        // The detail text joins number and unit with a no-break space; an ordinary space here
        // would make the comparison fail.
        const QString nbsp = u"\u00A0"_s;
        QTest::newRow("nothing") << u""_s << u"Le téléchargement continue…"_s;
        // A speed of zero and a negative remaining time are treated as unknown, so the general
        // sentence is shown. A remaining time of exactly 0, below, is still displayed.
        QTest::newRow("zero speed, negative eta")
            << u"\"speed\":0,\"eta\":-1"_s << u"Le téléchargement continue…"_s;
        QTest::newRow("speed only") << u"\"speed\":1234567.9"_s << u"1,2"_s + nbsp + u"Mo/s"_s;
        // Bytes are cut to a whole number, 1.5 to 1, and the unit is then singular. The remaining
        // time is cut the same way, 12.9 to 12.
        QTest::newRow("small speed") << u"\"speed\":1.5"_s << u"1"_s + nbsp + u"octet/s"_s;
        QTest::newRow("eta only") << u"\"eta\":12.9"_s << u"Environ 12 s restantes"_s;
        QTest::newRow("eta zero") << u"\"eta\":0"_s << u"Environ 0 s restantes"_s;
        QTest::newRow("both") << u"\"speed\":12345,\"eta\":3"_s
                              << u"12"_s + nbsp + u"ko/s · Environ 3 s restantes"_s;
        // 1e19 is above the largest signed 64-bit integer, about 9.2e18, and 1e300 far above it.
        // Converting such a double to that type is undefined in C++, so both values must count as
        // absent.
        QTest::newRow("beyond 64 bits")
            << u"\"speed\":1e19,\"eta\":1e300"_s << u"Le téléchargement continue…"_s;
    }
    void progressDetail()
    {
        QFETCH(QString, members);
        QFETCH(QString, detail);
        const auto model = makeModel();
        receiveText(*model, progressLine(members), model->generation());
        QCOMPARE(model->detail(), detail);
        // Holds for every row, even the empty object: a progress line changes the status whether
        // or not it carries a usable value.
        QCOMPARE(model->status(), QStringLiteral("Téléchargement en cours…"));
    }

    void titleAndFileEvents()
    {
        QTemporaryDir dir;
        const QString existing = dir.filePath(QStringLiteral("Clip d’été [x].mp4"));
        // The file must really exist, because the model keeps only reported files that it finds on
        // disk.
        QFile(existing).open(QIODevice::WriteOnly);
        const auto model = makeModel();
        const QUuid token = model->generation();
        // The doubled backslashes reach the model as JSON escapes, so the title is right only if
        // the payload is decoded as JSON and not taken as raw text.
        receiveText(*model, QStringLiteral("QX_TITLE:\"Clip d\\u2019\\u00e9t\\u00e9\""), token);
        QCOMPARE(model->title(), QStringLiteral("Clip d’été"));
        QCOMPARE(model->status(), QStringLiteral("Téléchargement en cours…"));

        const QString fileLine = QStringLiteral("QX_FILE:\"%1\"");
        receiveText(*model, fileLine.arg(existing), token);
        receiveText(*model, fileLine.arg(dir.filePath(QStringLiteral("missing.mp4"))), token);
        receiveText(*model, fileLine.arg(existing), token);
        // Of the three lines, the missing file is dropped and the repeated one is kept twice: the
        // list is not reduced to distinct files.
        QCOMPARE(model->files(), QList<QUrl>(2, QUrl::fromLocalFile(existing)));
        // Title and file lines are consumed as events and must not show up in the visible log.
        QVERIFY(model->log().isEmpty());
    }

    void staleTokensAndEmptyLinesChangeNothing()
    {
        const auto model = makeModel();
        QSignalSpy logChanged(model.get(), &DownloadModel::logChanged);
        QSignalSpy statusChanged(model.get(), &DownloadModel::statusChanged);
        // A fresh UUID cannot equal the model's token, so this stands for output that arrives late
        // from an earlier run.
        receiveText(*model, QStringLiteral("[Merger] from an older run"), QUuid::createUuid());
        receiveText(*model, QStringLiteral("QX_TITLE:\"old\""), QUuid::createUuid());
        // The token is the current one here; the line is ignored because it is empty.
        receiveText(*model, QString(), model->generation());
        // An old run's end must not be taken for the end of the current one, so not even the
        // status may change.
        model->finished(0, QUuid::createUuid());
        QVERIFY(model->log().isEmpty() && model->title().isEmpty());
        QCOMPARE(logChanged.count(), 0);
        QCOMPARE(statusChanged.count(), 0);
    }

    void logKeepsTheLatest80Lines()
    {
        const auto model = makeModel();
        for (int i = 1; i <= 81; ++i)
            receiveText(*model, QStringLiteral("line %1").arg(i), model->generation());
        QCOMPARE(model->log().size(), 80);
        QCOMPARE(model->log().first(), QStringLiteral("line 2"));
        QCOMPARE(model->log().last(), QStringLiteral("line 81"));
    }

    void logEntriesAreCutAt1800Graphemes()
    {
        const auto model = makeModel();
        const QUuid token = model->generation();
        // The marker starts after 2000 characters, beyond the cut at 1800. The status still
        // changes, so markers have to be looked for in the full line before it is shortened for
        // the log.
        receiveText(*model, QString(2000, QLatin1Char('a')) + QStringLiteral("[Merger]"), token);
        QCOMPARE(model->log().last(), QString(1800, QLatin1Char('a')));
        QCOMPARE(model->status(), QStringLiteral("Dernière étape…"));

        // "é" as e + combining acute: two code units, one user-perceived character.
        const QString composed = QStringLiteral("e\u0301");
        // 1900 characters are 3800 code units here, and the cut leaves 1800 characters, or 3600
        // units. Counting code units would keep only 900 of them.
        receiveText(*model, composed.repeated(1900), token);
        QCOMPARE(model->log().last(), composed.repeated(1800));
        const QString emoji = QStringLiteral("\U0001F600");
        // Each emoji is a surrogate pair, so 1000 of them take 2000 code units yet stay below the
        // limit of 1800 characters and are kept whole.
        receiveText(*model, emoji.repeated(1000), token);
        QCOMPARE(model->log().last(), emoji.repeated(1000));
    }

    void stageMarkersSwitchToTheLastStage_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("lastStage");
        QTest::newRow("merger") << u"[Merger] Merging formats into \"a.mp4\""_s << true;
        QTest::newRow("audio") << u"[ExtractAudio] Destination: a.mp3"_s << true;
        QTest::newRow("remux") << u"[VideoRemuxer] Not remuxing media file"_s << true;
        // The marker counts anywhere in the line, not only at its start, but its case has to
        // match, as the next row shows.
        QTest::newRow("inside") << u"note: [Merger] later"_s << true;
        QTest::newRow("lower case") << u"[merger] Merging"_s << false;
        QTest::newRow("other") << u"[download] 100% of 1.00MiB"_s << false;
    }
    void stageMarkersSwitchToTheLastStage()
    {
        QFETCH(QString, line);
        QFETCH(bool, lastStage);
        const auto model = makeModel();
        // Sets a fraction of 0.5 first; without it, the check that the last stage clears the
        // fraction would pass for nothing.
        receiveText(*model,
                    progressLine(QStringLiteral("\"downloaded_bytes\":1,\"total_bytes\":2")),
                    model->generation());
        receiveText(*model, line, model->generation());
        QCOMPARE(model->log(), QStringList{line});
        QCOMPARE(model->status() == QStringLiteral("Dernière étape…"), lastStage);
        QCOMPARE(model->fraction().has_value(), !lastStage);
        if (lastStage)
            QCOMPARE(model->detail(),
                     QStringLiteral("Le fichier est assemblé et enregistré dans ton dossier."));
    }

    // Every non-zero code is the same failure, whatever its number. Success sets the fraction to
    // 1.0 although no progress line was received, and a failure leaves none.
    void finishedOutcomes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("hasError");
        QTest::addColumn<bool>("complete");
        QTest::newRow("success") << 0 << u"C’est téléchargé !"_s << false << true;
        QTest::newRow("failure") << 1 << u"Ce lien n’a pas pu être téléchargé."_s << true << false;
        QTest::newRow("signal") << 9 << u"Ce lien n’a pas pu être téléchargé."_s << true << false;
    }
    void finishedOutcomes()
    {
        QFETCH(int, code);
        QFETCH(QString, status);
        QFETCH(bool, hasError);
        QFETCH(bool, complete);
        const auto model = makeModel();
        receiveText(*model, QStringLiteral("kept"), model->generation());
        // Code 0 counts as success here because the model's folder, the shared Downloads, still
        // exists; folderGoneIsAFailure() covers the other case.
        model->finished(code, model->generation());
        QCOMPARE(model->status(), status);
        QCOMPARE(model->hasError(), hasError);
        QCOMPARE(model->fraction(), complete ? std::optional(1.0) : std::nullopt);
        QCOMPARE(model->log(), QStringList{QStringLiteral("kept")});
        QVERIFY(!model->isRunning() && !model->isCancelling());
    }

    // The cause of the run's last ERROR line (or a missing component's warning) explains a
    // failure; the usual texts stay as they are.
    void failuresCarryTheirHint_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("hint");
        const QString notFound =
            u"ERROR: [generic] x: Unable to download webpage: HTTP Error 404"_s;
        const QString js = u"WARNING: [youtube] No supported JavaScript runtime could be found."_s;
        const QString format = u"ERROR: [youtube] x: Requested format is not available."_s;
        QTest::newRow("404") << QStringList{notFound} << 1
                             << u"La page ou le fichier est introuvable."_s;
        // An error without a known cause does not displace the warning's hint, whereas a known
        // error, in the next row, does.
        QTest::newRow("component warning, then an unknown error")
            << QStringList{js, format} << 1 << u"Le composant deno manque ou est trop ancien."_s;
        QTest::newRow("a known error after the warning wins")
            << QStringList{js, notFound} << 1 << u"La page ou le fichier est introuvable."_s;
        // The 404 has a hint of its own, but the later unknown error replaces it as the cause, so
        // no hint remains.
        QTest::newRow("the last error counts") << QStringList{notFound, format} << 1 << u""_s;
        // After 120 more lines the error has left the log, which holds 80. The cause therefore has
        // to be remembered when its line arrives and cannot be searched for in the log at the end.
        QTest::newRow("past the log's bound")
            << (QStringList{notFound} + QStringList(120, u"[download] more"_s)) << 1
            << u"La page ou le fichier est introuvable."_s;
        QTest::newRow("unknown") << QStringList{format} << 1 << u""_s;
        QTest::newRow("success leaves none") << QStringList{notFound} << 0 << u""_s;
    }
    void failuresCarryTheirHint()
    {
        QFETCH(QStringList, lines);
        QFETCH(int, code);
        QFETCH(QString, hint);
        const auto model = makeModel();
        QSignalSpy changed(model.get(), &DownloadModel::hintChanged);
        for (const QString& line : lines)
            receiveText(*model, line, model->generation());
        // The hint stays empty while lines arrive; only finished() publishes it, once the exit
        // code shows a failure.
        QVERIFY(model->hint().isEmpty());
        model->finished(code, model->generation());
        QCOMPARE(model->hint().text, hint);
        // A run that ends without a hint must not emit the signal, since the value was empty
        // before and still is.
        QCOMPARE(changed.size(), hint.isEmpty() ? 0 : 1);
        QCOMPARE(model->hasError(), code != 0);
        if (code != 0)
            QCOMPARE(model->status(), u"Ce lien n’a pas pu être téléchargé."_s);
    }

    // A refusal may be an old engine or a page that wants an account: both are offered until a
    // browser session is in use.
    void refusalOffersTheSessionUntilOneIsUsed_data()
    {
        QTest::addColumn<QString>("session");
        QTest::addColumn<FailureAction>("alternative");
        QTest::newRow("no session") << u""_s << FailureAction::useBrowserSession;
        QTest::newRow("a session") << u"firefox"_s << FailureAction::none;
    }
    void refusalOffersTheSessionUntilOneIsUsed()
    {
        QFETCH(QString, session);
        QFETCH(FailureAction, alternative);
        writeSetting(u"browserSession"_s, session);
        // init() does not clear this setting, so the guard does. It also runs when a failing
        // QCOMPARE leaves the function early, which keeps the session out of later tests.
        const auto restore = qScopeGuard([] { writeSetting(u"browserSession"_s, QString()); });
        EngineRun run;
        run.startLink(u"/forbidden"_s);
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(run.model->hint().text, u"Le site a refusé de livrer le fichier."_s);
        // Updating the engine is the first offer in both rows; only the alternative depends on the
        // session.
        QCOMPARE(run.model->hint().action, FailureAction::updateEngine);
        QCOMPARE(run.model->hint().alternative, alternative);
    }

    // A folder removed during the run fails the run, even after exit status 0.
    void folderGoneIsAFailure()
    {
        QTemporaryDir folder;
        writeSetting(u"folder"_s, folder.path());
        // The folder must still exist when the model is made, otherwise the model would take the
        // default folder and the removal below would go unnoticed.
        const auto model = makeModel();
        QVERIFY(folder.remove());
        model->finished(0, model->generation());
        QCOMPARE(model->status(), u"Ce lien n’a pas pu être téléchargé."_s);
        QVERIFY(model->hasError());
        QCOMPARE(model->hint().text, u"Le dossier a disparu pendant le téléchargement."_s);
        QCOMPARE(model->hint().action, FailureAction::chooseFolder);
    }

    void copyLogGivesTheLinesAsTheyAre()
    {
        const auto model = makeModel();
        receiveText(*model, u"première"_s, model->generation());
        receiveText(*model, u"seconde"_s, model->generation());
        model->copyLog();
        // The lines are joined by a newline, with none after the last.
        QCOMPARE(m_services.clipboard, u"première\nseconde"_s);
    }

    void chooseFolderAppliesAConfirmedChoiceLater()
    {
        const auto model = makeModel();
        const QUrl before = model->folder();
        model->chooseFolder();
        QCOMPARE(m_services.folderRequests.size(), 1);
        const auto& request = m_services.folderRequests.first();
        QCOMPARE(request.title, QStringLiteral("Où enregistrer tes téléchargements ?"));
        QCOMPARE(request.prompt, QStringLiteral("Choisir ce dossier"));
        QCOMPARE(request.directory, before);

        // An empty choice stands for a chooser that was dismissed. The short wait runs the event
        // loop, so a change applied late would be caught too.
        m_services.pendingChoice(std::nullopt);
        QTest::qWait(10);
        QCOMPARE(model->folder(), before);

        QTemporaryDir dir;
        // Spaces, accents, brackets and a percent sign would reveal a mix-up between the encoded
        // URL and the plain path; the setting has to hold the path as it is on disk.
        const QString chosen = dir.filePath(QStringLiteral("Mes vidéos [été] 100%"));
        QDir().mkpath(chosen);
        model->chooseFolder();
        m_services.pendingChoice(QUrl::fromLocalFile(chosen));
        QCOMPARE(model->folder(), before); // not inside the chooser's callback
        QTRY_COMPARE(model->folder(), QUrl::fromLocalFile(chosen));
        QCOMPARE(readSetting(QStringLiteral("folder")).toString(), chosen);
        // A new model finds the choice in the settings, so it survives a restart.
        QCOMPARE(makeModel()->folder(), QUrl::fromLocalFile(chosen));
    }

    void openFolderWithoutFilesOpensTheFolder()
    {
        const auto model = makeModel();
        model->openFolder();
        // With no downloaded files there is nothing to point at, so the folder itself is opened
        // and no reveal is requested.
        QCOMPARE(m_services.opened, QList<QUrl>{model->folder()});
        QVERIFY(m_services.revealed.isEmpty());
    }

    void pasteLinkTakesTheClipboardAsIs()
    {
        const auto model = makeModel();
        model->setUrlText(QStringLiteral("typed"));
        // With no text on the clipboard, pasting keeps the typed link instead of erasing it.
        m_services.clipboard = QString();
        model->pasteLink();
        QCOMPARE(model->urlText(), QStringLiteral("typed"));
        // The surrounding blanks and the newline stay in the field: pasting does not trim.
        m_services.clipboard = QStringLiteral("  https://video.example/a\n");
        model->pasteLink();
        QCOMPARE(model->urlText(), QStringLiteral("  https://video.example/a\n"));
    }

    void cancelWithoutEngineChangesNothing()
    {
        const auto model = makeModel();
        QSignalSpy statusChanged(model.get(), &DownloadModel::statusChanged);
        QSignalSpy cancellingChanged(model.get(), &DownloadModel::isCancellingChanged);
        model->cancel();
        QTest::qWait(10);
        // Neither count can be negative, so a sum of zero proves that both signals stayed silent,
        // including during the wait.
        QCOMPARE(statusChanged.count() + cancellingChanged.count(), 0);
    }

    void quitWithoutEngineAnswersTrueAfterReturning()
    {
        const auto model = makeModel();
        QList<bool> answers;
        model->cancelForQuit([&](bool stopped) { answers.append(stopped); });
        // The answer must come from the event loop and not from inside the call, so a caller can
        // finish its own work first, even when there is nothing to stop.
        QVERIFY(answers.isEmpty());
        QTRY_COMPARE(answers, QList<bool>{true});
        // Leaves time for a second answer, because the callback must be called exactly once.
        QTest::qWait(50);
        QCOMPARE(answers.size(), 1);
    }
};

// A QCoreApplication without a display is enough, as the clipboard and the folder chooser are
// reached through the fake services. The .moc include has to follow, because the Q_OBJECT class is
// defined in a .cpp file.
QTEST_GUILESS_MAIN(DownloadModelTest)
#include "DownloadModelTest.moc"
