/*
 * Builds the card's controls and ties them to the shared DownloadModel, which holds the state.
 * What the user does goes to the model through its slots, and the model's change signals write the
 * result back into the widgets, so a change made elsewhere shows here too. The constructor makes
 * the rows first and calls bind() last, since bind() uses the widget pointers that the row
 * builders set. While a download runs, showRunning() locks the inputs and offers the cancel
 * button; when it ends with an error, the focus goes back to the link.
 */
#include "window/StepsCard.h"

#include "DownloadModel.h"
#include "widgets/Appearance.h"
#include "widgets/Badge.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FlatLooks.h"
#include "widgets/FormatMenu.h"
#include "widgets/Icons.h"
#include "widgets/LinkField.h"
#include "widgets/Palette.h"
#include "widgets/StyledButton.h"
#include "widgets/Typography.h"
#include "window/SectionFields.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <limits>

namespace orvanto {

// Creation order matters: Qt's default Tab order follows it, so the steps come first, then the
// playlist box, then the buttons.
StepsCard::StepsCard(DownloadModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(20);

    // Each heading made before its controls, so that a screen reader reads it first.
    const auto step = [&](const QString& number, const QString& title,
                          QLayout* (StepsCard::*content)()) {
        auto* stepColumn = new QVBoxLayout;
        stepColumn->setSpacing(9);
        stepColumn->addWidget(stepHeading(number, title));
        // The row builders return a layout without a parent, which addLayout() adopts. Their
        // widgets already belong to the card.
        stepColumn->addLayout((this->*content)());
        column->addLayout(stepColumn);
    };
    step(QStringLiteral("1"), QStringLiteral("Colle ton lien"), &StepsCard::linkRow);
    step(QStringLiteral("2"), QStringLiteral("Choisis ton format"), &StepsCard::formatRow);
    step(QStringLiteral("3"), QStringLiteral("Enregistre où tu veux"), &StepsCard::folderRow);

    m_playlistBox = new QCheckBox(tr("Télécharger toute la playlist"), this);
    m_playlistBox->setObjectName(QStringLiteral("playlistBox"));
    m_playlistBox->setFont(typeface(12));
    Appearance::outlineCheckBox(m_playlistBox);
    column->addWidget(m_playlistBox);
    column->addLayout(actionRow());
    bind();
}

QLayout* StepsCard::formatRow()
{
    m_formatMenu = new FormatMenu(this);
    m_formatMenu->setObjectName(QStringLiteral("formatMenu"));
    m_formatMenu->setAccessibleName(tr("Format"));
    m_formatMenu->setFont(typeface(13));
    m_formatMenu->setMinimumHeight(34);
    // The items follow allDownloadFormats, so a menu index is also a position in that array.
    // bind() relies on this in both directions: adding, removing or sorting an item here alone
    // would select the wrong format.
    for (const DownloadFormat format : allDownloadFormats)
        m_formatMenu->addItem(QString::fromUtf8(label(format)));
    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    column->addWidget(m_formatMenu);
    m_sectionFields = new SectionFields(m_model, this);
    column->addWidget(m_sectionFields);
    return column;
}

QWidget* StepsCard::stepHeading(const QString& number, const QString& title)
{
    auto* heading = new QWidget(this);
    auto* row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    auto* badge = new Badge(number, 22, badgeColour, heading);
    badge->setFont(typeface(10, QFont::Bold));
    setTextColour(badge, Palette::cyan);
    row->addWidget(badge);
    row->addWidget(makeLabel(title, typeface(13, QFont::DemiBold), Qt::white, heading));
    // The stretch takes the spare width, which keeps the badge and the title together on the left.
    row->addStretch(1);
    return heading;
}

QLayout* StepsCard::linkRow()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    m_linkField = new LinkField(this);
    m_linkField->setObjectName(QStringLiteral("linkField"));
    m_linkField->setAccessibleName(tr("Lien de la vidéo ou de l’audio"));
    m_linkField->setFont(typeface(14));
    // The field never cuts a link: what it shows is what the start checks and the engine get.
    m_linkField->setMaxLength(std::numeric_limits<int>::max());
    // A link dropped on the field replaces its text, as anywhere on the window.
    m_linkField->setAcceptDrops(false);
    FlatLooks::makeTextField(m_linkField, 12);
    row->addWidget(m_linkField, 1);
    m_pasteButton = new StyledButton(StyledButton::Look::quiet, tr("Coller"), this);
    m_pasteButton->setObjectName(QStringLiteral("pasteButton"));
    row->addWidget(m_pasteButton);
    return row;
}

