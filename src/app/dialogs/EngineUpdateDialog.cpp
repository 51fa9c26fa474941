/*
 * Builds the engine update window and keeps its widgets in step with the updater, which does the
 * actual work. A click starts a check on the selected channel; the updater's signals then come
 * back as step texts, byte counts and a final outcome. The dialog keeps no busy flag of its own:
 * showBusy() asks the updater again at every change, so it can be called at any time and in any
 * order. The updater, the model and the engines are held by reference and must outlive the dialog.
 */
#include "dialogs/EngineUpdateDialog.h"

#include "DownloadModel.h"
#include "EngineUpdater.h"
#include "UserEngines.h"
#include "dialogs/DialogForm.h"
#include "dialogs/EngineVersionText.h"
#include "dialogs/UpdateChoices.h"
#include "widgets/LiveLabel.h"
#include "widgets/Palette.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvanto {

namespace {

// Lists the outcomes that are not failures, so an outcome added to the enum later is shown as a
// failure until it is named here.
bool isFailure(EngineUpdater::Outcome outcome)
{
    using enum EngineUpdater::Outcome;
    return outcome != updated && outcome != upToDate && outcome != notNewer && outcome != cancelled;
}

QLabel* valueLabel(QWidget* parent)
{
    auto* label = makeLabel({}, typeface(0), Qt::white, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

EngineUpdateDialog::EngineUpdateDialog(EngineUpdater& updater, DownloadModel& model,
                                       UserEngines& engines, QWidget* parent)
    : QDialog(parent), m_updater(updater), m_model(model), m_engines(engines)
{
    setWindowTitle(tr("Mettre à jour le moteur"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    auto* intro = makeLabel(tr("Les sites changent souvent : un moteur à jour les suit. Chaque "
                               "version est vérifiée avec la signature de ses auteurs avant "
                               "d’être utilisée."),
                            typeface(0), Palette::muted, this);
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* form = makeDialogForm();
    column->addLayout(form);
    m_version = valueLabel(this);
    m_version->setObjectName(QStringLiteral("engineVersion"));
    form->addRow(tr("Moteur en service"), m_version);
    m_origin = valueLabel(this);
    m_origin->setObjectName(QStringLiteral("engineOrigin"));
    form->addRow(tr("Origine"), m_origin);
    m_channel = UpdateChoices::makeChannelChoice(this);
    form->addRow(tr("&Canal"), m_channel);
    column->addWidget(UpdateChoices::makeWeeklyCheckChoice(this));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("updateProgress"));
    m_progress->setAccessibleName(tr("Progression de la mise à jour"));
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(6);
    column->addWidget(m_progress);
    m_outcome = new LiveLabel(this);
    m_outcome->setObjectName(QStringLiteral("updateOutcome"));
    // Room for two lines from the start, so that a message growing from one line to two does not
    // shift the buttons below.
    m_outcome->setMinimumHeight(m_outcome->fontMetrics().lineSpacing() * 2);
    m_outcome->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(m_outcome);

    auto* buttons = new QDialogButtonBox(this);
    m_updateButton =
        buttons->addButton(tr("&Vérifier et mettre à jour"), QDialogButtonBox::AcceptRole);
    m_updateButton->setObjectName(QStringLiteral("updateButton"));
    m_cancelButton =
        buttons->addButton(tr("&Annuler la mise à jour"), QDialogButtonBox::ActionRole);
    m_cancelButton->setObjectName(QStringLiteral("cancelUpdateButton"));
    m_rollBackButton =
        buttons->addButton(tr("&Revenir à la version précédente"), QDialogButtonBox::ResetRole);
    m_rollBackButton->setObjectName(QStringLiteral("rollBackButton"));
    buttons->addButton(QDialogButtonBox::Close);
    column->addWidget(buttons);

    // The buttons act here; none of them closes the dialog but "Fermer".
    disconnect(buttons, nullptr, this, nullptr);
    // Has to come after the disconnect above, which would drop this connection too. The Close
    // button has the reject role, so it arrives here.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_updateButton, &QPushButton::clicked, this, &EngineUpdateDialog::startUpdate);
    connect(m_cancelButton, &QPushButton::clicked, &m_updater, &EngineUpdater::cancel);
    // rollBack() returns the text to show, which appears in white whatever it says. The engine in
    // use and the buttons are then read again, since both may have changed.
    connect(m_rollBackButton, &QPushButton::clicked, this, [this] {
        showOutcome(m_updater.rollBack(), false);
        showEngineInUse();
        showBusy();
    });
    connect(&m_updater, &EngineUpdater::busyChanged, this, &EngineUpdateDialog::showBusy);
    connect(&m_updater, &EngineUpdater::stepChanged, this, &EngineUpdateDialog::showStep);
    connect(&m_updater, &EngineUpdater::progress, this, &EngineUpdateDialog::showProgress);
    connect(&m_updater, &EngineUpdater::finished, this,
            [this](EngineUpdater::Outcome outcome, const QString& message) {
                showOutcome(message, isFailure(outcome));
                showEngineInUse();
            });
    connect(&m_model, &DownloadModel::isRunningChanged, this, &EngineUpdateDialog::showBusy);
    showEngineInUse();
    showBusy();
    setMinimumWidth(520);
}

void EngineUpdateDialog::startUpdate()
{
    // The item's data is the channel's integer value; an item without data would convert to 0.
    m_updater.check(EngineChannel(m_channel->currentData().toInt()));
}

// The version comes through a callback, so a placeholder stands in until it is called. An empty
// version means that none could be read.
void EngineUpdateDialog::showEngineInUse()
{
    const bool updated = m_engines.isChosen(m_model.engineBundle());
    m_origin->setText(updated ? tr("mis à jour par Orvanto, signature vérifiée")
                              : tr("fourni avec Orvanto"));
    m_version->setText(tr("recherche…"));
    m_updater.readVersionInUse(this, [this](const QString& version) {
        m_version->setText(version.isEmpty()
                               ? tr("introuvable")
                               : QStringLiteral("yt-dlp ") + engineVersionText(version));
    });
}

void EngineUpdateDialog::showBusy()
{
    const bool busy = m_updater.isBusy();
    m_updateButton->setEnabled(!busy);
    m_cancelButton->setVisible(busy);
    m_channel->setEnabled(!busy);
    m_progress->setVisible(busy);
    // Shown as soon as there is a current user engine, but enabled only while the updater accepts
    // a step back.
    m_rollBackButton->setVisible(m_engines.current().has_value());
    m_rollBackButton->setEnabled(m_updater.canRollBack());
    if (busy) {
        // An empty range makes the bar a moving busy indicator until showProgress() learns a
        // total.
        m_progress->setRange(0, 0);
        // The update button has just been disabled and cannot keep the keyboard, so the focus goes
        // to the cancel button, made visible above.
        m_cancelButton->setFocus();
    } else if (!m_updateButton->hasFocus()) {
        m_updateButton->setFocus();
    }
}

void EngineUpdateDialog::showStep(const QString& step)
{
    showOutcome(step, false);
}

// A failure in the window's orange, as the main window shows one; anything else in white.
void EngineUpdateDialog::showOutcome(const QString& text, bool failed)
{
    setTextColour(m_outcome, failed ? Palette::orange : QColor(Qt::white));
    m_outcome->announce(text);
}

void EngineUpdateDialog::showProgress(qint64 received, qint64 total)
{
    // Without a known total there is no fraction to show, and the division below would fail on
    // zero.
    if (total <= 0)
        return m_progress->setRange(0, 0);
    m_progress->setRange(0, 1000);
    // Scaled to thousandths because the bar counts in int, which large byte counts would overflow.
    // Multiplying first keeps the fraction: 5,000,000 of 20,000,000 bytes gives 250, where
    // dividing first would give 0 until the end.
    m_progress->setValue(int(received * 1000 / total));
}

} // namespace orvanto
