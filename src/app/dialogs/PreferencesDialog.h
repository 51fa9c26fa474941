#pragma once

#include "DownloadPreferences.h"

#include <QDialog>
#include <QProcess>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;

namespace orvanto {

class DownloadModel;

// "Préférences" : the browser's session for sites that want an account, the title, artist and
// cover in the file, subtitles, the accelerated download, and the engine's updates. Each choice is
// saved as it is made; at their defaults downloads are exactly as without them.
class PreferencesDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PreferencesDialog(DownloadModel& model, QWidget* parent = nullptr);
    // The Python check, still running, is stopped without an answer: the members it would
    // fill are going.
    ~PreferencesDialog() override;

    // Puts the keyboard on the browser's session, as a failure's hint asks.
    void focusBrowserSession();

private:
    void addSessionChoice(QFormLayout* form);
    void addTagsChoice(QFormLayout* form);
    void addSubtitlesChoice(QFormLayout* form);
    void addAcceleratedChoice(QFormLayout* form);
    QCheckBox* addCheckChoice(QFormLayout* form, const QString& text, const QString& name,
                              bool& value, const QString& what);
    void save();
    void showNotes();
    void findMissingModules();

    DownloadModel& m_model;
    DownloadPreferences m_preferences;
    QFormLayout* m_form = nullptr;
    QComboBox* m_session = nullptr;
    QLabel* m_sessionMissing = nullptr;
    QCheckBox* m_tags = nullptr;
    QLabel* m_tagsMissing = nullptr;
    QComboBox* m_subtitles = nullptr;
    QLabel* m_subtitlesNote = nullptr;
    QProcess m_python;
    QStringList m_missingModules;
};

} // namespace orvanto
