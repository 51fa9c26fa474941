#include "DownloadModel.h"

#include "BuildSettings.h"
#include "ByteCountText.h"
#include "DesktopServices.h"
#include "EngineEnvironment.h"
#include "EngineProcess.h"
#include "QuitWatch.h"
#include "ReadTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QTextBoundaryFinder>
#include <QTimer>

#include <unistd.h>

#include <cmath>
#include <csignal>

extern char** environ;

namespace orvanto {

namespace {

const QString formatKey = QStringLiteral("format");
const QString folderKey = QStringLiteral("folder");

QSettings settings()
{
    return QSettings(QStringLiteral("Kestrine"), QStringLiteral("Orvanto"));
}

QUrl defaultFolder()
{
    QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (downloads.isEmpty())
        downloads = QDir::homePath();
    return QUrl::fromLocalFile(downloads);
}

DownloadFormat storedFormat()
{
    const QString text = settings().value(formatKey).toString();
    return downloadFormatFromRawValue(text.toStdString()).value_or(DownloadFormat::videoBest);
}

QUrl storedFolder()
{
    const QVariant stored = settings().value(folderKey);
    if (stored.isValid() && QFileInfo::exists(stored.toString()))
        return QUrl::fromLocalFile(stored.toString());
    return defaultFolder();
}

bool isWritableDirectory(const QString& path)
{
    return QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

std::vector<std::string> inheritedEnvironment()
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

Url coreUrl(const QString& localPath)
{
    return Url::fileUrl(QFile::encodeName(localPath).toStdString());
}

} // namespace

DownloadModel::DownloadModel(EngineBundle bundle, DesktopServices& services, QObject* parent)
    : QObject(parent), m_bundle(std::move(bundle)), m_services(services), m_format(storedFormat()),
      m_folder(storedFolder()), m_status(QStringLiteral("Prêt quand tu l’es.")),
      m_detail(QStringLiteral("Colle ton lien, choisis le format et télécharge.")),
      m_generation(QUuid::createUuid())
{}

// Leaves a running engine alone: its reading task sees the model gone and drops the rest.
DownloadModel::~DownloadModel() = default;

template <typename T>
void DownloadModel::assign(T& field, const T& value, void (DownloadModel::*changed)())
{
    if (field == value)
        return;
    field = value;
    emit(this->*changed)();
}

bool DownloadModel::canStart() const
{
    return !m_isRunning && !m_urlText.trimmed().isEmpty();
}

QString DownloadModel::progressLabel() const
{
    if (!m_fraction)
        return QStringLiteral("…");
    return QString::number(static_cast<int>(*m_fraction * 100)) + QStringLiteral(" %");
}

void DownloadModel::setUrlText(const QString& text)
{
    const bool couldStart = canStart();
    assign(m_urlText, text, &DownloadModel::urlTextChanged);
    if (canStart() != couldStart)
        emit canStartChanged();
}

void DownloadModel::setFormat(DownloadFormat format)
{
    assign(m_format, format, &DownloadModel::formatChanged);
}

void DownloadModel::setPlaylist(bool playlist)
{
    assign(m_playlist, playlist, &DownloadModel::playlistChanged);
}

void DownloadModel::setRunning(bool running)
{
    const bool couldStart = canStart();
    assign(m_isRunning, running, &DownloadModel::isRunningChanged);
    if (canStart() != couldStart)
        emit canStartChanged();
}

void DownloadModel::setFolder(const QUrl& folder)
{
    assign(m_folder, folder, &DownloadModel::folderChanged);
}

void DownloadModel::failStart(const QString& reason)
{
    m_process.reset();
    setRunning(false);
    assign(m_hasError, true, &DownloadModel::hasErrorChanged);
    assign(m_status, QStringLiteral("Le téléchargement n’a pas démarré."),
           &DownloadModel::statusChanged);
    assign(m_detail, reason, &DownloadModel::detailChanged);
}

void DownloadModel::start()
{
    if (m_isRunning)
        return;
    const auto request = DownloadRequest::create(
        m_urlText.toStdString(), coreUrl(m_folder.toLocalFile()), m_format, m_playlist);
    if (!request)
        return failStart(QString::fromUtf8(errorDescription(request.error())));
    if (!isWritableDirectory(m_folder.toLocalFile()))
        return failStart(QStringLiteral(
            "Ce dossier n’est pas accessible en écriture. Choisis un autre dossier."));
    if (m_bundle.firstMissing())
        return failStart(QStringLiteral("L’application est incomplète. Télécharge à nouveau "
                                        "Orvanto depuis ") +
                         BuildSettings::makerUrl() + QLatin1Char('.'));
    launch(*request);
}

void DownloadModel::launch(const DownloadRequest& request)
{
    m_generation = QUuid::createUuid();
    const QString engines = m_bundle.enginesFolder();
    const std::string enginesPath = QFile::encodeName(engines).toStdString();
    std::vector<std::string> arguments{QFile::encodeName(m_bundle.ytDlp()).toStdString()};
    std::ranges::move(request.arguments(coreUrl(engines)), std::back_inserter(arguments));
    const auto environment = engineEnvironment(inheritedEnvironment(), enginesPath);

    assign(m_log, QStringList(), &DownloadModel::logChanged);
    assign(m_files, QList<QUrl>(), &DownloadModel::filesChanged);
    assign(m_fraction, std::optional<double>(), &DownloadModel::fractionChanged);
    assign(m_title, QString(), &DownloadModel::titleChanged);
    assign(m_hasError, false, &DownloadModel::hasErrorChanged);
    assign(m_isCancelling, false, &DownloadModel::isCancellingChanged);
    assign(m_status, QStringLiteral("Ouverture du lien…"), &DownloadModel::statusChanged);
    assign(m_detail, QStringLiteral("Le fichier est préparé. Cela peut prendre quelques instants."),
           &DownloadModel::detailChanged);

    QSettings store = settings();
    store.setValue(formatKey, QString::fromUtf8(rawValue(m_format)));
    store.setValue(folderKey, m_folder.toLocalFile());

    auto process = EngineProcess::spawn(QFile::encodeName(m_bundle.launcher()).toStdString(),
                                        arguments, environment);
    if (!process)
        return failStart(QString::fromLocal8Bit(process.error()));
    m_process = *process;
    setRunning(true);

    const QPointer<DownloadModel> model(this);
    const QUuid token = m_generation;
    ReadTask::start(
        m_process, QCoreApplication::instance(),
        [model, token](const QString& line) {
            if (model)
                model->receive(line, token);
        },
        [model, token](int status) {
            if (model)
                model->finished(status, token);
        });
}

void DownloadModel::receive(const QString& line, const QUuid& token)
{
    if (token != m_generation || line.isEmpty())
        return;
    EngineEvent event = EngineEvent::parse(line.toStdString());
    if (auto* title = std::get_if<EngineEvent::Title>(&event.value)) {
        assign(m_title, QString::fromStdString(title->text), &DownloadModel::titleChanged);
        assign(m_status, QStringLiteral("Téléchargement en cours…"), &DownloadModel::statusChanged);
    } else if (auto* file = std::get_if<EngineEvent::File>(&event.value)) {
        const QString path = QString::fromStdString(file->path);
        if (QFileInfo::exists(path)) {
            m_files.append(QUrl::fromLocalFile(path));
            emit filesChanged();
        }
    } else if (auto* progress = std::get_if<EngineEvent::Progress>(&event.value)) {
        applyProgress(*progress);
    } else {
        // A plain line is the received text itself: no need to convert it back.
        appendLog(line);
    }
}

namespace {

// 2^63: a truncated value from here on does not fit a signed 64-bit integer.
constexpr double int64Limit = 9223372036854775808.0;

std::optional<std::int64_t> truncated(std::optional<double> value, bool allowZero)
{
    if (!value || !(allowZero ? *value >= 0 : *value > 0))
        return std::nullopt;
    const double whole = std::trunc(*value);
    if (whole >= int64Limit)
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

} // namespace

void DownloadModel::applyProgress(const EngineEvent::Progress& progress)
{
    assign(m_fraction, progress.fraction, &DownloadModel::fractionChanged);
    if (!m_isCancelling)
        assign(m_status, QStringLiteral("Téléchargement en cours…"), &DownloadModel::statusChanged);
    QStringList parts;
    if (const auto speed = truncated(progress.speed, false))
        parts.append(QString::fromStdString(byteCountText(*speed)) + QStringLiteral("/s"));
    if (const auto eta = truncated(progress.eta, true))
        parts.append(QStringLiteral("Environ ") + QString::number(*eta) +
                     QStringLiteral(" s restantes"));
    assign(m_detail,
           parts.isEmpty() ? QStringLiteral("Le téléchargement continue…")
                           : parts.join(QStringLiteral(" · ")),
           &DownloadModel::detailChanged);
}

namespace {

QString firstGraphemes(const QString& text, int count)
{
    // A cluster is at least one code unit, so a short text is whole.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int i = 0; i < count && end >= 0; ++i)
        end = finder.toNextBoundary();
    return end < 0 ? text : text.left(end);
}

bool isLastStage(const QString& line)
{
    return line.contains(QLatin1String("[Merger]")) ||
           line.contains(QLatin1String("[ExtractAudio]")) ||
           line.contains(QLatin1String("[VideoRemuxer]"));
}

} // namespace

void DownloadModel::appendLog(const QString& line)
{
    m_log.append(firstGraphemes(line, maxLogLineLength));
    while (m_log.size() > maxLogLines)
        m_log.removeFirst();
    emit logChanged();
    if (m_isCancelling || !isLastStage(line))
        return;
    assign(m_status, QStringLiteral("Dernière étape…"), &DownloadModel::statusChanged);
    assign(m_detail, QStringLiteral("Le fichier est assemblé et enregistré dans ton dossier."),
           &DownloadModel::detailChanged);
    assign(m_fraction, std::optional<double>(), &DownloadModel::fractionChanged);
}

void DownloadModel::finished(int code, const QUuid& token)
{
    if (token != m_generation)
        return;
    m_process.reset();
    setRunning(false);
    if (m_isCancelling) {
        assign(m_status, QStringLiteral("Téléchargement annulé."), &DownloadModel::statusChanged);
        assign(m_detail,
               QStringLiteral("Tu peux modifier le lien ou réessayer. Les fichiers partiels "
                              "restent dans le dossier pour une éventuelle reprise."),
               &DownloadModel::detailChanged);
        assign(m_fraction, std::optional<double>(), &DownloadModel::fractionChanged);
    } else if (code != 0) {
        assign(m_status, QStringLiteral("Ce lien n’a pas pu être téléchargé."),
               &DownloadModel::statusChanged);
        assign(m_detail,
               QStringLiteral("Vérifie le lien et ta connexion. Certains sites demandent un "
                              "compte ou ne permettent pas le téléchargement. Les détails sont "
                              "disponibles ci-dessous."),
               &DownloadModel::detailChanged);
        assign(m_fraction, std::optional<double>(), &DownloadModel::fractionChanged);
        assign(m_hasError, true, &DownloadModel::hasErrorChanged);
    } else {
        assign(m_status, QStringLiteral("C’est téléchargé !"), &DownloadModel::statusChanged);
        assign(m_detail, QStringLiteral("Ton fichier se trouve dans le dossier choisi."),
               &DownloadModel::detailChanged);
        assign(m_fraction, std::optional<double>(1.0), &DownloadModel::fractionChanged);
        assign(m_hasError, false, &DownloadModel::hasErrorChanged);
    }
    assign(m_isCancelling, false, &DownloadModel::isCancellingChanged);
}

void DownloadModel::cancel()
{
    if (!m_process)
        return;
    assign(m_isCancelling, true, &DownloadModel::isCancellingChanged);
    assign(m_status, QStringLiteral("Annulation…"), &DownloadModel::statusChanged);
    if (!EngineProcess::signalGroup(m_process->pid(), SIGINT) && m_process->isRunning())
        m_process->signalLauncher(SIGTERM);
    escalateCancel(m_process);
}

// SIGTERM at 3 s, SIGKILL at 5 s, each only while this run is still the current one and its
// group still exists: a late step must never hit a newer run.
void DownloadModel::escalateCancel(const std::shared_ptr<EngineProcess>& process)
{
    const pid_t group = process->pid();
    const std::weak_ptr<EngineProcess> weakProcess = process;
    QTimer::singleShot(3000, Qt::PreciseTimer, this, [this, weakProcess, group] {
        const auto process = weakProcess.lock();
        if (!process || m_process != process || EngineProcess::groupIsGone(group))
            return;
        EngineProcess::signalGroup(group, SIGTERM);
        QTimer::singleShot(2000, Qt::PreciseTimer, this, [this, process, group] {
            if (m_process != process || EngineProcess::groupIsGone(group))
                return;
            EngineProcess::signalGroup(group, SIGKILL);
        });
    });
}

void DownloadModel::cancelForQuit(std::function<void(bool)> completion)
{
    if (!m_process) {
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [completion = std::move(completion)] { completion(true); });
        return;
    }
    const std::shared_ptr<EngineProcess> process = m_process;
    cancel();
    const QPointer<DownloadModel> model(this);
    QuitWatch::start(
        process,
        [model] {
            if (model)
                model->giveUpQuit();
        },
        std::move(completion));
}

void DownloadModel::giveUpQuit()
{
    assign(m_isCancelling, false, &DownloadModel::isCancellingChanged);
    assign(m_hasError, true, &DownloadModel::hasErrorChanged);
    assign(m_status, QStringLiteral("Le moteur ne s’est pas encore arrêté."),
           &DownloadModel::statusChanged);
    assign(m_detail,
           QStringLiteral("Orvanto reste ouvert pour ne pas laisser un téléchargement en "
                          "arrière-plan. Réessaie d’annuler dans quelques instants."),
           &DownloadModel::detailChanged);
}

void DownloadModel::chooseFolder()
{
    const DesktopServices::FolderRequest request{
        QStringLiteral("Où enregistrer tes téléchargements ?"),
        QStringLiteral("Choisir ce dossier"), m_folder};
    const QPointer<DownloadModel> model(this);
    m_services.chooseFolder(request, [model](std::optional<QUrl> chosen) {
        if (!chosen || chosen->isEmpty())
            return;
        // Applied after the chooser's own callback has returned.
        QTimer::singleShot(0, QCoreApplication::instance(), [model, folder = *chosen] {
            if (model)
                model->setFolder(folder);
            settings().setValue(folderKey, folder.toLocalFile());
        });
    });
}

void DownloadModel::openFolder()
{
    if (!m_files.isEmpty())
        m_services.revealFiles(m_files);
    else
        m_services.openUrl(m_folder);
}

void DownloadModel::pasteLink()
{
    const QString text = m_services.clipboardText();
    if (!text.isEmpty())
        setUrlText(text);
}

} // namespace orvanto
