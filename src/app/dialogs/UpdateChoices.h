#pragma once

class QCheckBox;
class QComboBox;
class QWidget;

namespace orvanto {

// The engine's update channel and the weekly check, as the update dialog and the preferences
// both offer them: each saved as soon as it changes.
namespace UpdateChoices {

QComboBox* makeChannelChoice(QWidget* parent);
QCheckBox* makeWeeklyCheckChoice(QWidget* parent);

} // namespace UpdateChoices

} // namespace orvanto
