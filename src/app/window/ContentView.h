#pragma once

#include <QScrollArea>

class QLayout;

namespace orvanto {

class DesktopServices;
class DownloadModel;

// The whole content of the window: header, steps card, status block and footer in a column at
// most 900 wide, centred, scrolling vertically when the window is too short for it. It mirrors
// the model and holds no download logic.
class ContentView : public QScrollArea
{
    Q_OBJECT

public:
    ContentView(DownloadModel& model, DesktopServices& services, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override { return {650, 650}; }
    QSize sizeHint() const override { return {780, 740}; }

    static constexpr int maxColumnWidth = 900;
    static constexpr int inset = 32;

signals:
    // A failure's hint asks for a newer engine.
    void updateEngineRequested();
    // A failure's hint asks for the browser's session.
    void browserSessionRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void makeRoomForScrollBar();

    QWidget* m_page;
    QWidget* m_column;
    QLayout* m_rows;
};

} // namespace orvanto
