#include "window/DetailsPanel.h"

#include "DownloadModel.h"
#include "FirstFrame.h"
#include "widgets/DisclosureButton.h"
#include "widgets/LinkButton.h"
#include "widgets/LogView.h"
#include "widgets/Palette.h"
#include "widgets/TabOrder.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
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

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(refreshMs);
    connect(&m_refresh, &QTimer::timeout, this, &DetailsPanel::showLog);
    connect(&model, &DownloadModel::logChanged, this, &DetailsPanel::logChanged);
    showLog();
    // Hidden until the engine writes: the header waits for the window's first frame.
    afterFirstFrame(*window(), this, [this] { createHeader(); });
}

// Made where it would have stood with the rest of the window for Tab.
void DetailsPanel::createHeader()
{
    if (m_header)
        return;
    m_header = new DisclosureButton(tr("Détails du téléchargement"), 11, Palette::muted, this);
    m_header->setObjectName(QStringLiteral("detailsHeader"));
    auto* headerRow = new QHBoxLayout;
    headerRow->addWidget(m_header, 0, Qt::AlignLeft);
    headerRow->addStretch(1);
    // Logs go into bug reports; selecting 80 lines by hand is no fun.
    m_copyButton = makeLinkButton(tr("Copier le journal"), 11, this);
    m_copyButton->setObjectName(QStringLiteral("copyLogButton"));
    headerRow->addWidget(m_copyButton);
    static_cast<QBoxLayout*>(layout())->insertLayout(0, headerRow);

    insertInTabOrder(this, {m_header, m_copyButton});

    connect(m_header, &QToolButton::toggled, this, &DetailsPanel::setOpen);
    connect(m_copyButton, &QPushButton::clicked, &m_model, &DownloadModel::copyLog);
}

// Made the first time the panel opens: most downloads never need it, and the window shows
// sooner without it.
void DetailsPanel::createText()
{
    m_text = new LogView(this);
    m_text->setObjectName(QStringLiteral("logText"));
    m_text->setAccessibleName(tr("Journal du téléchargement"));
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setFixedHeight(120);
    m_text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPixelSize(10);
    // Plain monospaced text needs no shaping, the dearest part of laying out long lines.
    mono.setStyleStrategy(QFont::PreferNoShaping);
    m_text->setFont(mono);
    // 12 of inset at the sides: the 1-wide outline that shows the focus, the room the text
    // area leaves for the outline's corners, and the document's margin.
    m_text->document()->setDocumentMargin(12 - LogView::cornerRadius);
    m_text->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid transparent; "
                       "border-radius: %4px; } QPlainTextEdit:focus { border-color: %3; }")
            .arg(Palette::background.name(), Palette::muted.name(), Palette::cyan.name())
            .arg(LogView::cornerRadius));
    layout()->addWidget(m_text);
    // Made after the rest of the window, yet reached by Tab where it stands.
    setTabOrder(m_copyButton, m_text);

    m_text->setLines(m_model.log());
    m_shown = m_model.log();
}

bool DetailsPanel::isOpen() const
{
    return m_header && m_header->isChecked();
}

void DetailsPanel::setOpen(bool open)
{
    createHeader();
    m_header->setChecked(open);
    if (open && !m_text)
        createText();
    else if (open && m_refresh.isActive())
        showLog(); // what waited for the refresh shows as the panel opens
    if (m_text)
        m_text->setVisible(open);
}

// The panel comes and goes at once; its text follows with the next refresh, so that lines
// arriving one by one cost one layout and one repaint per refresh, not one per line.
void DetailsPanel::logChanged()
{
    if (!m_model.log().isEmpty())
        createHeader();
    setVisible(!m_model.log().isEmpty());
    if (m_text && !m_refresh.isActive())
        m_refresh.start();
}

void DetailsPanel::showLog()
{
    const QStringList& log = m_model.log();
    if (!log.isEmpty())
        createHeader();
    setVisible(!log.isEmpty());
    if (!m_text)
        return;
    m_refresh.stop();
    QScrollBar* scroll = m_text->verticalScrollBar();
    const int position = scroll->value();
    // The usual change: the oldest lines dropped, new ones added at the end.
    const qsizetype dropped =
        m_shown.isEmpty() || log.isEmpty() ? -1 : indexOf(m_shown, log.first());
    const qsizetype kept = dropped < 0 ? 0 : m_shown.size() - dropped;
    const bool follows = dropped >= 0 && kept > 0 && kept <= log.size() &&
                         log[kept - 1].isSharedWith(m_shown.last());
    if (follows)
        m_text->follow(dropped, log.mid(kept));
    else
        m_text->setLines(log);
    m_shown = log;
    scroll->setValue(position);
}

QString DetailsPanel::text() const
{
    return m_text ? m_text->lines() : QString();
}

} // namespace orvanto
