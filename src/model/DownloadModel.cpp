/*
 * Runs one download at a time and turns its course into the state the window shows. start() checks
 * the inputs and either refuses through failStart() or hands the arguments to launch(), which
 * spawns the engine and connects an OutputReader. Lines then go to receive() and the exit status
 * to finished(), which picks the closing status and hint. Each launch draws a new m_generation,
 * and both callbacks drop what carries another token. An InterruptedDownload record is stored when
 * a run starts and erased at its end unless m_keepRecord is set, so that a later launch can offer
 * to resume it.
 */
#include "DownloadModel.h"

#include "BuildSettings.h"
#include "ChangeBatch.h"
#include "DesktopServices.h"
#include "EngineEnvironment.h"
#include "EngineProcess.h"
#include "OutputReader.h"
#include "PreferencesStore.h"
#include "SettingsStore.h"
#include "SystemError.h"
#include "UserEngines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace orvanto {

namespace {

// launch() saves the format and folder under these keys; chooseFolder() saves the folder as well.
const QString formatKey = QStringLiteral("format");
const QString folderKey = QStringLiteral("folder");

// Linux passes no single argument of this many bytes or more (MAX_ARG_STRLEN).
constexpr std::size_t maxArgumentBytes = 32 * 4096;

QUrl defaultFolder()
{
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    // Qt names the Downloads folder even for a user who has none.
    if (downloads.isEmpty() || !QFileInfo(downloads).isDir())
        downloads = QDir::homePath();
    return QUrl::fromLocalFile(downloads);
}

DownloadFormat storedFormat()
{
    // Text that yields no format falls back to videoBest, so a stale or damaged setting does no
    // harm.
    const QString text = SettingsStore::value(formatKey).toString();
    return downloadFormatFromRawValue(text.toStdString()).value_or(DownloadFormat::videoBest);
}

QUrl storedFolder()
{
    const QVariant stored = SettingsStore::value(folderKey);
    // A remembered folder that has since been removed or unmounted gives way to the default one.
    if (stored.isValid() && QFileInfo::exists(stored.toString()))
        return QUrl::fromLocalFile(stored.toString());
    return defaultFolder();
}

bool isWritableDirectory(const QString& path)
{
    // access() asks the kernel, so it also catches a read-only file system, which the permission
    // bits alone would not show.
    return QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

std::vector<std::string> inheritedEnvironment()
{
    std::vector<std::string> entries;
    // The array ends with a null pointer. The strings are copied, so changes to the list leave
    // this process's own environment alone.
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

Url coreUrl(const QString& localPath)
{
    // encodeName turns Qt's UTF-16 path into the bytes the file system uses, which the core's Url
    // is built from.
    return Url::fileUrl(QFile::encodeName(localPath).toStdString());
}

// Less than this free after a run: whatever the engine said, its file was cut short (ffmpeg
// can end with status 0 on a full disk).
constexpr qint64 noRoomLeft = 1 << 20;

DownloadModel::Hint hintFor(std::optional<FailureCause> cause, const DownloadPreferences& used)
{
    if (!cause)
        return {};
    const FailureHint hint = failureHint(*cause);
    // The browser's session is offered once; with one in use there is no more to offer.
    const auto offered = [&used](FailureAction action) {
        // `used` holds the preferences of the run that failed. If that run had a browser session,
        // the hint keeps its text and advice and loses just this action.
        return action == FailureAction::useBrowserSession && !used.browserSession.empty()
                   ? FailureAction::none
                   : action;
    };
    return {QString::fromUtf8(hint.hint), QString::fromUtf8(hint.advice), offered(hint.action),
            offered(hint.alternative)};
}

bool passesAsArguments(const std::vector<std::string>& arguments)
{
    // The limit counts the terminating null, hence the strict comparison: 131,071 bytes pass,
    // 131,072 do not. Arguments are measured singly, not summed.
    return std::ranges::all_of(
        arguments, [](const std::string& argument) { return argument.size() < maxArgumentBytes; });
}

QString systemErrorText(int error)
{
    return QString::fromUtf8(systemErrorDescription(error));
}

} // namespace

// `services` is kept by reference and must outlive the model.
DownloadModel::DownloadModel(EngineBundle bundle, DesktopServices& services, QObject* parent)
    : QObject(parent), m_bundle(std::move(bundle)), m_services(services), m_format(storedFormat()),
      m_folder(storedFolder()), m_status(QStringLiteral("Prêt quand tu l’es.")),
      m_detail(QStringLiteral("Colle ton lien, choisis le format et télécharge.")),
      m_generation(QUuid::createUuid())
{
    offerInterrupted();
}

// Only while its folder is there: the partial files went with a removed one.
void DownloadModel::offerInterrupted()
{
    auto record = InterruptedDownload::load();
    if (!record)
        return;
    if (!QFileInfo(record->folder).isDir())
        return InterruptedDownload::forget();
    // Assigned without a ChangeBatch: this runs from the constructor, before anyone can be
    // connected to the signals.
    m_interrupted = std::move(record);
    m_hint = Hint{m_interrupted->sentence(),
                  QStringLiteral("Reprendre le continue à partir des fichiers partiels."),
                  FailureAction::resumeDownload, FailureAction::forgetDownload};
}

void DownloadModel::resumeInterrupted()
{
    if (!m_interrupted || m_isRunning)
        return;
    // Emptied first, so a second call finds nothing to resume. The stored record is left alone: if
    // start() refuses, nothing here has erased it.
    const InterruptedDownload record = *std::exchange(m_interrupted, std::nullopt);
    {
        // The braces end this batch before start() reads the inputs and begins the run's own
        // changes.
        ChangeBatch changes(*this);
        changes.set(m_urlText, record.link, &DownloadModel::urlTextChanged);
        changes.set(m_format, record.format, &DownloadModel::formatChanged);
        changes.set(m_folder, QUrl::fromLocalFile(record.folder), &DownloadModel::folderChanged);
        changes.set(m_playlist, record.playlist, &DownloadModel::playlistChanged);
        changes.set(m_sectionStart, record.sectionStart, &DownloadModel::sectionStartChanged);
        changes.set(m_sectionEnd, record.sectionEnd, &DownloadModel::sectionEndChanged);
    }
    start();
}

void DownloadModel::forgetInterrupted()
{
    // launch() empties m_interrupted once an engine runs, so a late call stops here and cannot
    // erase the record of the running download.
    if (!m_interrupted)
        return;
    m_interrupted.reset();
    InterruptedDownload::forget();
    ChangeBatch(*this).set(m_hint, Hint(), &DownloadModel::hintChanged);
}

// Leaves a running engine alone: its reader moves to the application, drops the rest of the
// output and goes once the engine has ended.
DownloadModel::~DownloadModel()
{
    // Otherwise ~QObject would delete the reader as a child. The lambdas in readOutput() have this
    // model as their context object, so they are disconnected with it and cannot run on a dead
    // one.
    if (m_reader && QCoreApplication::instance())
        m_reader->setParent(QCoreApplication::instance());
}

bool DownloadModel::canStart() const
{
    // A link of nothing but spaces counts as none. Further checks are left to start(), which can
    // explain a refusal.
    return !m_isRunning && !m_urlText.trimmed().isEmpty();
}

QString DownloadModel::progressLabel() const
{
    if (!m_fraction)
        return QStringLiteral("…");
    // The cast truncates: 0.426 gives "42 %" and 0.999 gives "99 %", so a nearly finished download
    // does not read as done.
    return QString::number(static_cast<int>(*m_fraction * 100)) + QStringLiteral(" %");
}

EngineBundle DownloadModel::engineBundle() const
{
    return m_userEngines ? m_userEngines->choose(m_bundle) : m_bundle;
}

void DownloadModel::setUrlText(const QString& text)
{
    // The unnamed batch ends with this statement. Changing two fields together takes a named one,
    // as in setSection().
    ChangeBatch(*this).set(m_urlText, text, &DownloadModel::urlTextChanged);
}

void DownloadModel::setFormat(DownloadFormat format)
{
    ChangeBatch(*this).set(m_format, format, &DownloadModel::formatChanged);
}

void DownloadModel::setPlaylist(bool playlist)
{
    ChangeBatch(*this).set(m_playlist, playlist, &DownloadModel::playlistChanged);
}

void DownloadModel::setSectionStart(const QString& text)
{
    ChangeBatch(*this).set(m_sectionStart, text, &DownloadModel::sectionStartChanged);
}

void DownloadModel::setSectionEnd(const QString& text)
{
    ChangeBatch(*this).set(m_sectionEnd, text, &DownloadModel::sectionEndChanged);
}

void DownloadModel::setSection(const QString& start, const QString& end)
{
    ChangeBatch changes(*this);
    changes.set(m_sectionStart, start, &DownloadModel::sectionStartChanged);
    changes.set(m_sectionEnd, end, &DownloadModel::sectionEndChanged);
}

void DownloadModel::failStart(const QString& reason)
{
    // Serves the refusals in start() and a failed spawn in launch(). The log, files, title and
    // fraction are not touched: a refused start keeps those of the previous run, and a failed
    // spawn keeps the system message launch() has just logged.
    m_process.reset();
    ChangeBatch changes(*this);
    changes.set(m_isRunning, false, &DownloadModel::isRunningChanged);
    changes.set(m_hasError, true, &DownloadModel::hasErrorChanged);
    changes.set(m_status, QStringLiteral("Le téléchargement n’a pas démarré."),
                &DownloadModel::statusChanged);
    changes.set(m_detail, reason, &DownloadModel::detailChanged);
    // A hint from an earlier failure would not fit the new reason.
    changes.set(m_hint, Hint(), &DownloadModel::hintChanged);
}

void DownloadModel::start()
{
    if (m_isRunning)
        return;
    // A playlist skips the parsing. The default value holds an empty optional, meaning no extract,
    // so bounds left in the fields neither cut the playlist nor block it.
    const auto section = m_playlist ? std::expected<std::optional<DownloadSection>, SectionError>()
                                    : DownloadSection::parse(m_sectionStart.toStdString(),
                                                             m_sectionEnd.toStdString());
    // A section that failed to parse goes in as none, so create() can still judge the rest. When
    // both are wrong, the request's error is thus the one reported.
    const auto request =
        DownloadRequest::create(m_urlText.toStdString(), coreUrl(m_folder.toLocalFile()), m_format,
                                m_playlist, section.value_or(std::nullopt));
    if (!request)
        return failStart(QString::fromUtf8(errorDescription(request.error())));
    if (!section)
        return failStart(QString::fromUtf8(errorDescription(section.error())));
    // Chosen once and passed on to launch(). A second call could pick other engines if an update
    // arrived in between, and the arguments would then name a different bundle from the one
    // spawned.
    const EngineBundle bundle = engineBundle();
    const QString engines = bundle.enginesFolder();
    // launch() spawns the bundle's launcher, so the engine's path goes ahead of the engine's own
    // options.
    std::vector<std::string> arguments{QFile::encodeName(bundle.ytDlp()).toStdString()};
    // Kept for the whole run: finished() passes them to hintFor(), so preferences changed
    // meanwhile do not alter the hint.
    m_preferences = PreferencesStore::load();
    // An empty path means no accelerated download, and aria2cLines then stays empty too.
    const QString aria2c =
        m_preferences.acceleratedDownload ? PreferencesStore::aria2c() : QString();
    const std::string aria2cLines =
        aria2c.isEmpty() ? std::string() : QFile::encodeName(bundle.aria2cLines()).toStdString();
    std::ranges::move(request->arguments(coreUrl(engines), m_preferences, aria2cLines),
                      std::back_inserter(arguments));
    // Refused here, as the launch itself would refuse it, so the state stays as it was.
    if (!passesAsArguments(arguments))
        return failStart(systemErrorText(E2BIG));
    // Like the refusals above, this comes before launch() clears the last run's results and saves
    // the settings.
    if (!isWritableDirectory(m_folder.toLocalFile()))
        return failStart(QStringLiteral(
            "Ce dossier n’est pas accessible en écriture. Choisis un autre dossier."));
    if (bundle.firstMissing())
        return failStart(QStringLiteral("L’application est incomplète. Télécharge à nouveau "
                                        "Orvanto depuis ") +
                         BuildSettings::makerUrl() + QLatin1Char('.'));
    // noteCause() reads this to decide whether an empty section matters, and launch() to decide
    // whether the bounds go into the record.
    m_runSection = request->section();
    launch(bundle, arguments, aria2c);
}

void DownloadModel::launch(const EngineBundle& bundle, const std::vector<std::string>& arguments,
                           const QString& aria2c)
{
    const std::string enginesPath = QFile::encodeName(bundle.enginesFolder()).toStdString();
    const auto environment = engineEnvironment(inheritedEnvironment(), enginesPath,
                                               QFile::encodeName(aria2c).toStdString());

    // Declared outside the block so that the result can be tested once the batch has closed. Until
    // spawn() replaces it, it holds a null pointer, not an error.
    std::expected<std::shared_ptr<EngineProcess>, int> process;
    {
        ChangeBatch changes(*this);
        // Must come before readOutput(), which copies the token into its callbacks.
        m_generation = QUuid::createUuid();
        changes.set(m_log, QStringList(), &DownloadModel::logChanged);
        changes.set(m_files, QList<QUrl>(), &DownloadModel::filesChanged);
        changes.set(m_fraction, std::nullopt, &DownloadModel::fractionChanged);
        changes.set(m_title, QString(), &DownloadModel::titleChanged);
        changes.set(m_hasError, false, &DownloadModel::hasErrorChanged);
        changes.set(m_isCancelling, false, &DownloadModel::isCancellingChanged);
        changes.set(m_hint, Hint(), &DownloadModel::hintChanged);
        // These three have no signal but must be reset as well: finished() reads them, and values
        // left from the last run would give this one a wrong failure or hint.
        m_errorCause.reset();
        m_componentCause.reset();
        m_sectionEmpty = false;
        changes.set(m_status, QStringLiteral("Ouverture du lien…"), &DownloadModel::statusChanged);
        changes.set(m_detail,
                    QStringLiteral("Le fichier est préparé. Cela peut prendre quelques instants."),
                    &DownloadModel::detailChanged);

        // Saved whether or not the spawn succeeds, for storedFormat() and storedFolder() to find
        // at the next start.
        SettingsStore::write({{formatKey, QString::fromUtf8(rawValue(m_format))},
                              {folderKey, m_folder.toLocalFile()}});

        process = EngineProcess::spawn(QFile::encodeName(bundle.launcher()).toStdString(),
                                       arguments, environment);
        if (process) {
            m_process = *process;
            // A new run takes the place of one left cut off.
            m_interrupted.reset();
            // Clears what an earlier quit attempt may have set, so this run's record goes at its
            // end unless a new quit cuts it off.
            m_keepRecord = false;
            // Written at the start, not at the end, so that even a crash leaves something to
            // resume. The bounds go in only if this run uses them. The title is blank until
            // receive() learns it.
            InterruptedDownload{m_urlText.trimmed(),
                                m_format,
                                m_folder.toLocalFile(),
                                m_playlist,
                                m_runSection ? m_sectionStart : QString(),
                                m_runSection ? m_sectionEnd : QString(),
                                QString()}
                .remember();
            changes.set(m_isRunning, true, &DownloadModel::isRunningChanged);
            readOutput();
        }
    }
    // m_isRunning was not set on this path, but the log is already empty and the opening status is
    // up; failStart() replaces that status.
    if (!process) {
        // The system's own words go to the log, for whoever reads the details.
        ChangeBatch changes(*this);
        changes.set(m_log, QStringList{QString::fromLocal8Bit(std::strerror(process.error()))},
                    &DownloadModel::logChanged);
        failStart(systemErrorText(process.error()));
    }
}

void DownloadModel::readOutput()
{
    // m_process must be set by now. Each callback holds its own copy of the token, so what an
    // older run's reader still delivers no longer matches m_generation.
    m_reader = new OutputReader(m_process, this);
    const QUuid token = m_generation;
    connect(m_reader, &OutputReader::lineRead, this,
            [this, token](std::string_view line) { receive(line, token); });
    connect(m_reader, &OutputReader::ended, this,
            [this, token](int status) { finished(status, token); });
}

void DownloadModel::finished(int code, const QUuid& token)
{
    if (token != m_generation)
        return;
    // With no process, cancel() does nothing, and the pending timers of escalateCancel() see that
    // their run is over and send no signal.
    m_process.reset();
    if (!m_keepRecord)
        InterruptedDownload::forget();
    ChangeBatch changes(*this);
    changes.set(m_isRunning, false, &DownloadModel::isRunningChanged);
    const std::optional<FailureCause> lost = lostOutput(code);
    // Tested first, since an interrupted engine may well end with a non-zero status, which the
    // next branch would report as a failure.
    if (m_isCancelling) {
        changes.set(m_status, QStringLiteral("Téléchargement annulé."),
                    &DownloadModel::statusChanged);
        changes.set(m_detail,
                    QStringLiteral("Tu peux modifier le lien ou réessayer. Les fichiers partiels "
                                   "restent dans le dossier pour une éventuelle reprise."),
                    &DownloadModel::detailChanged);
        changes.set(m_fraction, std::nullopt, &DownloadModel::fractionChanged);
        changes.set(m_hint, Hint(), &DownloadModel::hintChanged);
    } else if (code != 0 || lost || m_sectionEmpty) {
        changes.set(m_status, QStringLiteral("Ce lien n’a pas pu être téléchargé."),
                    &DownloadModel::statusChanged);
        changes.set(m_detail,
                    QStringLiteral("Vérifie le lien et ta connexion. Certains sites demandent un "
                                   "compte ou ne permettent pas le téléchargement. Les détails "
                                   "sont disponibles ci-dessous."),
                    &DownloadModel::detailChanged);
        changes.set(m_fraction, std::nullopt, &DownloadModel::fractionChanged);
        changes.set(m_hasError, true, &DownloadModel::hasErrorChanged);
        // The first match wins: a lost folder or full disk, an empty section, the last ERROR
        // line's cause, then a missing component. If the folder is gone and m_errorCause is set
        // too, the hint is about the folder. With no cause at all the hint is empty and the
        // general detail stands alone.
        changes.set(m_hint,
                    hintFor(lost             ? lost
                            : m_sectionEmpty ? FailureCause::sectionPastEnd
                            : m_errorCause   ? m_errorCause
                                             : m_componentCause,
                            m_preferences),
                    &DownloadModel::hintChanged);
    } else {
        changes.set(m_status, QStringLiteral("C’est téléchargé !"), &DownloadModel::statusChanged);
        changes.set(m_detail, QStringLiteral("Ton fichier se trouve dans le dossier choisi."),
                    &DownloadModel::detailChanged);
        // The last stage clears the fraction in appendLog(), so it is set to full here.
        changes.set(m_fraction, std::optional<double>(1.0), &DownloadModel::fractionChanged);
        changes.set(m_hasError, false, &DownloadModel::hasErrorChanged);
        changes.set(m_hint, Hint(), &DownloadModel::hintChanged);
    }
    // Comes last because the branches above depend on it; cleared earlier, a cancelled run could
    // read as a failed one.
    changes.set(m_isCancelling, false, &DownloadModel::isCancellingChanged);
}

// What the exit status may hide: a folder removed during the run, or a disk that filled up
// (after a failure the engine's own words come first).
std::optional<FailureCause> DownloadModel::lostOutput(int code) const
{
    const QString folder = m_folder.toLocalFile();
    if (!QFileInfo(folder).isDir())
        return FailureCause::folderGone;
    const QStorageInfo storage(folder);
    const bool full = storage.isValid() && storage.bytesAvailable() < noRoomLeft;
    // With 600,000 bytes free, under the 1,048,576 of noRoomLeft, status 0 gives diskFull. So does
    // status 1 when the output named no cause; when it did, nothing is returned and that cause
    // decides. Storage that cannot be queried counts as not full.
    if (!full || (code != 0 && (m_errorCause || m_componentCause)))
        return std::nullopt;
    return FailureCause::diskFull;
}

void DownloadModel::chooseFolder()
{
    const DesktopServices::FolderRequest request{
        QStringLiteral("Où enregistrer tes téléchargements ?"),
        QStringLiteral("Choisir ce dossier"), m_folder};
    // The chooser returns at once and may outlast the model; the QPointer then reads as null.
    const QPointer<DownloadModel> model(this);
    m_services.chooseFolder(request, [model](std::optional<QUrl> chosen) {
        // An empty address is treated like a cancel, so it cannot replace the current folder.
        if (!chosen || chosen->isEmpty())
            return;
        // Applied after the chooser's own callback has returned.
        QTimer::singleShot(0, QCoreApplication::instance(), [model, folder = *chosen] {
            // The timer belongs to the application, not the model, so the choice is saved even
            // when the model is gone.
            if (model)
                model->setFolder(folder);
            SettingsStore::write({{folderKey, folder.toLocalFile()}});
        });
    });
}

void DownloadModel::setFolder(const QUrl& folder)
{
    ChangeBatch(*this).set(m_folder, folder, &DownloadModel::folderChanged);
}

void DownloadModel::openFolder()
{
    // launch() empties m_files, so until a run has reported a file this opens the folder itself.
    if (!m_files.isEmpty())
        m_services.revealFiles(m_files);
    else
        m_services.openUrl(m_folder);
}

void DownloadModel::copyLog()
{
    m_services.setClipboardText(m_log.join(QLatin1Char('\n')));
}

void DownloadModel::pasteLink()
{
    const QString text = m_services.clipboardText();
    // A clipboard without text, such as an image, leaves the field as it is. Other text goes in
    // untrimmed and without the isWebLink() test that offerClipboardLink() makes.
    if (!text.isEmpty())
        setUrlText(text);
}

bool DownloadModel::offerClipboardLink()
{
    // Not trimmed here: even a lone space counts as the user's own input and is left in place.
    if (m_isRunning || !m_urlText.isEmpty())
        return false;
    const QString text = m_services.clipboardText();
    if (text == m_offeredClipboard || !isWebLink(text.toStdString()))
        return false;
    // Remembered untrimmed, as it is compared above. Text that is not a link is not remembered,
    // just tested again next time.
    m_offeredClipboard = text;
    setUrlText(text.trimmed());
    return true;
}

} // namespace orvanto
