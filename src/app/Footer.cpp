/*
 * Lays out a usage notice on the left and a product link on the right. A click on the link goes
 * through the desktop services, which are held by reference and must outlive the footer.
 */
#include "Footer.h"

#include "BuildSettings.h"
#include "DesktopServices.h"
#include "Palette.h"
#include "Typography.h"

#include <QHBoxLayout>
#include <QUrl>

namespace orvanto {

Footer::Footer(DesktopServices& services, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* notice = makeLabel(tr("Utilise Orvanto pour tes contenus ou ceux dont tu as "
                                "l’autorisation de téléchargement."),
                             typeface(10), Palette::muted, this);
    // In a narrow window the notice grows taller instead of pushing the link out.
    notice->setWordWrap(true);
    row->addWidget(notice, 1, Qt::AlignTop);
    row->addStretch(0);

    // The translated text is escaped because it is placed inside markup.
    auto* link = makeLabel(QStringLiteral("<a href=\"product\" style=\"color: %1; "
                                          "text-decoration: none;\">%2</a>")
                               .arg(Palette::cyan.name(), tr("Kestrine ↗").toHtmlEscaped()),
                           typeface(11, QFont::DemiBold), Palette::cyan, this);
    link->setObjectName(QStringLiteral("productLink"));
    link->setTextFormat(Qt::RichText);
    link->setCursor(Qt::PointingHandCursor);
    // The href is only a marker that makes the text clickable; the address opened comes from the
    // build settings.
    connect(link, &QLabel::linkActivated, this,
            [&services] { services.openUrl(QUrl(BuildSettings::productPageUrl())); });
    row->addWidget(link, 0, Qt::AlignTop | Qt::AlignRight);
}

} // namespace orvanto
