/*
 * Builds the scrolling page of the window once, in the constructor. Header, steps card, status
 * block and footer are stacked in one column. The steps card and the status block receive the same
 * model, the footer receives the desktop services, and the widgets belong to their Qt parents.
 */
#include "ContentView.h"

#include "Footer.h"
#include "HeaderView.h"
#include "Palette.h"
#include "StatusBlock.h"
#include "StepsCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanto {

ContentView::ContentView(DownloadModel& model, DesktopServices& services, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("contentView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumSize(minimumSizeHint());

    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette background = page->palette();
    background.setColor(QPalette::Window, Palette::background);
    page->setPalette(background);
    viewport()->setPalette(background);

    // The column keeps to the left of a frame at most 900 wide, and the frame is centred.
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(page);
    column->setObjectName(QStringLiteral("contentColumn"));
    column->setMaximumWidth(maxColumnWidth);
    centring->addStretch(0);
    // Only the column has a stretch factor, so it takes the width first; past its maximum, the two
    // spacers share what is left.
    centring->addWidget(column, 1);
    centring->addStretch(0);

    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(32, 32, 32, 32);
    rows->setSpacing(24);
    rows->addWidget(new HeaderView(column));
    rows->addWidget(new StepsCard(model, column));
    rows->addWidget(new StatusBlock(model, column));
    rows->addWidget(new Footer(services, column));
    // Takes the spare height, which keeps the blocks together at the top.
    rows->addStretch(1);
    // Comes last because a scroll area needs the page's layout in place; it also takes ownership
    // of the page.
    setWidget(page);
}

} // namespace orvanto
