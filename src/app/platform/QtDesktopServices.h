#pragma once

#include "DesktopServices.h"

#include <QPointer>

class QWidget;

namespace orvanto {

// The desktop through Qt: the folder chooser, the file manager over D-Bus, the browser and
// the clipboard.
class QtDesktopServices : public DesktopServices
{
public:
    // The window that the folder chooser belongs to.
    void setWindow(QWidget* window) { m_window = window; }

    void chooseFolder(const FolderRequest& request, FolderChosen done) override;
    void revealFiles(const QList<QUrl>& files) override;
    void openUrl(const QUrl& url) override;
    QString clipboardText() const override;
    void setClipboardText(const QString& text) override;

private:
    QPointer<QWidget> m_window;
};

} // namespace orvanto
