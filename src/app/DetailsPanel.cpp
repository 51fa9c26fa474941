/*
 * Shows the model's log under a header that folds it away. The header's checked state is the
 * single record of being open, and the log is redrawn on each change, folded or not. A change is
 * matched against the copy of the lines last shown, so that a log that only moved on costs a few
 * edits at both ends, and anything else a full rebuild.
 */
#include "DetailsPanel.h"

#include "DownloadModel.h"
#include "Palette.h"
#include "Typography.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvanto {

namespace {

// Where `line` stands in `lines`, by identity: the model's log entries are the same shared
// strings from one change to the next, and equal texts may repeat.
qsizetype indexOf(const QStringList& lines, const QString& line)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].isSharedWith(line))
            return i;
    }
    return -1;
}

} // namespace

DetailsPanel::DetailsPanel(DownloadModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    m_header = new QToolButton(this);
    m_header->setObjectName(QStringLiteral("detailsHeader"));
    m_header->setText(tr("Détails du téléchargement"));
    m_header->setCheckable(true);
    m_header->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_header->setArrowType(Qt::RightArrow);
    m_header->setAutoRaise(true);
    m_header->setFont(typeface(11));
    m_header->setIconSize(QSize(8, 8));
    m_header->setCursor(Qt::PointingHandCursor);
    setTextColour(m_header, Palette::muted);
    m_header->setStyleSheet(QStringLiteral("QToolButton { border: none; padding: 0; color: %1; }")
                                .arg(Palette::muted.name()));
    column->addWidget(m_header, 0, Qt::AlignLeft);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("logText"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFixedHeight(120);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    m_text->setFont(mono);
    m_text->document()->setDocumentMargin(12);
    m_text->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: "
                                         "none; border-radius: 8px; }")
                              .arg(Palette::background.name(), Palette::muted.name()));
    // Matches the unchecked header, as no toggle has been emitted yet.
    m_text->setVisible(false);
    column->addWidget(m_text);

    connect(m_header, &QToolButton::toggled, this, &DetailsPanel::setOpen);
    connect(&model, &DownloadModel::logChanged, this, &DetailsPanel::showLog);
    // Shows what the model already holds, and hides the panel if that is nothing.
    showLog();
}

bool DetailsPanel::isOpen() const
{
    return m_header->isChecked();
}

void DetailsPanel::setOpen(bool open)
{
    // Does nothing when the call comes from the header's own toggle. When called from code, it
    // emits toggled and enters here once more, with the same value, so it goes no deeper.
    m_header->setChecked(open);
    m_header->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    m_text->setVisible(open);
}

void DetailsPanel::showLog()
{
    const QStringList& log = m_model.log();
    setVisible(!log.isEmpty());
    QScrollBar* scroll = m_text->verticalScrollBar();
    // Removing and appending text can move the view, so the reader's place is saved here and set
    // again at the end.
    const int position = scroll->value();
    // The usual change: the oldest lines dropped, new ones added at the end.
    const qsizetype dropped =
        m_shown.isEmpty() || log.isEmpty() ? -1 : indexOf(m_shown, log.first());
    // Number of shown lines that remain. With A B C D shown and C D E as the new log, C is found
    // at 2, so 2 are dropped and 2 kept; log[1] is D, the last one shown, and only E is appended.
    const qsizetype kept = dropped < 0 ? 0 : m_shown.size() - dropped;
    // The order of the tests matters: the bound on kept must hold before log[kept - 1] is read.
    // Only the two ends of the overlap are compared, not the lines between.
    const bool follows = dropped >= 0 && kept > 0 && kept <= log.size() &&
                         log[kept - 1].isSharedWith(m_shown.last());
    if (!follows) {
        rebuild(log);
    } else {
        QTextCursor cursor(m_text->document());
        for (qsizetype i = 0; i < dropped; ++i) {
            cursor.movePosition(QTextCursor::Start);
            // Selecting up to the next block takes the line break too, so no empty line stays
            // behind. At least one line is kept, so there is a next block.
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        for (qsizetype i = kept; i < log.size(); ++i)
            m_text->appendPlainText(log[i]);
    }
    // Holding these strings also keeps their data alive, so a new line cannot reuse an old one's
    // address and pass for it.
    m_shown = log;
    scroll->setValue(position);
}

void DetailsPanel::rebuild(const QStringList& log)
{
    m_text->clear();
    for (const QString& line : log)
        m_text->appendPlainText(line);
}

} // namespace orvanto