QLayout* StepsCard::folderRow()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(
        Icons::symbol(QStringLiteral("folder"), Palette::cyan, 17, devicePixelRatioF()));
    row->addWidget(symbol);
    m_folderLabel = new ElidedLabel(Qt::ElideMiddle, 1, this);
    m_folderLabel->setObjectName(QStringLiteral("folderLabel"));
    m_folderLabel->setFont(typeface(12));
    setTextColour(m_folderLabel, Palette::muted);
    // The label takes the width that the symbol and the button leave. A path too long for it loses
    // its middle, so its beginning and its last folder stay readable.
    row->addWidget(m_folderLabel, 1, Qt::AlignVCenter);
    m_chooseButton = new StyledButton(StyledButton::Look::quiet, tr("Choisir…"), this);
    m_chooseButton->setObjectName(QStringLiteral("chooseButton"));
    row->addWidget(m_chooseButton);
    return row;
}

QLayout* StepsCard::actionRow()
{
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    m_startButton = new StyledButton(StyledButton::Look::main, tr("Télécharger"), this);
    m_startButton->setObjectName(QStringLiteral("startButton"));
    m_startButton->setSymbol(QStringLiteral("arrow-down-to-line"));
    // The start button takes the width left over. A hidden widget takes no room in a layout, so it
    // fills the row until "Annuler" appears beside it.
    m_startButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(m_startButton, 1);
    m_cancelButton = new StyledButton(StyledButton::Look::quiet, tr("Annuler"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    row->addWidget(m_cancelButton);
    return row;
}

void StepsCard::bind()
{
    DownloadModel* model = &m_model;
    // textEdited comes from the user's edits alone, not from setText(), so text written back from
    // the model isn't sent to it again.
    connect(m_linkField, &QLineEdit::textEdited, model, &DownloadModel::setUrlText);
    // Return can be pressed while the start button is disabled, so canStart() is checked here. The
    // button needs no such check, as a disabled one emits no click.
    const auto startIfReady = [model] {
        if (model->canStart())
            model->start();
    };
    connect(m_linkField, &QLineEdit::returnPressed, model, startIfReady);
    connect(m_sectionFields, &SectionFields::submitted, model, startIfReady);
    connect(model, &DownloadModel::urlTextChanged, this, [this] {
        // setText() moves the cursor to the end, even for the same text. Without this test, an
        // edit in the middle of a link that comes back from the model would throw the cursor out
        // of place.
        if (m_linkField->text() != m_model.urlText())
            m_linkField->setText(m_model.urlText());
    });
    connect(m_pasteButton, &QAbstractButton::clicked, model, &DownloadModel::pasteLink);
    // Anywhere in the window: a text field that has the focus takes its own Ctrl+V first.
    auto* paste = new QShortcut(QKeySequence::Paste, this);
    paste->setContext(Qt::WindowShortcut);
    // Disabling the paste button doesn't disable this shortcut, so a run has to be ruled out here.
    connect(paste, &QShortcut::activated, model, [model] {
        if (!model->isRunning())
            model->pasteLink();
    });

    // activated is emitted for the user's choice alone, so setCurrentIndex() in showFormat doesn't
    // come back as a new choice.
    connect(m_formatMenu, &QComboBox::activated, model,
            [model](int index) { model->setFormat(allDownloadFormats[std::size_t(index)]); });
    const auto showFormat = [this] {
        const auto at = std::ranges::find(allDownloadFormats, m_model.format());
        m_formatMenu->setCurrentIndex(int(at - allDownloadFormats.begin()));
    };
    connect(model, &DownloadModel::formatChanged, this, showFormat);

    connect(model, &DownloadModel::folderChanged, this, &StepsCard::showFolder);
    connect(m_chooseButton, &QAbstractButton::clicked, model, &DownloadModel::chooseFolder);

    // toggled also follows setChecked(), but only when the state really changes. The model's echo
    // of a click therefore finds the box already set and the exchange ends there.
    connect(m_playlistBox, &QCheckBox::toggled, model, &DownloadModel::setPlaylist);
    connect(model, &DownloadModel::playlistChanged, this,
            [this] { m_playlistBox->setChecked(m_model.playlist()); });

    connect(m_startButton, &QAbstractButton::clicked, model, &DownloadModel::start);
    connect(model, &DownloadModel::canStartChanged, this,
            [this] { m_startButton->setEnabled(m_model.canStart()); });
    connect(m_cancelButton, &QAbstractButton::clicked, model, &DownloadModel::cancel);
    // Slots run in the order they were connected: showRunning() must enable the link field again
    // before offerMendingAfterFailure() focuses it, because a disabled widget refuses the focus.
    connect(model, &DownloadModel::isRunningChanged, this, &StepsCard::showRunning);
    connect(model, &DownloadModel::isRunningChanged, this, &StepsCard::offerMendingAfterFailure);
    connect(model, &DownloadModel::isCancellingChanged, this, &StepsCard::showRunning);

    // The signals tell of changes only, so the state the model already has is shown once by hand.
    m_linkField->setText(m_model.urlText());
    showFormat();
    showFolder();
    m_playlistBox->setChecked(m_model.playlist());
    m_startButton->setEnabled(m_model.canStart());
    showRunning();
}

void StepsCard::focusLink()
{
    m_linkField->setFocus();
}

bool StepsCard::event(QEvent* event)
{
    // The model is asked for a clipboard link on activation alone, as the first test stops the
    // other events. The event still goes on to QWidget either way.
    if (event->type() == QEvent::WindowActivate && m_model.offerClipboardLink()) {
        m_linkField->setFocus();
        m_linkField->selectAll();
    }
    return QWidget::event(event);
}

void StepsCard::showRunning()
{
    const bool idle = !m_model.isRunning();
    m_cancelButton->setVisible(!idle);
    // Once a cancel is under way the button stays visible but takes no second click.
    m_cancelButton->setEnabled(!m_model.isCancelling());
    const std::array<QWidget*, 6> inputs{m_linkField,     m_pasteButton,  m_formatMenu,
                                         m_sectionFields, m_chooseButton, m_playlistBox};
    // Straight to "Annuler": a disabled input hands the focus on to the next one, and a run of
    // focus changes through every input floods a screen reader, which then drops what it was
    // about to say.
    const auto focused = [](QWidget* widget) {
        // The start and end fields are children of m_sectionFields, which doesn't have the focus
        // itself when one of them does. With no focus widget at all, isAncestorOf() gets null and
        // returns false.
        return widget->hasFocus() || widget->isAncestorOf(QApplication::focusWidget());
    };
    if (!idle && (m_startButton->hasFocus() || std::ranges::any_of(inputs, focused)))
        m_cancelButton->setFocus();
    for (QWidget* input : inputs)
        input->setEnabled(idle);
}

// After a failure the link is what one mends first: it comes back focused and selected, rather
// than six Shift+Tab away.
void StepsCard::offerMendingAfterFailure()
{
    // This also runs when a download starts, and when one ends without an error: the focus then
    // stays where it is.
    if (m_model.isRunning() || !m_model.hasError())
        return;
    m_linkField->setFocus();
    m_linkField->selectAll();
}

void StepsCard::showFolder()
{
    // toLocalFile() gives an empty string for a URL that isn't a local file, which leaves the
    // label blank. The tooltip holds the whole path, even where the label shortens it.
    const QString path = m_model.folder().toLocalFile();
    m_folderLabel->setText(path);
    m_folderLabel->setToolTip(path);
}

void StepsCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // A one-pixel pen is centred on its path, so the half-pixel inset puts the outline on whole
    // pixels inside the widget: at a width of 400 the path runs from 0.5 to 399.5, and the stroke
    // covers 0 to 1 and 399 to 400. The fill comes first, so that it doesn't cover the inner half
    // of the stroke.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
    painter.fillPath(shape, Palette::card);
    painter.setPen(QPen(Palette::stroke, 1));
    painter.drawPath(shape);
}

} // namespace orvanto
