/*
 * Lets the user limit a download to an extract, with a toggle that folds out a start and an end
 * field. Typing goes straight to the model, and the model's signals bring its values back into the
 * fields. The row of fields is built late, by the first frame's callback or by the first
 * unfolding, so handlers that can run earlier check m_bounds. While the model's playlist flag is
 * set, the toggle and fields are disabled and a reason is shown.
 */
#include "window/SectionFields.h"

#include "DownloadModel.h"
#include "FirstFrame.h"
#include "widgets/DisclosureButton.h"
#include "widgets/FlatLooks.h"
#include "widgets/Palette.h"
#include "widgets/Typography.h"
#include "widgets/WrappedLabel.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace orvanto {

SectionFields::SectionFields(DownloadModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto* toggleRow = new QHBoxLayout;
    toggleRow->setSpacing(12);
    // A disclosure in the link's colours: a screen reader hears whether the bounds are out.
    m_toggle = new DisclosureButton(tr("Seulement un extrait…"), 12, Palette::cyan, this);
    m_toggle->setObjectName(QStringLiteral("sectionToggle"));
    toggleRow->addWidget(m_toggle, 0, Qt::AlignLeft);
    m_reason = makeLabel<WrappedLabel>(tr("Pas d’extrait quand toute la playlist est téléchargée."),
                                       typeface(11), Palette::muted, this);
    m_reason->setObjectName(QStringLiteral("sectionReason"));
    toggleRow->addWidget(m_reason, 1);
    toggleRow->addStretch(0);
    column->addLayout(toggleRow);
    // Runs before the row exists. If the model already holds a bound, the toggle gets checked here
    // and the row is made at once, ahead of the first frame.
    bind();
    // The bounds wait for the window's first frame, hidden: most downloads take the whole
    // media, and whoever folds them out finds them made, screen reader and all.
    afterFirstFrame(*window(), this, [this] { makeBounds(); });
}

// Tab reaches the bounds right after the toggle, as anything made with it would.
void SectionFields::makeBounds()
{
    // Both the first-frame callback and fold come here; whichever is second finds the row made.
    if (m_bounds)
        return;
    m_bounds = new QWidget(this);
    auto* boundsRow = new QHBoxLayout(m_bounds);
    boundsRow->setContentsMargins(0, 0, 0, 0);
    boundsRow->setSpacing(8);
    const auto addField = [&](const QString& label, QLineEdit* field) {
        auto* caption = makeLabel(label, typeface(12), Palette::muted, m_bounds);
        caption->setBuddy(field);
        boundsRow->addWidget(caption);
        boundsRow->addWidget(field);
    };
    m_start = makeField(tr("Début de l’extrait"), QStringLiteral("1:00"),
                        tr("Vide : depuis le début. Sous la forme h:mm:ss, m:ss ou en secondes."));
    m_start->setObjectName(QStringLiteral("sectionStart"));
    addField(tr("Début"), m_start);
    boundsRow->addSpacing(8);
    m_end = makeField(tr("Fin de l’extrait"), QStringLiteral("2:30"),
                      tr("Vide : jusqu’à la fin. Sous la forme h:mm:ss, m:ss ou en secondes."));
    m_end->setObjectName(QStringLiteral("sectionEnd"));
    addField(tr("Fin"), m_end);
    boundsRow->addStretch(1);
    // Shown by the toggle alone: a layout shows the widgets it takes unless they were hidden.
    m_bounds->hide();
    layout()->addWidget(m_bounds);
    setTabOrder(m_toggle, m_start);
    setTabOrder(m_start, m_end);

    DownloadModel* model = &m_model;
    // textEdited is emitted for the user's typing but not for setText, so filling a field from the
    // model does not write back to it.
    connect(m_start, &QLineEdit::textEdited, model, &DownloadModel::setSectionStart);
    connect(m_end, &QLineEdit::textEdited, model, &DownloadModel::setSectionEnd);
    for (QLineEdit* field : {m_start, m_end})
        connect(field, &QLineEdit::returnPressed, this, &SectionFields::submitted);
    // Model changes that came before the row existed left it untouched, so it catches up on the
    // current state here.
    m_bounds->setEnabled(!m_model.playlist());
    m_start->setText(m_model.sectionStart());
    m_end->setText(m_model.sectionEnd());
}

QLineEdit* SectionFields::makeField(const QString& name, const QString& example,
                                    const QString& meaning)
{
    auto* field = new QLineEdit(m_bounds);
    field->setAccessibleName(name);
    field->setAccessibleDescription(meaning);
    field->setToolTip(meaning);
    field->setPlaceholderText(example);
    field->setFont(typeface(13));
    // Measured after the font is set: the width of eight characters in that font, plus 24 pixels.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 24);
    FlatLooks::makeTextField(field, 6);
    return field;
}

void SectionFields::bind()
{
    DownloadModel* model = &m_model;
    // Connected before showSection is called below, which relies on checking the toggle to build
    // the row through fold.
    connect(m_toggle, &QToolButton::toggled, this, &SectionFields::fold);
    // Only the user's own press moves the focus or clears the bounds.
    connect(m_toggle, &QToolButton::clicked, this, &SectionFields::pressed);
    connect(model, &DownloadModel::sectionStartChanged, this, &SectionFields::showSection);
    connect(model, &DownloadModel::sectionEndChanged, this, &SectionFields::showSection);
    connect(model, &DownloadModel::playlistChanged, this, &SectionFields::showPlaylist);
    showSection();
    showPlaylist();
}

void SectionFields::fold(bool out)
{
    if (out)
        makeBounds();
    if (m_bounds)
        m_bounds->setVisible(out);
}

// The button emits toggled before clicked, so fold has already made and shown m_start when it
// takes the focus here. Folding in by hand drops both bounds, so no hidden extract stays in force.
void SectionFields::pressed(bool out)
{
    if (out)
        m_start->setFocus();
    else
        m_model.setSection(QString(), QString());
}

// Bounds set elsewhere (a resumed download) unfold the fields: nothing applies unseen.
void SectionFields::showSection()
{
    // One bound is enough: a start of 1:00 with an empty end still unfolds the row.
    const bool bounded = !m_model.sectionStart().isEmpty() || !m_model.sectionEnd().isEmpty();
    if (!m_bounds && !bounded)
        return;
    // Checking an unchecked toggle runs fold at once, so the fields exist below. Nothing here
    // unchecks it: a user who erases both bounds keeps the fields in view.
    if (bounded)
        m_toggle->setChecked(true);
    // setText moves the cursor to the end, so equal text is left alone; otherwise an edit in the
    // middle would lose its place when the model reports it.
    if (m_start->text() != m_model.sectionStart())
        m_start->setText(m_model.sectionStart());
    if (m_end->text() != m_model.sectionEnd())
        m_end->setText(m_model.sectionEnd());
}

void SectionFields::showPlaylist()
{
    // Only availability changes: the bounds keep their text, and the row stays folded out if it
    // was.
    const bool whole = m_model.playlist();
    m_toggle->setEnabled(!whole);
    if (m_bounds)
        m_bounds->setEnabled(!whole);
    m_reason->setVisible(whole);
    // The toggle carries the visible reason as its description while disabled, and an empty one
    // otherwise.
    m_toggle->setAccessibleDescription(whole ? m_reason->text() : QString());
}

} // namespace orvanto
