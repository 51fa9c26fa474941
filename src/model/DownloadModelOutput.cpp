// DownloadModel: one line of engine output applied to the visible state.

#include "ChangeBatch.h"
#include "DownloadModel.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <cmath>

namespace orvanto {

namespace {

// 2^63: a truncated value from here on does not fit a signed 64-bit integer.
constexpr double int64Limit = 9223372036854775808.0;

std::optional<std::int64_t> truncated(std::optional<double> value, bool allowZero)
{
    // The negated form also turns away NaN, for which both comparisons are false. Zero is allowed
    // for the time left but not for the speed.
    if (!value || !(allowZero ? *value >= 0 : *value > 0))
        return std::nullopt;
    const double whole = std::trunc(*value);
    // Must precede the cast, since converting a double that does not fit is undefined behaviour.
    // Infinity ends here too.
    if (whole >= int64Limit)
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

QString firstGraphemes(const QString& text, int count)
{
    // A cluster is at least one code unit, so a short text is whole.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // toNextBoundary() gives -1 once the text is used up, and the text is then returned whole.
    // With a count of 2, "e", a combining accent, "a" and "b" give the boundaries 2 and 3, so
    // three code units are kept and the accent stays with its letter.
    for (int i = 0; i < count && end >= 0; ++i)
        end = finder.toNextBoundary();
    return end < 0 ? text : text.left(end);
}

bool isLastStage(std::string_view line)
{
    // yt-dlp's tags for merging, extracting audio and remuxing, which follow the transfer.
    return line.find("[Merger]") != std::string_view::npos ||
           line.find("[ExtractAudio]") != std::string_view::npos ||
           line.find("[VideoRemuxer]") != std::string_view::npos;
}

} // namespace

void DownloadModel::receive(std::string_view line, const QUuid& token)
{
    if (token != m_generation || line.empty())
        return;
    ChangeBatch changes(*this);
    EngineEvent event = EngineEvent::parse(line);
    if (auto* title = std::get_if<EngineEvent::Title>(&event.value)) {
        const QString named = QString::fromStdString(title->text);
        // A repeated title is not stored again. launch() clears m_title, so a run's first title
        // does reach the record.
        if (named != m_title)
            InterruptedDownload::rememberTitle(named);
        changes.set(m_title, named, &DownloadModel::titleChanged);
        changes.set(m_status, QStringLiteral("Téléchargement en cours…"),
                    &DownloadModel::statusChanged);
    } else if (auto* file = std::get_if<EngineEvent::File>(&event.value)) {
        const QString path = QString::fromStdString(file->path);
        // A reported path that is not on disk stays out of the list openFolder() reveals.
        if (QFileInfo::exists(path)) {
            m_files.append(QUrl::fromLocalFile(path));
            changes.touched(&DownloadModel::filesChanged);
        }
    } else if (auto* progress = std::get_if<EngineEvent::Progress>(&event.value)) {
        applyProgress(*progress, changes);
    } else {
        // Seen whole, before the log's bounds can cut or drop it.
        noteCause(line);
        appendLog(line, changes);
    }
}

void DownloadModel::noteCause(std::string_view line)
{
    if (m_runSection && showsEmptySection(line))
        m_sectionEmpty = true;
    const std::optional<FailureCause> cause = classifyEngineLine(line);
    // An ERROR line assigns even an empty cause, so an unrecognised error replaces an earlier
    // recognised one. Other lines assign just when they have a cause, so ordinary output does not
    // wipe out a missing component.
    if (line.starts_with("ERROR:"))
        m_errorCause = cause;
    else if (cause)
        m_componentCause = cause;
}

void DownloadModel::applyProgress(const EngineEvent::Progress& progress, ChangeBatch& changes)
{
    changes.set(m_fraction, progress.fraction, &DownloadModel::fractionChanged);
    // Progress can still arrive after cancel() and must not replace its status.
    if (!m_isCancelling)
        changes.set(m_status, QStringLiteral("Téléchargement en cours…"),
                    &DownloadModel::statusChanged);
    changes.set(m_detail,
                DetailText::rate(truncated(progress.speed, false), truncated(progress.eta, true)),
                &DownloadModel::detailChanged);
}

void DownloadModel::appendLog(std::string_view line, ChangeBatch& changes)
{
    // A byte-order mark stays in the line, as the engine wrote it.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    m_log.append(firstGraphemes(decoder.decode(QByteArrayView(line)), maxLogLineLength));
    // The oldest line goes first: the 81st pushes out the 1st.
    while (m_log.size() > maxLogLines)
        m_log.removeFirst();
    changes.touched(&DownloadModel::logChanged);
    // During a cancel the line is still logged, but the cancelling status stays.
    if (m_isCancelling || !isLastStage(line))
        return;
    changes.set(m_status, QStringLiteral("Dernière étape…"), &DownloadModel::statusChanged);
    changes.set(m_detail, QStringLiteral("Le fichier est assemblé et enregistré dans ton dossier."),
                &DownloadModel::detailChanged);
    // This stage has no known fraction, so progressLabel() shows "…".
    changes.set(m_fraction, std::nullopt, &DownloadModel::fractionChanged);
}

} // namespace orvanto
