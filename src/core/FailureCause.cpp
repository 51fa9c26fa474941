/*
 * Maps the engine's error text to a known cause and each cause to the French hint shown for it.
 * classifyEngineLine() accepts lines that start with "ERROR:" or "WARNING:", tries aria2c's exit
 * status first, then searches the normalised line for the phrases in `entries`. failureHint() goes
 * the other way, from a cause to its hint, through the same table. showsEmptySection() stands
 * apart: it looks for signs that ffmpeg wrote nothing for an excerpt.
 */
#include "FailureCause.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <vector>

namespace orvanto {

namespace {

// One row serves both directions: `texts` leads from a line to the cause, and `cause` leads to the
// hint.
struct Entry
{
    FailureCause cause;
    // They are searched for in the output of normalised(), so a phrase with a capital or a
    // typographic apostrophe would never be found.
    std::vector<std::string_view> texts; // lower case, apostrophes as '
    FailureHint hint;
    // Warnings often accompany downloads that go on, so a row is tested against them only when it
    // asks for it. An "http error 429" in a warning therefore gives no cause.
    bool alsoInWarnings = false;
};

using enum FailureCause;
using enum FailureAction;

// In order of precedence: where one line names two causes, the more specific comes first.
const std::vector<Entry> entries{
    // Said by the engine while it reads the chosen browser's cookies, before any site.
    Entry{browserSessionUnreadable,
          {"cookies database", "file is not a database", "database disk image is malformed",
           "failed to load cookies", "could not find local state file",
           "failed to read from keyring", "does not support profiles"},
          {"La session du navigateur choisi n’a pas pu être lue.",
           "Vérifie dans les Préférences que ce navigateur est installé et a déjà été ouvert, ou "
           "choisis-en un autre.",
           reviewBrowserSession}},
    Entry{botCheck,
          {"sign in to confirm you're not a bot"},
          {"Le site veut vérifier que tu n’es pas un robot.",
           "Réessaie plus tard, sans VPN si tu en utilises un.", useBrowserSession}},
    Entry{reserved,
          {"sign in to confirm your age", "private video", "members-only content",
           "available to this channel's members", "only available for registered users"},
          {"Cette vidéo est réservée (âge, membres ou vidéo privée).",
           "Seul un compte qui y a accès peut la télécharger.", useBrowserSession}},
    Entry{geoBlocked,
          {"not made this video available in your country", "geo restriction",
           "not available from your location"},
          {"Cette vidéo n’est pas disponible dans ton pays.", "", none}},
    Entry{removed,
          {"video unavailable", "has been removed",
           "account associated with this video has been terminated"},
          {"Cette vidéo n’existe plus.", "", none}},
    Entry{rateLimited,
          {"http error 429", "rate-limited"},
          {"Le site limite les téléchargements pour l’instant.", "Réessaie dans une heure.", none}},
    Entry{refused,
          {"http error 403"},
          {"Le site a refusé de livrer le fichier.",
           "Le moteur a sans doute besoin d’une mise à jour.", updateEngine, useBrowserSession}},
    Entry{notFound,
          {"http error 404"},
          {"La page ou le fichier est introuvable.", "Vérifie le lien.", none}},
    Entry{diskFull,
          {"[errno 28]", "no space left on device"},
          {"Le disque est plein.",
           "Libère de la place ou choisis un autre dossier ; le fichier partiel reste pour une "
           "reprise.",
           chooseFolder}},
    Entry{fileTooLarge,
          {"[errno 27]", "file too large"},
          {"Le fichier dépasse la taille permise par ce disque.",
           "Choisis un dossier sur un autre disque.", chooseFolder}},
    Entry{nameTooLong,
          {"[errno 36]", "file name too long"},
          {"Le nom du fichier est trop long pour ce disque.",
           "Choisis un dossier plus proche de la racine.", chooseFolder}},
    Entry{
        noWriteAccess,
        {"[errno 13]", "permission denied", "unable to create directory"},
        {"Orvanto ne peut pas écrire dans ce dossier.", "Choisis un autre dossier.", chooseFolder}},
    Entry{javaScriptRuntimeMissing,
          {"no supported javascript runtime"},
          {"Le composant deno manque ou est trop ancien.", "Réinstalle Orvanto.", none},
          true},
    Entry{ffmpegMissing,
          {"ffmpeg is not installed", "ffprobe and ffmpeg not found"},
          {"Le composant ffmpeg est introuvable.", "Réinstalle Orvanto.", none},
          true},
    Entry{unsupported,
          {"unsupported url", "is not a valid url"},
          {"Ce site n’est pas pris en charge, ou la page ne contient pas de vidéo.",
           "Colle le lien de la page de la vidéo elle-même.", none}},
    Entry{offline,
          {"temporary failure in name resolution", "name or service not known",
           "getaddrinfo failed", "network is unreachable", "no route to host",
           "connection refused"},
          {"Le site est injoignable.",
           "Vérifie ta connexion, puis réessaie ; la reprise est automatique.", none}},
    Entry{tooSlow, {"timed out"}, {"Le site ne répond pas.", "Réessaie plus tard.", none}},
    Entry{engineTooOld,
          {"unable to extract", "please report this issue", "n challenge solving failed",
           "signature extraction failed"},
          {"Le site a changé depuis cette version du moteur.",
           "Mets le moteur à jour, puis réessaie.", updateEngine}},
};

// These two hints stay out of `entries` because no phrase leads to their causes:
// classifyEngineLine() never returns folderGone or sectionPastEnd.
constexpr FailureHint folderGoneHint{"Le dossier a disparu pendant le téléchargement.",
                                     "Choisis un autre dossier.", chooseFolder};
constexpr FailureHint sectionPastEndHint{
    "L’extrait demandé commence après la fin de la vidéo.",
    "Vérifie le début de l’extrait, ou vide-le pour partir du début.", none};

// Lower-case ASCII, and every form of the apostrophe as ': U+2019, and U+FFFD where a broken
// encoding lost it.
std::string normalised(std::string_view line)
{
    static constexpr std::string_view rightQuote = "\u2019";
    static constexpr std::string_view replacement = "\uFFFD";
    std::string result;
    // Each replacement is shorter than what it replaces, so the result never outgrows the line.
    result.reserve(line.size());
    for (std::size_t i = 0; i < line.size(); ++i) {
        const std::string_view rest = line.substr(i);
        if (rest.starts_with(rightQuote) || rest.starts_with(replacement)) {
            result += '\'';
            // Both characters take three bytes in UTF-8; the loop's own increment skips the third.
            // "You’re" becomes "you're".
            i += 2;
        } else {
            const char c = line[i];
            // Bytes outside A to Z pass unchanged, so accented letters keep their case and their
            // encoding.
            result += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        }
    }
    return result;
}

// aria2c, when it downloads for the engine, tells why it failed by its exit status alone; the
// engine passes it on as "ERROR: aria2c exited with code N". Only the statuses that name one
// cause are read.
std::optional<FailureCause> aria2cExitCause(std::string_view line)
{
    static constexpr std::string_view prefix = "ERROR: aria2c exited with code ";
    static constexpr std::array<std::pair<int, FailureCause>, 5> statuses{
        {{2, tooSlow}, {3, notFound}, {6, offline}, {9, diskFull}, {19, offline}}};
    // Compared with the raw line, capitals included, so this test must see the line before it is
    // normalised.
    if (!line.starts_with(prefix))
        return std::nullopt;
    const std::string_view digits = line.substr(prefix.size());
    int status = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), status);
    // The rest of the line must be the number and nothing more: "code 3" gives notFound, "code 3
    // again" gives nothing here.
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    const auto found = std::ranges::find(statuses, status, &std::pair<int, FailureCause>::first);
    // A status outside the table, such as 1, gives no cause, and the caller goes on to the
    // phrases.
    return found == statuses.end() ? std::nullopt : std::optional(found->second);
}

} // namespace

