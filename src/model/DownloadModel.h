#pragma once

#include "DetailText.h"
#include "DownloadPreferences.h"
#include "DownloadRequest.h"
#include "EngineBundle.h"
#include "EngineEvent.h"
#include "FailureCause.h"
#include "InterruptedDownload.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace orvanto {

class ChangeBatch;
class DesktopServices;
class EngineProcess;
class OutputReader;
class UserEngines;

// The one observable download: what the user entered, whether the engine runs and what the
// window shows. Everything here runs on the main thread.
class DownloadModel : public QObject
{
    Q_OBJECT

public:
    // Why the last run failed and what to do, when its output or Orvanto could tell.
    struct Hint
    {
        QString text;
        QString advice; // may be empty
        FailureAction action = FailureAction::none;
        FailureAction alternative = FailureAction::none;

        bool isEmpty() const { return text.isEmpty(); }
        friend bool operator==(const Hint&, const Hint&) = default;
    };

    DownloadModel(EngineBundle bundle, DesktopServices& services, QObject* parent = nullptr);
    ~DownloadModel() override;

    const QString& urlText() const { return m_urlText; }
    DownloadFormat format() const { return m_format; }
    const QUrl& folder() const { return m_folder; }
    bool playlist() const { return m_playlist; }
    // The extract's bounds as typed; a whole playlist takes none.
    const QString& sectionStart() const { return m_sectionStart; }
    const QString& sectionEnd() const { return m_sectionEnd; }
    bool isRunning() const { return m_isRunning; }
    bool isCancelling() const { return m_isCancelling; }
    std::optional<double> fraction() const { return m_fraction; }
    const QString& status() const { return m_status; }
    const QString& detail() const { return m_detail.text(); }
    const QString& title() const { return m_title; }
    const QStringList& log() const { return m_log; }
    bool hasError() const { return m_hasError; }
    const QList<QUrl>& files() const { return m_files; }
    const Hint& hint() const { return m_hint; }

    bool canStart() const;
    // The engines the next download uses: the user's updated ones when they are intact and newer.
    EngineBundle engineBundle() const;
    const EngineBundle& shippedBundle() const { return m_bundle; }
    // Where the user's updates go; the bundle alone is used without.
    void setUserEngines(UserEngines* engines) { m_userEngines = engines; }
    QString progressLabel() const;
    // The current launch's token; output carrying any other is ignored.
    QUuid generation() const { return m_generation; }

    void setUrlText(const QString& text);
    void setFormat(DownloadFormat format);
    void setPlaylist(bool playlist);
    void setSectionStart(const QString& text);
    void setSectionEnd(const QString& text);
    // Both bounds at once: observers never see one set without the other.
    void setSection(const QString& start, const QString& end);

    void start();
    void cancel();
    // Calls `completion` once, later, on the main thread: true when the engine has stopped.
    void cancelForQuit(std::function<void(bool)> completion);
    void chooseFolder();
    void openFolder();
    void pasteLink();
    // The clipboard's link into an empty link field while no run is on: only when the clipboard
    // holds one web link and nothing else, and once per clipboard content, so that a field the
    // user cleared stays clear. True when it filled the field.
    bool offerClipboardLink();
    // The download the last launch left cut off, shown in the hint: "Reprendre" fills the
    // inputs with it and starts it (the engine resumes its partial files), "Oublier" lets it go.
    const std::optional<InterruptedDownload>& interrupted() const { return m_interrupted; }
    void resumeInterrupted();
    void forgetInterrupted();
    // The whole log on the clipboard, one line after the other.
    void copyLog();

    // From the output reader, on the main thread: one line as the engine wrote it, in UTF-8,
    // trimmed. Only what is shown or kept becomes text.
    void receive(std::string_view line, const QUuid& token);
    void finished(int code, const QUuid& token);

    static constexpr int maxLogLines = 80;
    static constexpr int maxLogLineLength = 1800; // grapheme clusters

signals:
    void urlTextChanged();
    void formatChanged();
    void folderChanged();
    void playlistChanged();
    void sectionStartChanged();
    void sectionEndChanged();
    void isRunningChanged();
    void isCancellingChanged();
    void fractionChanged();
    void statusChanged();
    void detailChanged();
    void titleChanged();
    void logChanged();
    void hasErrorChanged();
    void filesChanged();
    void hintChanged();
    void canStartChanged();

private:
    void setFolder(const QUrl& folder);
    void offerInterrupted();
    void failStart(const QString& reason);
    // `aria2c`: the program an accelerated download runs, if any.
    void launch(const EngineBundle& bundle, const std::vector<std::string>& arguments,
                const QString& aria2c);
    void readOutput();
    void applyProgress(const EngineEvent::Progress& progress, ChangeBatch& changes);
    void appendLog(std::string_view line, ChangeBatch& changes);
    void escalateCancel(const std::shared_ptr<EngineProcess>& process);
    void giveUpQuit();
    void noteCause(std::string_view line);
    std::optional<FailureCause> lostOutput(int code) const;

    EngineBundle m_bundle;
    UserEngines* m_userEngines = nullptr;
    DesktopServices& m_services;

    QString m_urlText;
    QString m_offeredClipboard;
    DownloadFormat m_format = DownloadFormat::videoBest;
    QUrl m_folder;
    bool m_playlist = false;
    QString m_sectionStart;
    QString m_sectionEnd;
    bool m_isRunning = false;
    bool m_isCancelling = false;
    std::optional<double> m_fraction;
    QString m_status;
    DetailText m_detail;
    QString m_title;
    QStringList m_log;
    bool m_hasError = false;
    QList<QUrl> m_files;
    Hint m_hint;
    // The preferences the current run was started with.
    DownloadPreferences m_preferences;
    // From the current run's output: its last ERROR line's cause, and a missing component.
    std::optional<FailureCause> m_errorCause;
    std::optional<FailureCause> m_componentCause;
    // The current run's section, and whether ffmpeg found it empty.
    std::optional<DownloadSection> m_runSection;
    bool m_sectionEmpty = false;

    std::shared_ptr<EngineProcess> m_process;
    QPointer<OutputReader> m_reader;
    QUuid m_generation;
    std::optional<InterruptedDownload> m_interrupted;
    // A quit is cutting the current run off: its record stays for the next launch.
    bool m_keepRecord = false;
};

} // namespace orvanto
