#include "window/StatusBlock.h"

#include "DownloadModel.h"
#include "FirstFrame.h"
#include "widgets/ElidedLabel.h"
#include "widgets/Icons.h"
#include "widgets/LinkButton.h"
#include "widgets/LiveLabel.h"
#include "widgets/Palette.h"
#include "widgets/ProgressBar.h"
#include "widgets/SteadyLabel.h"
#include "widgets/TabOrder.h"
#include "widgets/Typography.h"
#include "widgets/WrappedLabel.h"
#include "window/DetailsPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanto {

StatusBlock::StatusBlock(DownloadModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* statusRow = new QHBoxLayout;
    m_statusLabel = new LiveLabel(this);
    m_statusLabel->setFont(typeface(16, QFont::DemiBold));
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    statusRow->addWidget(m_statusLabel, 1);
    m_percentLabel = makeLabel({}, typeface(0), Palette::cyan, this);
    m_percentLabel->setObjectName(QStringLiteral("percentLabel"));
    // Room for the widest value, right-aligned, so the digits never shift the row (the UI
    // fonts in use draw digits at one width; this Qt has no font feature switch for it). A
    // fixed size: a new value repaints the label and lays out nothing.
    m_percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percentLabel->setFixedSize(
        m_percentLabel->fontMetrics().horizontalAdvance(QStringLiteral("100 %")),
        m_percentLabel->fontMetrics().height());
    m_percentLabel->setAutoFillBackground(true);
    statusRow->addWidget(m_percentLabel, 0, Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(statusRow);

    m_titleLabel = new ElidedLabel(Qt::ElideRight, 2, this);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setFont(typeface(12));
    setTextColour(m_titleLabel, Palette::muted);
    column->addWidget(m_titleLabel);

    m_progressBar = new ProgressBar(this);
    m_progressBar->setObjectName(QStringLiteral("progressBar"));
    m_progressBar->setAccessibleName(tr("Progression du téléchargement"));
    m_progressBar->setFixedHeight(6);
    column->addWidget(m_progressBar);

    m_detailLabel = new SteadyLabel(this);
    QLabel* detail = m_detailLabel->label();
    detail->setObjectName(QStringLiteral("detailLabel"));
    detail->setFont(typeface(12));
    setTextColour(detail, Palette::muted);
    // Opaque, like the percentage: a new text repaints the label alone, not the block and the
    // page behind it.
    detail->setAutoFillBackground(true);
    column->addWidget(m_detailLabel);

    m_openFolderButton = makeLinkButton(tr("Ouvrir le dossier"), 12, this);
    m_openFolderButton->setObjectName(QStringLiteral("openFolderButton"));
    m_openFolderButton->setIcon(Icons::symbolIcon(QStringLiteral("folder"), Palette::cyan, 14));
    column->addWidget(m_openFolderButton, 0, Qt::AlignLeft);

    m_detailsPanel = new DetailsPanel(model, this);
    m_detailsPanel->setObjectName(QStringLiteral("detailsPanel"));
    column->addWidget(m_detailsPanel);

    connect(m_openFolderButton, &QPushButton::clicked, &model, &DownloadModel::openFolder);
    connect(&model, &DownloadModel::statusChanged, this, &StatusBlock::showStatus);
    connect(&model, &DownloadModel::hasErrorChanged, this, &StatusBlock::showStatus);
    m_progressRefresh.setSingleShot(true);
    connect(&m_progressRefresh, &QTimer::timeout, this, &StatusBlock::showProgress);
    connect(&model, &DownloadModel::isRunningChanged, this, &StatusBlock::showProgress);
    connect(&model, &DownloadModel::isRunningChanged, this, &StatusBlock::showDetailSelectable);
    connect(&model, &DownloadModel::fractionChanged, this, &StatusBlock::progressChanged);
    connect(&model, &DownloadModel::detailChanged, this, &StatusBlock::progressChanged);
    connect(&model, &DownloadModel::titleChanged, this, &StatusBlock::showTitle);
    connect(&model, &DownloadModel::hintChanged, this, &StatusBlock::showHint);
    showStatus();
    showHint();
    showTitle();
    showProgress();
    // A selectable label lays its text out as a document: not before the first frame.
    afterFirstFrame(*window(), this, [this] { showDetailSelectable(); });
    // Hidden until a download fails: made once the window has shown its first frame.
    afterFirstFrame(*window(), this, [this] { makeHint(); });
}

// Why a download failed and what to do: the hint in white, the advice muted, and the actions
// that Orvanto can take for it. Made after the rest, where it would have stood with it: under
// the detail, before the folder button for Tab and for a screen reader.
void StatusBlock::makeHint()
{
    if (m_hintBox)
        return;
    m_hintBox = new QWidget(this);
    m_hintBox->setObjectName(QStringLiteral("hintBox"));
    auto* column = new QVBoxLayout(m_hintBox);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_hintLabel = makeLabel<WrappedLabel>({}, typeface(12), Qt::white, m_hintBox);
    m_hintLabel->setObjectName(QStringLiteral("hintLabel"));
    column->addWidget(m_hintLabel);
    m_adviceLabel = makeLabel<WrappedLabel>({}, typeface(12), Palette::muted, m_hintBox);
    m_adviceLabel->setObjectName(QStringLiteral("adviceLabel"));
    column->addWidget(m_adviceLabel);
    // Up to two things Orvanto can do about it, side by side.
    auto* actionRow = new QHBoxLayout;
    actionRow->setSpacing(16);
    m_hintAction = makeLinkButton({}, 12, m_hintBox);
    m_hintAction->setObjectName(QStringLiteral("hintAction"));
    actionRow->addWidget(m_hintAction);
    m_hintAlternative = makeLinkButton({}, 12, m_hintBox);
    m_hintAlternative->setObjectName(QStringLiteral("hintAlternative"));
    actionRow->addWidget(m_hintAlternative);
    actionRow->addStretch(1);
    column->addLayout(actionRow);
    connect(m_hintAction, &QPushButton::clicked, this,
            [this] { takeAction(m_model.hint().action); });
    connect(m_hintAlternative, &QPushButton::clicked, this,
            [this] { takeAction(m_model.hint().alternative); });

    // Shown by the hint alone: a layout shows the widgets it takes unless they were hidden.
    m_hintBox->hide();
    auto* rows = static_cast<QBoxLayout*>(layout());
    rows->insertWidget(rows->indexOf(m_detailLabel) + 1, m_hintBox);
    m_hintBox->stackUnder(m_openFolderButton);
    insertInTabOrder(m_openFolderButton, {m_hintAction, m_hintAlternative});
}

void StatusBlock::showHint()
{
    announceStatus();
    const DownloadModel::Hint& hint = m_model.hint();
    if (!hint.isEmpty())
        makeHint();
    if (!m_hintBox)
        return;
    m_hintBox->setVisible(!hint.isEmpty());
    m_hintLabel->setText(hint.text);
    m_adviceLabel->setText(hint.advice);
    m_adviceLabel->setVisible(!hint.advice.isEmpty());
    showAction(m_hintAction, hint.action);
    showAction(m_hintAlternative, hint.alternative);
}

void StatusBlock::showAction(QPushButton* button, FailureAction action)
{
    button->setVisible(action != FailureAction::none);
    switch (action) {
    case FailureAction::updateEngine:
        return button->setText(tr("Mettre à jour le moteur…"));
    case FailureAction::useBrowserSession:
        return button->setText(tr("Utiliser la session du navigateur"));
    case FailureAction::reviewBrowserSession:
        return button->setText(tr("Revoir la session du navigateur…"));
    case FailureAction::chooseFolder:
        return button->setText(tr("Choisir un autre dossier"));
    case FailureAction::resumeDownload:
        return button->setText(tr("Reprendre"));
    case FailureAction::forgetDownload:
        return button->setText(tr("Oublier"));
    case FailureAction::none:
        return;
    }
}

void StatusBlock::takeAction(FailureAction action)
{
    switch (action) {
    case FailureAction::updateEngine:
        return emit updateEngineRequested();
    case FailureAction::useBrowserSession:
    case FailureAction::reviewBrowserSession:
        return emit browserSessionRequested();
    case FailureAction::chooseFolder:
        return m_model.chooseFolder();
    case FailureAction::resumeDownload:
        return m_model.resumeInterrupted();
    case FailureAction::forgetDownload:
        return m_model.forgetInterrupted();
    case FailureAction::none:
        return;
    }
}

void StatusBlock::showStatus()
{
    announceStatus();
    setTextColour(m_statusLabel, m_model.hasError() ? Palette::orange : QColor(Qt::white));
}

// The status with the reason and the advice that go with it, said once: the model has set all
// of them by the time either change is heard.
void StatusBlock::announceStatus()
{
    const DownloadModel::Hint& hint = m_model.hint();
    QStringList more{hint.text, hint.advice};
    more.removeAll(QString());
    m_statusLabel->announce(m_model.status(), more.join(QLatin1Char(' ')));
}

void StatusBlock::showTitle()
{
    m_titleLabel->setText(m_model.title());
    m_titleLabel->setVisible(!m_model.title().isEmpty());
}

// A selectable label lays out a whole text document several times for each new text, and
// during a run the detail changes with each report. What is left at the end (why it failed,
// where it went) is what one selects and copies.
void StatusBlock::showDetailSelectable()
{
    m_detailLabel->label()->setTextInteractionFlags(
        m_model.isRunning() ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
}

// A report shows at once, unless one showed less than a refresh ago: then it shows, with
// those that follow it, at the end of that refresh. An engine may report a hundred times a
// second, and nobody reads a speed that changes that often; reports that come seldom cost
// no wake-up of their own. "At once" is the end of this turn of the event loop, so that the
// share and the detail of one report show together, without a refresh of their own.
void StatusBlock::progressChanged()
{
    if (!m_model.isRunning())
        return showProgress();
    if (m_progressRefresh.isActive())
        return;
    const qint64 since = m_progressShown.isValid() ? m_progressShown.elapsed() : refreshMs;
    m_progressRefresh.start(int(std::max<qint64>(0, refreshMs - since)));
}

void StatusBlock::showProgress()
{
    m_progressRefresh.stop();
    m_progressShown.start();
    m_percentLabel->setVisible(m_model.isRunning());
    m_percentLabel->setText(m_model.progressLabel());
    m_progressBar->setShare(m_model.fraction());
    m_progressBar->setVisible(m_model.fraction() || m_model.isRunning());
    m_detailLabel->setText(m_model.detail());
}

} // namespace orvanto
