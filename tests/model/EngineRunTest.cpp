// Starting the real launcher and the fake engine: start checks, environment, output cutting
// and the three outcomes.

#include "ModelTestSupport.h"
#include "OutputReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The tests compare these texts whole, so the curly apostrophes and accents have to match the
// model's wording exactly.
const QString notStarted = u"Le téléchargement n’a pas démarré."_s;
const QString folderMessage =
    u"Ce dossier n’est pas accessible en écriture. Choisis un autre dossier."_s;
const QString engineMessage =
    u"L’application est incomplète. Télécharge à nouveau Orvanto depuis https://kestrine.example."_s;

// Lowers the soft limit of descriptors so that no new one can open, for as long as it lives.
class DescriptorLimit
{
public:
    // Only the soft limit is changed. The hard limit in the copy stays as it was, so the
    // destructor may raise the soft one again without special rights.
    DescriptorLimit()
    {
        getrlimit(RLIMIT_NOFILE, &m_saved);
        rlimit lowered = m_saved;
        // A new descriptor takes the lowest free number, which the limit then excludes.
        const int lowestFree = dup(STDIN_FILENO);
        close(lowestFree);
        // The limit is one more than the highest number allowed. If 7 is the lowest free number, a
        // limit of 7 permits 0 to 6, which are all taken. Descriptors already open above it keep
        // working.
        lowered.rlim_cur = rlim_t(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_saved); }
    // A copy would restore the limit when the first of the two objects dies, while the other still
    // relies on it being low.
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

private:
    rlimit m_saved{};
};

} // namespace

