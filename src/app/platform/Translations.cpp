/*
 * Makes French the default locale and loads Qt's own catalogue for it, logging a warning when that
 * fails.
 */
#include "platform/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace orvanto::Translations {

void installFrench(QCoreApplication& application)
{
    const QLocale french(QLocale::French, QLocale::France);
    QLocale::setDefault(french);
    // The application is the translator's parent and deletes it: installTranslator() takes no
    // ownership.
    auto* qtTexts = new QTranslator(&application);
    if (qtTexts->load(french, QStringLiteral("qtbase"), QStringLiteral("_"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    else
        qWarning("Qt's French texts (qtbase_fr.qm) are missing; install qt6-translations-l10n.");
}

} // namespace orvanto::Translations
