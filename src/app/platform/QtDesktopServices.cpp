/*
 * Carries out desktop requests through Qt without blocking on the slow ones. The folder chooser
 * hands its result to a callback, and revealing files sends a D-Bus call whose failure leads to
 * openUrl() on the folder. The clipboard and URL functions pass straight through to Qt.
 */
#include "platform/QtDesktopServices.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

namespace orvanto {

void QtDesktopServices::chooseFolder(const FolderRequest& request, FolderChosen done)
{
    auto* dialog = new QFileDialog(m_window, request.title, request.directory.toLocalFile());
    // The dialog is on the heap and outlives this function, so it has to delete itself once
    // closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, request.prompt);
    // finished is emitted on cancel too, so the caller gets an answer either way: the first chosen
    // URL, or nullopt.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QList<QUrl> chosen = dialog->selectedUrls();
        done(result == QDialog::Accepted && !chosen.isEmpty() ? std::optional(chosen.first())
                                                              : std::nullopt);
    });
    dialog->open();
}

void QtDesktopServices::revealFiles(const QList<QUrl>& files)
{
    QStringList uris;
    // ShowItems takes URIs, so names are percent-encoded: "a b.mp4" is sent as "a%20b.mp4".
    for (const QUrl& file : files)
        uris.append(file.toString(QUrl::FullyEncoded));
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << uris << QString();
    // Without a file manager on the bus, the folder of the first file opens instead.
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(files.first().toLocalFile()).path());
    // No answer within 3000 ms counts as an error, and the folder then opens instead.
    const QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 3000);
    auto* watcher = new QDBusPendingCallWatcher(pending);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [this, folder](QDBusPendingCallWatcher* finished) {
                         if (finished->isError())
                             openUrl(folder);
                         finished->deleteLater();
                     });
}

void QtDesktopServices::openUrl(const QUrl& url)
{
    QDesktopServices::openUrl(url);
}

QString QtDesktopServices::clipboardText() const
{
    return QGuiApplication::clipboard()->text();
}

void QtDesktopServices::setClipboardText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace orvanto
