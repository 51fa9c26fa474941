#include "window/Footer.h"

#include "BuildSettings.h"
#include "DesktopServices.h"
#include "widgets/LinkButton.h"
#include "widgets/Palette.h"
#include "widgets/Typography.h"
#include "widgets/WrappedLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>

namespace orvanto {

Footer::Footer(DesktopServices& services, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    auto* notice = makeLabel<WrappedLabel>(tr("Utilise Orvanto pour tes contenus ou ceux dont tu "
                                              "as l’autorisation de téléchargement."),
                                           typeface(10), Palette::muted, this);
    row->addWidget(notice, 1, Qt::AlignTop);
    row->addStretch(0);

    // A button, so that Tab reaches it and Return or Space opens it.
    auto* link = makeLinkButton(tr("Kestrine ↗"), 11, this);
    link->setObjectName(QStringLiteral("productLink"));
    // Read as a name, not with its arrow; what the arrow says goes into words.
    link->setAccessibleName(QStringLiteral("Kestrine"));
    link->setAccessibleDescription(tr("Ouvre la page d’Orvanto sur le site de Kestrine."));
    link->setFont(typeface(11, QFont::DemiBold));
    connect(link, &QPushButton::clicked, this,
            [&services] { services.openUrl(QUrl(BuildSettings::productPageUrl())); });
    row->addWidget(link, 0, Qt::AlignTop | Qt::AlignRight);
}

} // namespace orvanto
