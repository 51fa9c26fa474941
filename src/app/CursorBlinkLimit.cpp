/*
 * Restarts a single-shot timer at each key, click or text input, and sets the application-wide
 * cursor flash time to 0 when it runs out. The next such input, or the destructor, puts back the
 * flash time read at construction.
 */
#include "CursorBlinkLimit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QStyleHints>

namespace orvanto {

CursorBlinkLimit::CursorBlinkLimit(std::chrono::milliseconds idle, QObject* parent)
    : QObject(parent), m_flashTime(QGuiApplication::styleHints()->cursorFlashTime())
{
    m_idle.setSingleShot(true);
    m_idle.setInterval(idle);
    // A flash time of 0 keeps the cursor shown, without a timer.
    connect(&m_idle, &QTimer::timeout, this,
            [] { QGuiApplication::styleHints()->setCursorFlashTime(0); });
    // Filtering on the application object sees the events of every window, so the application must
    // exist first.
    QCoreApplication::instance()->installEventFilter(this);
    m_idle.start();
}

CursorBlinkLimit::~CursorBlinkLimit()
{
    QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
}

bool CursorBlinkLimit::eventFilter(QObject*, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::InputMethod:
        if (QGuiApplication::styleHints()->cursorFlashTime() != m_flashTime)
            QGuiApplication::styleHints()->setCursorFlashTime(m_flashTime);
        m_idle.start();
        break;
    default:
        break;
    }
    // Only watches: the event goes on to its receiver.
    return false;
}

} // namespace orvanto
