/*
 * Turns errno values into French messages for the user, one function for a failed engine start and
 * one for trouble in the engines folder. Each groups the codes that call for the same remedy, and
 * its default case takes every value not listed, zero included.
 */
#include "SystemError.h"

#include <cerrno>

namespace orvanto {

std::string_view systemErrorDescription(int error)
{
    switch (error) {
    case EMFILE:
    case ENFILE:
        return "Trop de fichiers sont ouverts sur cet ordinateur. Ferme quelques applications, "
               "puis réessaie.";
    // EAGAIN can also mean that a process limit is reached; closing applications helps in both
    // cases.
    case ENOMEM:
    case EAGAIN:
        return "L’ordinateur manque de mémoire pour lancer le téléchargement. Ferme quelques "
               "applications, puis réessaie.";
    case E2BIG:
        return "Ce lien est trop long pour être transmis au moteur de téléchargement.";
    case ENOENT:
    case ENOEXEC:
    case EACCES:
    case EPERM:
    case ELIBBAD:
    case ETXTBSY:
        return "Le moteur de téléchargement n’a pas pu être lancé : l’application semble "
               "endommagée. Réinstalle Orvanto.";
    default:
        return "Le moteur de téléchargement n’a pas pu être lancé à cause d’une erreur du "
               "système. Les détails sont disponibles ci-dessous.";
    }
}

// Each text starts in lower case, so it needs a lead-in before it. The default case builds its
// text from the number, hence an owned string here where the function above can return views of
// literals.
std::string engineStorageErrorDescription(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return "le disque est plein. Libère de la place, puis réessaie.";
    case EACCES:
    case EPERM:
    case EROFS:
        return "le dossier des moteurs n’accepte pas l’écriture. Vérifie ses droits, puis "
               "réessaie.";
    case ENOTDIR:
    case EEXIST:
    case EISDIR:
        return "un fichier occupe la place du dossier des moteurs. Déplace-le, puis réessaie.";
    case ENOENT:
        return "un fichier du moteur a disparu pendant l’opération. Réessaie.";
    case EIO:
        return "le disque a signalé une erreur de lecture ou d’écriture.";
    default:
        return "le système l’a refusé (erreur " + std::to_string(error) + ").";
    }
}

} // namespace orvanto
