#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace orvanto {

// Everything that needs a desktop, behind one seam: the app implements it with Qt, tests with
// a fake that records the calls.
class DesktopServices
{
public:
    struct FolderRequest
    {
        QString title;
        QString prompt; // the confirming button's text
        QUrl directory; // where the chooser opens
    };
    // Called on the main thread with the chosen folder, or nothing when the user cancelled.
    using FolderChosen = std::function<void(std::optional<QUrl>)>;

    virtual ~DesktopServices() = default;

    // Shows a folder chooser and returns at once.
    virtual void chooseFolder(const FolderRequest& request, FolderChosen done) = 0;
    // Brings the file manager forward with these files selected.
    virtual void revealFiles(const QList<QUrl>& files) = 0;
    // Opens a folder or a web address.
    virtual void openUrl(const QUrl& url) = 0;
    virtual QString clipboardText() const = 0;
    virtual void setClipboardText(const QString& text) = 0;
};

} // namespace orvanto
