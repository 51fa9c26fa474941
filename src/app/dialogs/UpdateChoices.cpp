/*
 * Each function builds a control that shows the current value from UpdateSettings and writes
 * changes straight back to it, so callers only have to place it in a layout.
 */
#include "dialogs/UpdateChoices.h"

#include "UpdateSettings.h"
#include "widgets/Appearance.h"

#include <QCheckBox>
#include <QComboBox>

namespace orvanto::UpdateChoices {

QComboBox* makeChannelChoice(QWidget* parent)
{
    auto* channel = new QComboBox(parent);
    channel->setObjectName(QStringLiteral("channel"));
    channel->addItem(QObject::tr("Stable"), int(EngineChannel::stable));
    channel->addItem(QObject::tr("Nightly (chaque jour, conseillée par les auteurs)"),
                     int(EngineChannel::nightly));
    // The index follows the order of insertion above: 0 is Stable, 1 is Nightly. It is set before
    // the connection, so showing the stored channel does not save it.
    channel->setCurrentIndex(UpdateSettings::channel() == EngineChannel::nightly ? 1 : 0);
    QObject::connect(channel, &QComboBox::currentIndexChanged, channel, [channel] {
        UpdateSettings::setChannel(EngineChannel(channel->currentData().toInt()));
    });
    return channel;
}

QCheckBox* makeWeeklyCheckChoice(QWidget* parent)
{
    auto* weekly =
        new QCheckBox(QObject::tr("Vérifier les mises à jour du moteur chaque &semaine"), parent);
    weekly->setObjectName(QStringLiteral("weeklyCheck"));
    Appearance::outlineCheckBox(weekly);
    // Also set before connecting, so that only a later change reaches setWeeklyCheck().
    weekly->setChecked(UpdateSettings::weeklyCheck());
    QObject::connect(weekly, &QCheckBox::toggled, weekly, &UpdateSettings::setWeeklyCheck);
    return weekly;
}

} // namespace orvanto::UpdateChoices
