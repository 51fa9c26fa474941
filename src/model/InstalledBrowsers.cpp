/*
 * Filters the supported browsers down to those with at least one known profile folder on disk. The
 * outer pass runs over supportedBrowsers, so its order holds and a browser with several folders is
 * listed once.
 */
#include "InstalledBrowsers.h"

#include <QFileInfo>

#include <algorithm>

namespace orvanto {

namespace {

// Where each browser keeps its profiles: under the home folder, or the configuration folder.
struct ProfileFolder
{
    std::string_view browser;
    const char* folder;
    bool inConfig;
};

// Folders are relative to the base that inConfig picks. Firefox has three rows, for a plain, a
// snap and a Flatpak install, and one match is enough.
constexpr ProfileFolder profileFolders[] = {
    {"firefox", ".mozilla/firefox", false},
    {"firefox", "snap/firefox/common/.mozilla/firefox", false},
    {"firefox", ".var/app/org.mozilla.firefox/.mozilla/firefox", false},
    {"chromium", "chromium", true},
    {"chrome", "google-chrome", true},
    {"brave", "BraveSoftware/Brave-Browser", true},
    {"edge", "microsoft-edge", true},
    {"opera", "opera", true},
    {"vivaldi", "vivaldi", true},
};

} // namespace

std::vector<Browser> installedBrowsers(const QString& home, const QString& configHome)
{
    std::vector<Browser> found;
    std::ranges::copy_if(supportedBrowsers, std::back_inserter(found), [&](const Browser& browser) {
        return std::ranges::any_of(profileFolders, [&](const ProfileFolder& place) {
            // The name is compared first, so the disk is asked only about this browser's own rows.
            return place.browser == browser.name && QFileInfo((place.inConfig ? configHome : home) +
                                                              u'/' + QLatin1String(place.folder))
                                                        .isDir();
        });
    });
    return found;
}

} // namespace orvanto