FailureHint failureHint(FailureCause cause)
{
    if (cause == folderGone)
        return folderGoneHint;
    if (cause == sectionPastEnd)
        return sectionPastEndHint;
    // The search result is used without a test for the end, so this relies on each cause other
    // than the two above having a row. A new FailureCause needs its row, or its own branch here,
    // before it can be passed in.
    return std::ranges::find(entries, cause, &Entry::cause)->hint;
}

std::optional<FailureCause> classifyEngineLine(std::string_view line)
{
    // The prefix must open the line; the same word further on does not count.
    const bool error = line.starts_with("ERROR:");
    if (!error && !line.starts_with("WARNING:"))
        return std::nullopt;
    // The exit status is more precise than any phrase, so it decides first. Warnings fall through,
    // since the prefix tested there begins with "ERROR:".
    if (const auto cause = aria2cExitCause(line))
        return cause;
    const std::string text = normalised(line);
    // The first matching row wins, whatever the position of the phrases in the line. "ERROR: Video
    // unavailable. The uploader has not made this video available in your country" holds phrases
    // of both removed and geoBlocked, and gives geoBlocked because that row comes first. The
    // general phrases of engineTooOld stand last for the same reason: "timed out" in the same line
    // takes precedence over "please report this issue".
    for (const Entry& entry : entries) {
        if (!error && !entry.alsoInWarnings)
            continue;
        // Phrases match anywhere, even inside a word, so a short new one can catch lines it was
        // not meant for.
        if (std::ranges::any_of(entry.texts, [&](std::string_view needle) {
                return text.find(needle) != std::string::npos;
            }))
            return entry.cause;
    }
    // An error that no row recognises is still an error; the empty result only says that its cause
    // is unknown.
    return std::nullopt;
}

bool showsEmptySection(std::string_view line)
{
    // This message is enough by itself, whatever statistics the line may hold.
    if (line.find("could not seek to position") != std::string_view::npos)
        return true;
    // ffmpeg's last report, at the end of a line of carriage-return-separated ones:
    // "... Lsize=       0kB time=00:00:00.00 ...".
    const std::size_t last = line.rfind("Lsize=");
    // The search starts at the last "Lsize=", so a zero time in an earlier progress report on the
    // same line does not count. An excerpt that did produce twelve seconds reads
    // "time=00:00:12.00" there and gives false. The npos test has to come first, because substr
    // throws on a position past the end.
    return last != std::string_view::npos &&
           line.substr(last).find("time=00:00:00.00 ") != std::string_view::npos;
}

} // namespace orvanto
