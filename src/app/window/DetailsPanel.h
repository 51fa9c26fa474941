#pragma once

#include <QStringList>
#include <QTimer>
#include <QWidget>

class QPushButton;

namespace orvanto {

class DisclosureButton;
class DownloadModel;
class LogView;

// The engine's log in a panel that opens and closes, present only while the log holds a line.
// It follows the log line by line (never re-laying out the whole text), at most 10 times a
// second however fast lines come, and keeps its scroll position; its open state lasts as long
// as the window.
class DetailsPanel : public QWidget
{
    Q_OBJECT

public:
    DetailsPanel(DownloadModel& model, QWidget* parent = nullptr);

    bool isOpen() const;
    // The log as the panel shows it.
    QString text() const;
    void setOpen(bool open);

    static constexpr int refreshMs = 100;

private:
    void createHeader();
    void createText();
    void logChanged();
    void showLog();

    DownloadModel& m_model;
    DisclosureButton* m_header = nullptr;
    QPushButton* m_copyButton = nullptr;
    LogView* m_text = nullptr;
    QStringList m_shown;
    QTimer m_refresh;
};

} // namespace orvanto