// The usual pattern is to build an EngineRun, give its model a link whose path selects what the
// fake engine does, wait until the model is idle, then compare status, detail, log and stored
// settings. The settings location is set once for the whole class, so what one model stores can be
// read by the next EngineRun; the tests about interrupted downloads depend on that.
class EngineRunTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    // Qt Test calls this once before the first test, so no model is created before the settings
    // point into the temporary folder.
    void initTestCase() { useTemporarySettings(m_settingsDir.path()); }

    // Rows with a single fault check its message. Rows with two faults fix the order of the
    // checks: link first, then folder, then engine files.
    void startChecksInOrder_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("folder");        // relative to the run's downloads; "" = as is
        QTest::addColumn<QString>("removed");       // an engine file to remove
        QTest::addColumn<QString>("notExecutable"); // an engine file to chmod 644
        QTest::addColumn<QString>("detail");
        const QString ok = u"/success"_s;
        QTest::newRow("bad link") << u"not a link"_s << u""_s << u""_s << u""_s
                                  << u"Colle un lien complet commençant par https:// ou http://."_s;
        // Both the scheme and the folder are wrong here; the link's message has to win.
        QTest::newRow("bad link before bad folder")
            << u"ftp://x"_s << u"missing"_s << u""_s << u""_s
            << u"Colle un lien complet commençant par https:// ou http://."_s;
        QTest::newRow("missing folder") << ok << u"missing"_s << u""_s << u""_s << folderMessage;
        QTest::newRow("file as folder") << ok << u"a file"_s << u""_s << u""_s << folderMessage;
        // With the folder missing and yt-dlp removed, the user is told about the folder.
        QTest::newRow("folder before engine")
            << ok << u"missing"_s << u"yt-dlp"_s << u""_s << folderMessage;
        QTest::newRow("no launcher") << ok << u""_s << u"engine-runner"_s << u""_s << engineMessage;
        QTest::newRow("no yt-dlp") << ok << u""_s << u"yt-dlp"_s << u""_s << engineMessage;
        QTest::newRow("no ffmpeg") << ok << u""_s << u"ffmpeg"_s << u""_s << engineMessage;
        QTest::newRow("no ffprobe") << ok << u""_s << u"ffprobe"_s << u""_s << engineMessage;
        QTest::newRow("no deno") << ok << u""_s << u"deno"_s << u""_s << engineMessage;
        QTest::newRow("yt-dlp not executable")
            << ok << u""_s << u""_s << u"yt-dlp"_s << engineMessage;
        QTest::newRow("ffmpeg not executable")
            << ok << u""_s << u""_s << u"ffmpeg"_s << engineMessage;
    }
    void startChecksInOrder()
    {
        QFETCH(QString, link);
        QFETCH(QString, folder);
        QFETCH(QString, removed);
        QFETCH(QString, notExecutable);
        QFETCH(QString, detail);
        EngineRun run;
        // The temporary QFile creates an empty file and closes it at once. The "file as folder"
        // row chooses it: the path exists but is no directory.
        QFile(run.downloads.filePath(u"a file"_s)).open(QIODevice::WriteOnly);
        // The launcher has its own accessor in the bundle, while the other names in the table are
        // looked up as engines.
        const auto engineFile = [&](const QString& name) {
            const EngineBundle bundle = run.bundle.bundle();
            return name == u"engine-runner"_s ? bundle.launcher() : bundle.engine(name);
        };
        if (!removed.isEmpty())
            QVERIFY(QFile::remove(engineFile(removed)));
        // The file stays present and readable and lacks only the execute bits, so a check for mere
        // existence would not catch it.
        if (!notExecutable.isEmpty())
            QVERIFY(QFile::setPermissions(engineFile(notExecutable),
                                          QFile::ReadOwner | QFile::WriteOwner));
        if (!folder.isEmpty())
            QVERIFY(run.chooseFolder(run.downloads.filePath(folder)));
        // A start that goes ahead stores the chosen format, as successfulRun shows. This marker is
        // no real format, so finding it again at the end proves that a refused start stored
        // nothing.
        writeSetting(u"format"_s, u"untouched"_s);
        run.model->setUrlText(link.startsWith(u'/') ? fakeLink(link) : link);
        run.model->start();

        // No event loop has run since start(), so the refusal must be complete when start()
        // returns.
        QVERIFY(!run.model->isRunning());
        QVERIFY(run.model->hasError());
        QCOMPARE(run.model->status(), notStarted);
        QCOMPARE(run.model->detail(), detail);
        QCOMPARE(readSetting(u"format"_s).toString(), u"untouched"_s);
    }

    void readOnlyFolderIsRefused()
    {
        EngineRun run;
        QString folder = run.downloads.filePath(u"read-only"_s);
        QDir().mkdir(folder);
        // The owner may list and enter the folder but not write to it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // Root may write anywhere but in a folder like this one.
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
            folder = u"/proc/1"_s;
        // This checks the test's own premise: if the folder were writable after all, the
        // comparison below would blame the model wrongly.
        QVERIFY(::access(QFile::encodeName(folder).constData(), W_OK) != 0);
        // Choosing such a folder is accepted; the refusal comes only with the start.
        QVERIFY(run.chooseFolder(folder));
        run.startLink(u"/success"_s);
        QCOMPARE(run.model->detail(), folderMessage);
    }

    // The system's refusal reaches the user in French; its own words stay in the log.
    void refusedLaunchIsReported_data()
    {
        QTest::addColumn<bool>("descriptorsExhausted");
        // The errno value whose system text is expected in the log, next to the French sentence in
        // the detail.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("detail");
        QTest::newRow("not an executable")
            << false << ENOEXEC
            << u"Le moteur de téléchargement n’a pas pu être lancé : l’application semble "
               u"endommagée. Réinstalle Orvanto."_s;
        QTest::newRow("no descriptor left")
            << true << EMFILE
            << u"Trop de fichiers sont ouverts sur cet ordinateur. Ferme quelques applications, "
               u"puis réessaie."_s;
    }
    void refusedLaunchIsReported()
    {
        QFETCH(bool, descriptorsExhausted);
        QFETCH(int, error);
        QFETCH(QString, detail);
        EngineRun run;
        // Truncating keeps the file and its execute permission, so the launcher passes the start
        // checks and fails only when it is executed. The block also closes the file before the
        // start: Linux refuses to execute a file still open for writing, with ETXTBSY instead of
        // ENOEXEC.
        if (!descriptorsExhausted) {
            QFile launcher(run.bundle.bundle().launcher());
            QVERIFY(launcher.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // The literal is split because a hex escape takes every hex digit that follows: in one
            // piece, the E of ELF would be read as part of the number.
            launcher.write("\x7f"
                           "ELF but not really");
        }
        // Puts a line in the log under the current generation, so that the comparison at the end
        // can tell whether the start cleared it.
        receiveText(*run.model, u"old line"_s, run.model->generation());
        run.model->setUrlText(fakeLink(u"/success"_s));
        {
            // The inner block restores the limit before the checks below run, so that only start()
            // meets the shortage. The optional stays empty in the row that needs no shortage.
            std::optional<DescriptorLimit> limit;
            if (descriptorsExhausted)
                limit.emplace();
            run.model->start();
        }
        QVERIFY(!run.model->isRunning());
        QVERIFY(run.model->hasError());
        QCOMPARE(run.model->status(), notStarted);
        QCOMPARE(run.model->detail(), detail);
        // The state had been reset before the launch; then the system's text was logged.
        QCOMPARE(run.model->log(), QStringList{QString::fromLocal8Bit(strerror(error))});
        // Unlike a failed start check, a refused launch comes late enough that the folder is
        // already stored.
        QCOMPARE(readSetting(u"folder"_s).toString(), run.downloads.path());
    }

    // Longer than one argument may be: refused before anything changes, the field's text kept.
    void overlongLinkIsRefused()
    {
        EngineRun run;
        receiveText(*run.model, u"old line"_s, run.model->generation());
        // Linux allows 32 pages for one argument, which is 131,072 bytes with 4096-byte pages,
        // final zero included. 200,000 characters exceed that, while the 131,071 used further down
        // just fit with their zero.
        const QString link = fakeLink(u"/success?"_s) + QString(200'000, u'a');
        run.model->setUrlText(link);
        run.model->start();
        QVERIFY(!run.model->isRunning());
        QCOMPARE(run.model->status(), notStarted);
        QCOMPARE(run.model->detail(),
                 u"Ce lien est trop long pour être transmis au moteur de téléchargement."_s);
        // The earlier line is still there: this refusal comes before the log is reset, whereas a
        // refused launch comes after.
        QCOMPARE(run.model->log(), QStringList{u"old line"_s});
        QCOMPARE(run.model->urlText(), link);

        // The longest link the system takes still goes through.
        run.model->setUrlText(fakeLink(u"/success?"_s).leftJustified(32 * 4096 - 1, u'a'));
        run.model->start();
        QVERIFY(run.model->isRunning());
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(run.model->status(), u"C’est téléchargé !"_s);
    }

    // An empty lock file, as a kill between making and filling it leaves it: Qt would wait for
    // it on the main thread until it is 30 s old.
    void emptySettingsLockHoldsNothing()
    {
        EngineRun run;
        writeSetting(u"format"_s, u"untouched"_s);
        const QString lock = QSettings(u"Kestrine"_s, u"Orvanto"_s).fileName() + u".lock"_s;
        // The temporary QFile leaves an empty file behind, with no process id or host name in it
        // by which Qt could tell that its owner is dead.
        QVERIFY(QFile(lock).open(QIODevice::WriteOnly));
        run.model->setFormat(DownloadFormat::mp3);
        run.model->setUrlText(fakeLink(u"/success"_s));
        QElapsedTimer started;
        started.start();
        run.model->start();
        // Ten seconds lies well below the 30 after which Qt would treat the lock as stale, so
        // passing means that the start did not wait for it.
        QVERIFY2(started.elapsed() < 10'000, qPrintable(QString::number(started.elapsed())));
        QVERIFY(run.model->isRunning());
        // Being quick is not enough: the new format must have replaced the marker in spite of the
        // lock.
        QCOMPARE(readSetting(u"format"_s).toString(), u"mp3"_s);
        QVERIFY(run.waitUntilIdle());
    }

    void successfulRun()
    {
        EngineRun run;
        // Spaces, accents, brackets and a percent sign have to survive the way to the engine; in a
        // yt-dlp output template a percent sign introduces a field.
        const QString folder = run.downloads.filePath(u"Mes vidéos [été] 100%"_s);
        QDir().mkpath(folder);
        QVERIFY(run.chooseFolder(folder));
        QStringList statuses;
        // Connected before the start, so that the first status is recorded too. The list is later
        // compared whole, which rules out skipped, repeated or reordered statuses.
        connect(run.model.get(), &DownloadModel::statusChanged, this,
                [&] { statuses.append(run.model->status()); });
        run.model->setFormat(DownloadFormat::mp3);
        run.model->setPlaylist(true);
        run.startLink(u"/success"_s);
        // These hold straight after start(), before any output of the engine has been handled.
        QVERIFY(run.model->isRunning());
        QVERIFY(!run.model->canStart());
        QCOMPARE(run.model->detail(),
                 u"Le fichier est préparé. Cela peut prendre quelques instants."_s);
        QCOMPARE(readSetting(u"format"_s).toString(), u"mp3"_s);
        QCOMPARE(readSetting(u"folder"_s).toString(), folder);

        QVERIFY(run.waitUntilIdle());
        QCOMPARE(statuses, (QStringList{u"Ouverture du lien…"_s, u"Téléchargement en cours…"_s,
                                        u"C’est téléchargé !"_s}));
        QCOMPARE(run.model->detail(), u"Ton fichier se trouve dans le dossier choisi."_s);
        QCOMPARE(run.model->title(), u"Clip d’été"_s);
        // A finished download reports a full fraction; after a failure the optional is empty, as
        // failedRun checks.
        QCOMPARE(run.model->fraction(), std::optional(1.0));
        QVERIFY(!run.model->hasError());
        QVERIFY(run.model->canStart());
        const QString file = folder + u"/Clip d’été [fake].mp4"_s;
        QCOMPARE(QFileInfo(file).size(), 4096);
        QCOMPARE(run.model->files(), QList<QUrl>{QUrl::fromLocalFile(file)});
        // The title and the file's path also came out of this run, yet the log holds this line
        // alone: what the model uses itself is not logged.
        QCOMPARE(run.model->log(),
                 QStringList{u"[generic] Extracting URL: https://fake.test/success"_s});

        run.model->openFolder();
        // One call that carries the whole list of files, hence the list within a list.
        QCOMPARE(run.services.revealed, QList<QList<QUrl>>{run.model->files()});
    }

    void failedRun()
    {
        EngineRun run;
        run.startLink(u"/fail"_s);
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(run.model->status(), u"Ce lien n’a pas pu être téléchargé."_s);
        QVERIFY(run.model->hasError());
        QVERIFY(!run.model->fraction());
        // The engine's own error text goes to the log, while the status gives the user a French
        // sentence.
        QVERIFY(run.logHas(u"ERROR: [generic] Unable to download webpage"_s));
    }

    void stageMarkerShowsTheLastStage()
    {
        EngineRun run;
        QStringList statuses;
        connect(run.model.get(), &DownloadModel::statusChanged, this,
                [&] { statuses.append(run.model->status()); });
        run.startLink(u"/stage"_s);
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(statuses, (QStringList{u"Ouverture du lien…"_s, u"Téléchargement en cours…"_s,
                                        u"Dernière étape…"_s, u"C’est téléchargé !"_s}));
    }

    void outputIsCutIntoLines_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("crlf") << u"/crlf"_s << QStringList{u"a"_s, u"b"_s};
        // Without a line feed after it, the last piece is still delivered at the end of the
        // output, and its spaces and lone carriage return are kept.
        QTest::newRow("unterminated tail")
            << u"/tail"_s << QStringList{u"first"_s, u"  last piece \r"_s};
        // One U+FFFD for each ill-formed sequence; a byte-order mark stays in the line.
        QTest::newRow("invalid utf-8 and a byte-order mark")
            << u"/bad-utf8"_s
            << QStringList{u"a\uFFFD(z"_s, u"\uFFFDA"_s, u"\uFEFFQX_TITLE:\"bom\""_s};
    }
    void outputIsCutIntoLines()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, log);
        EngineRun run;
        run.startLink(path);
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(run.model->log(), log);
        // In the row with the byte-order mark, the mark stands before QX_TITLE, so the line is not
        // taken as a title marker: it is logged and the title stays empty.
        QVERIFY(run.model->title().isEmpty());
        QCOMPARE(run.model->status(), u"C’est téléchargé !"_s);
    }

    void overlongRunIsDropped()
    {
        EngineRun run;
        run.startLink(u"/long-line"_s);
        QVERIFY(run.waitUntilIdle());
        const QStringList log = run.model->log();
        // The overlong line must leave exactly one entry after "before", however much of it was
        // dropped.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.first(), u"before"_s);
        // The x's fill the buffer past its cap and are thrown away; only y's can remain.
        QVERIFY2(!log.last().startsWith(u'x'), qPrintable(log.last().left(20)));
        QVERIFY(log.last().endsWith(u"after"_s) || log.last().size() == 1800);
    }

    void engineEnvironment()
    {
        // The child inherits this process's environment, so the variables must be set before the
        // run starts. Some have to vanish, some have to be overridden, and one has to pass
        // through.
        qputenv("PYTHONPATH", "/nowhere");
        qputenv("PYTHONUTF8", "0");
        qputenv("DYLD_LIBRARY_PATH", "/nowhere");
        qputenv("YTDLP_HOME", "/nowhere");
        qputenv("LD_LIBRARY_PATH", "/nowhere");
        // This name merely contains PYTHONPATH. It must be kept, so a filter that looks for the
        // text anywhere in a name would fail here.
        qputenv("ORVANTO_TEST_PYTHONPATH", "kept");
        qputenv("DENO_NO_PROMPT", "0");
        // As a download started from a terminal that Orvanto itself opened would inherit it.
        qputenv("ORVANTO_LAUNCHER_PARENT", "1");
        qputenv("ORVANTO_LAUNCHER_LIFELINE", "1");
        EngineRun run;
        run.startLink(u"/env"_s);
        QVERIFY(run.waitUntilIdle());
        QStringList names;
        // The fake engine prints its environment as lines like "env PATH=/a:/b". Dropping four
        // characters and taking the part before the first equals sign leaves "PATH".
        for (const QString& line : run.model->log())
            names.append(line.mid(4).section(u'=', 0, 0));
        for (const char* name :
             {"PYTHONPATH", "DYLD_LIBRARY_PATH", "YTDLP_HOME", "LD_LIBRARY_PATH"})
            QVERIFY2(!names.contains(QLatin1String(name)), name);
        const QString engines = run.bundle.bundle().enginesFolder();
        // The entries are compared with their values: PYTHONUTF8 and DENO_NO_PROMPT were set to 0
        // above and must arrive as 1, and the engines folder must come first in PATH.
        for (const QString& entry :
             QStringList{u"ORVANTO_TEST_PYTHONPATH=kept"_s,
                         u"PATH="_s + engines + u":/usr/bin:/bin:/usr/sbin:/sbin"_s,
                         u"PYTHONUTF8=1"_s, u"DENO_NO_UPDATE_CHECK=1"_s, u"DENO_NO_PROMPT=1"_s})
            QVERIFY2(run.model->log().contains(u"env "_s + entry), qPrintable(entry));
        // The check above would also pass if an inherited PATH stood beside the new one, so the
        // name is counted as well.
        QCOMPARE(names.count(u"PATH"_s), 1);
        QVERIFY(!names.contains(u"ORVANTO_LAUNCHER_PARENT"_s));
        QVERIFY(!names.contains(u"ORVANTO_LAUNCHER_LIFELINE"_s));
        QCOMPARE(run.model->status(), u"C’est téléchargé !"_s);
        // The variables belong to the whole test process and would otherwise reach the engines
        // that later tests start.
        for (const char* name : {"PYTHONPATH", "PYTHONUTF8", "DYLD_LIBRARY_PATH", "YTDLP_HOME",
                                 "LD_LIBRARY_PATH", "ORVANTO_TEST_PYTHONPATH", "DENO_NO_PROMPT",
                                 "ORVANTO_LAUNCHER_PARENT", "ORVANTO_LAUNCHER_LIFELINE"})
            qunsetenv(name);
    }

    void staleRunsAndSecondStartsChangeNothing()
    {
        EngineRun run;
        // A first, finished run supplies a generation token that is out of date once the second
        // run starts.
        run.startLink(u"/fail"_s);
        QVERIFY(run.waitUntilIdle());
        const QUuid oldToken = run.model->generation();

        run.startWaiting(u"/wait"_s);
        const QUuid token = run.model->generation();
        QVERIFY(token != oldToken);
        // Output and exit both carry the token of their run. Late arrivals from the old run must
        // neither set the title nor end the current run.
        receiveText(*run.model, u"QX_TITLE:\"stale\""_s, oldToken);
        run.model->finished(0, oldToken);
        QVERIFY(run.model->isRunning());
        QVERIFY(run.model->title().isEmpty());

        const QStringList log = run.model->log();
        run.model->setUrlText(fakeLink(u"/success"_s));
        // Starting while a run is active does nothing: a new run would have changed the generation
        // and reset the log.
        run.model->start();
        QCOMPARE(run.model->generation(), token);
        QCOMPARE(run.model->log(), log);

        run.model->cancel();
        QVERIFY(run.waitUntilIdle());
        QCOMPARE(run.model->status(), u"Téléchargement annulé."_s);
    }

    void modelGoneWhileRunning()
    {
        EngineRun run;
        // The result is the engine's process group, by which the test can watch and signal the run
        // after the model is gone.
        const pid_t group = run.startWaiting(u"/ignore-sigint"_s);
        QVERIFY(group > 0);
        // The readers are found below the application object and not below the model, which is why
        // one can outlive the model.
        const auto readers = [] {
            return QCoreApplication::instance()->findChildren<OutputReader*>().size();
        };
        run.model.reset(); // the engine keeps running; its reader drops the rest
        QCOMPARE(readers(), 1);
        // Gives an engine that wrongly ended with its model the time to do so before the group is
        // checked.
        QTest::qWait(100);
        QVERIFY(!groupIsGone(group));
        // A negative id sends the signal to the whole group, launcher and engine alike.
        kill(-group, SIGINT); // the engine answers with a line nobody is there to take
        // The event loop runs during this wait, so the engine's answer can reach the reader while
        // no model exists. SIGINT does not end this engine, hence the SIGTERM that follows.
        QTest::qWait(200);
        kill(-group, SIGTERM);
        // The reader has to disappear along with the processes, or each abandoned run would leave
        // one behind.
        QVERIFY(waitUntil([&] { return groupIsGone(group) && readers() == 0; }, 10'000));
        // Cut off: the next model offers it, by its link since no title came, until forgotten.
        run.model = std::make_unique<DownloadModel>(run.bundle.bundle(), run.services);
        QCOMPARE(run.model->hint().text,
                 u"Le téléchargement de « https://fake.test/ignore-sigint » a été interrompu."_s);
        QCOMPARE(run.model->hint().action, FailureAction::resumeDownload);
        QVERIFY(!run.model->hasError());
        run.model->forgetInterrupted();
        QVERIFY(run.model->hint().isEmpty());
        // A fresh EngineRun shows that forgetting was stored and did not just clear the hint of
        // that one model.
        QVERIFY(!EngineRun().model->interrupted());
    }

    // Every end Orvanto sees lets the run go; a folder gone with its partial files too.
    void onlyACutOffRunIsOffered_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<bool>("offered");
        QTest::newRow("success") << u"/success"_s << false << false;
        QTest::newRow("failure") << u"/fail"_s << false << false;
        QTest::newRow("cancel") << u"/wait"_s << true << false;
        QTest::newRow("cut off") << u"/wait"_s << false << true;
        // Runs like the row before it; the test recognises it by its tag and then deletes the
        // folder, so nothing may be offered.
        QTest::newRow("cut off, folder removed") << u"/wait"_s << false << false;
    }
    void onlyACutOffRunIsOffered()
    {
        QFETCH(QString, link);
        QFETCH(bool, cancel);
        QFETCH(bool, offered);
        // Declared outside the inner block so that the folder outlives the first EngineRun and is
        // still there for the second to resume into.
        QTemporaryDir folder;
        {
            EngineRun run;
            QVERIFY(run.chooseFolder(folder.path()));
            // A setting of the interrupted download that the resumed one must bring back.
            run.model->setSectionStart(u"0:10"_s);
            if (link == u"/wait"_s)
                QVERIFY(run.startWaiting(link) > 0);
            else
                run.startLink(link);
            if (cancel)
                run.model->cancel();
            if (cancel || link != u"/wait"_s) {
                QVERIFY(run.waitUntilIdle());
            } else {
                // Cut off as a kill would: the model never sees the end.
                run.model.reset();
                // The signal comes only after the model has gone. The other way round, the model
                // could see the engine end and record an ordinary failure, which is not offered
                // again.
                for (const pid_t group : run.groups)
                    kill(-group, SIGTERM);
                // Waits for each group to be gone, so that no process is still writing when the
                // folder is removed below.
                for (const pid_t group : run.groups)
                    QVERIFY(waitUntil([group] { return groupIsGone(group); }, 10'000));
                run.model = std::make_unique<DownloadModel>(run.bundle.bundle(), run.services);
            }
        }
        // The tag is a plain C string; wrapping the other side in a QByteArray compares the texts
        // and not the addresses.
        if (QTest::currentDataTag() == QByteArray("cut off, folder removed"))
            folder.remove();
        EngineRun next;
        QCOMPARE(next.model->interrupted().has_value(), offered);
        if (!offered)
            return;
        QCOMPARE(next.model->interrupted()->folder, folder.path());
        // Resuming restores the section start and the folder and also starts the download at once.
        next.model->resumeInterrupted();
        QCOMPARE(next.model->sectionStart(), u"0:10"_s);
        QCOMPARE(next.model->folder(), QUrl::fromLocalFile(folder.path()));
        QVERIFY(next.model->isRunning());
        next.model->cancel();
        QVERIFY(next.waitUntilIdle());
        // The resumed run was cancelled, which is an end the model saw, so a third EngineRun has
        // nothing to offer.
        QVERIFY(!EngineRun().model->interrupted());
    }

    // Signals go out once the operation has written everything, so an observer that reacts
    // to the end of a run sees its outcome and may start the next one at once.
    void observersSeeTheWholeOutcome_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("failure") << u"/fail"_s << false << u"Ce lien n’a pas pu être téléchargé."_s;
        QTest::newRow("cancel") << u"/wait"_s << true << u"Téléchargement annulé."_s;
    }
    void observersSeeTheWholeOutcome()
    {
        QFETCH(QString, path);
        QFETCH(bool, cancel);
        QFETCH(QString, outcome);
        EngineRun run;
        QStringList seenAtEnd;
        // The signal also fires when a run begins, which the first condition skips. The second
        // keeps the end of the follow-up run from starting a third.
        connect(run.model.get(), &DownloadModel::isRunningChanged, this, [&] {
            if (run.model->isRunning() || !seenAtEnd.isEmpty())
                return;
            // Recorded before the next start, which resets the status and makes the signal enter
            // this lambda again. The second entry must be empty: the model may no longer count as
            // cancelling when it reports the end.
            seenAtEnd = {run.model->status(), run.model->isCancelling() ? u"cancelling"_s : u""_s};
            run.startLink(u"/success"_s);
        });
        if (cancel) {
            QVERIFY(run.startWaiting(path) > 0);
            run.model->cancel();
        } else {
            run.startLink(path);
        }
        // Waits for the record and not for an idle model, because the follow-up run starts inside
        // the signal and the model is busy again at once.
        QVERIFY(waitUntil([&] { return !seenAtEnd.isEmpty(); }, 10'000));
        QCOMPARE(seenAtEnd, (QStringList{outcome, u""_s}));
        QVERIFY(run.waitUntilIdle());
        // The final state must be that of the second run. Anything the first one wrote after its
        // signals would show up here as an error, a wrong status or a leftover cancelling flag.
        QCOMPARE(run.model->status(), u"C’est téléchargé !"_s);
        QVERIFY(!run.model->hasError());
        QVERIFY(!run.model->isCancelling());
    }

    // Nothing a run opens or starts stays behind it: no descriptor, no thread.
    void runsLeaveNoDescriptorOrThread()
    {
        const auto count = [](const char* folder) {
            return QDir(QLatin1String(folder))
                .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                .size();
        };
        EngineRun run;
        // A first run before counting puts whatever is created once and then kept into the
        // baseline.
        run.startLink(u"/success"_s);
        QVERIFY(run.waitUntilIdle());
        QTest::qWait(50);
        const qsizetype descriptors = count("/proc/self/fd");
        const qsizetype threads = count("/proc/self/task");
        // Even numbers fail and odd ones succeed, so each way of ending is repeated ten times.
        for (int i = 0; i < 20; ++i) {
            run.startLink(i % 2 ? u"/success"_s : u"/fail"_s);
            QVERIFY(run.waitUntilIdle());
        }
        QTest::qWait(50);
        QCOMPARE(count("/proc/self/fd"), descriptors);
        QCOMPARE(count("/proc/self/task"), threads);
    }

    // The process that owns the model ends while the engine's output still pours in and each
    // line costs the main thread real work: no crash, and nothing left running.
    void ownerEndsDuringAFlood_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("quit once the engine has stopped") << u"quit"_s;
        QTest::newRow("model deleted, then the application") << u"delete"_s;
    }
    void ownerEndsDuringAFlood()
    {
        QFETCH(QString, mode);
        // Orphaned descendants are handed to this process instead of init, so it can wait for
        // them; unreaped, they would linger as zombies and their group would still seem to exist.
        prctl(PR_SET_CHILD_SUBREAPER, 1); // the launchers of ended owners come here
        // How the end of the owner falls within the flood differs from time to time, so each mode
        // is tried five times.
        for (int i = 0; i < 5; ++i) {
            // The owner is a separate program because the case under test is the end of a whole
            // application, which cannot be played out inside the test's own process.
            QProcess owner;
            owner.start(QStringLiteral(ORVANTO_MODEL_OWNER), {mode});
            QVERIFY(owner.waitForFinished(20'000));
            // Checked before the exit code, which means something only if the process did not
            // crash.
            QCOMPARE(owner.exitStatus(), QProcess::NormalExit);
            QCOMPARE(owner.exitCode(), 0);
            const QByteArray output = owner.readAllStandardOutput();
            QVERIFY2(output.startsWith("group "), output.constData());
            // The owner reports its engine's process group: "group 4321" without its first six
            // characters gives 4321.
            const pid_t group = output.mid(6).trimmed().toInt();
            QVERIFY(reapUntilGone(group, 10'000));
        }
    }
};

// Runs the tests under a QCoreApplication, so there is an event loop for signals and processes but
// no display is needed.
QTEST_GUILESS_MAIN(EngineRunTest)
#include "EngineRunTest.moc"
