#pragma once

#include "DownloadRequest.h"

#include <QString>

#include <optional>

namespace orvanto {

// The running download, remembered in the settings from its start until Orvanto sees it end
// (a success, a failure, a cancel). One that a crash, a power cut, a kill or a quit cut off is
// still there at the next launch, to be resumed from its partial files or forgotten.
struct InterruptedDownload
{
    QString link;
    DownloadFormat format = DownloadFormat::videoBest;
    QString folder;
    bool playlist = false;
    QString sectionStart;
    QString sectionEnd;
    QString title; // empty until the engine has named it

    // What the last launch left; nothing when none is remembered.
    static std::optional<InterruptedDownload> load();
    static void forget();
    static void rememberTitle(const QString& title);
    void remember() const;

    // "Le téléchargement de « TITRE » a été interrompu.", with the link when no title is known.
    QString sentence() const;
};

} // namespace orvanto
