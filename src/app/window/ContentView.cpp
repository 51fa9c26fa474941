#include "window/ContentView.h"

#include "widgets/Palette.h"
#include "window/Footer.h"
#include "window/HeaderView.h"
#include "window/StatusBlock.h"
#include "window/StepsCard.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace orvanto {

ContentView::ContentView(DownloadModel& model, DesktopServices& services, QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("contentView"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Only the controls inside are Tab stops; the wheel and the scroll bar still scroll.
    setFocusPolicy(Qt::NoFocus);
    setMinimumSize(minimumSizeHint());

    // A child of the viewport for now, the view's widget once it is shown: made its widget now,
    // the page would be measured at once, word-wrapped labels and all, at a viewport width that
    // is not yet the window's, and measured again at show.
    auto* page = new QWidget(viewport());
    page->hide();
    page->setAutoFillBackground(true);
    page->setAttribute(Qt::WA_StaticContents);
    QPalette background = page->palette();
    background.setColor(QPalette::Window, Palette::background);
    page->setPalette(background);
    // The page covers it whole: filled too, it would be filled twice on each paint.
    viewport()->setAutoFillBackground(false);

    // The column keeps to the left of a frame at most 900 wide, and the frame is centred.
    auto* centring = new QHBoxLayout(page);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* column = new QWidget(page);
    column->setObjectName(QStringLiteral("contentColumn"));
    column->setAttribute(Qt::WA_StaticContents);
    column->setMaximumWidth(maxColumnWidth);
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);

    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(inset, inset, inset, inset);
    rows->setSpacing(24);
    // Showing a row lays out the column at once, in its old height, before the page can grow:
    // the rows would be squeezed, and the whole column laid out and painted twice. Grown to
    // its rows' minimum first, the column only moves what lies below a changed row.
    rows->setSizeConstraint(QLayout::SetMinimumSize);
    rows->addWidget(new HeaderView(column));
    auto* steps = new StepsCard(model, column);
    rows->addWidget(steps);
    auto* status = new StatusBlock(model, column);
    connect(status, &StatusBlock::updateEngineRequested, this, &ContentView::updateEngineRequested);
    connect(status, &StatusBlock::browserSessionRequested, this,
            &ContentView::browserSessionRequested);
    rows->addWidget(status);
    rows->addWidget(new Footer(services, column));
    rows->addStretch(1);
    steps->focusLink();

    m_page = page;
    m_column = column;
    m_rows = rows;
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
            &ContentView::makeRoomForScrollBar);
}

void ContentView::showEvent(QShowEvent* event)
{
    if (!widget())
        setWidget(m_page);
    QScrollArea::showEvent(event);
}

// A shown scroll bar takes its width from the column's right inset, so nothing in the column
// moves when it comes and goes.
void ContentView::makeRoomForScrollBar()
{
    const int room =
        verticalScrollBar()->maximum() > 0 ? verticalScrollBar()->sizeHint().width() : 0;
    m_column->setMaximumWidth(maxColumnWidth - room);
    m_rows->setContentsMargins(inset, inset, inset - room, inset);
}

} // namespace orvanto
