#pragma once

#include <QObject>
#include <QTimer>

namespace orvanto {

class EngineUpdater;

// With the user's consent only (the weekly setting), checks for a newer engine once a week:
// at launch when a week has passed, and then hourly looks whether one has.
class WeeklyEngineCheck : public QObject
{
    Q_OBJECT

public:
    explicit WeeklyEngineCheck(EngineUpdater& updater, QObject* parent = nullptr);
    void start();

private:
    void checkIfDue();

    EngineUpdater& m_updater;
    QTimer m_timer;
};

} // namespace orvanto
