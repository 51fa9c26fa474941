/*
 * Lays out the header as one row, built once in the constructor: the symbol, the name above its
 * tagline, then a stretch that pushes the caption to the right edge.
 */
#include "window/HeaderView.h"

#include "widgets/Icons.h"
#include "widgets/Palette.h"
#include "widgets/Typography.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanto {

HeaderView::HeaderView(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(13);

    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        Icons::symbol(QStringLiteral("link-circle"), Palette::cyan, 43, devicePixelRatioF()));
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    // The labels added here are made without a parent; addLayout below hands them to this widget,
    // which then owns them.
    auto* names = new QVBoxLayout;
    names->setSpacing(3);
    names->addWidget(makeLabel(QStringLiteral("Orvanto"), typeface(27, QFont::Bold), Qt::white));
    names->addWidget(makeLabel(tr("Un lien. Ton fichier."), typeface(0), Palette::muted));
    row->addLayout(names);
    row->addStretch(1);

    QFont captionFont = typeface(10, QFont::Bold);
    captionFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    row->addWidget(makeLabel(tr("PAR KESTRINE"), captionFont, Palette::cyan), 0, Qt::AlignVCenter);
}

} // namespace orvanto
