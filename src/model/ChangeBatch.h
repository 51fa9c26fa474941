#pragma once

#include "DownloadModel.h"

#include <QVarLengthArray>

namespace orvanto {

// One operation's changes to the model: fields are written at once, their change signals go
// out together when the batch ends, so an observer of any signal sees the whole result (Qt
// runs slots at once, in the middle of the operation otherwise).
class ChangeBatch
{
public:
    using Signal = void (DownloadModel::*)();

    explicit ChangeBatch(DownloadModel& model) : m_model(model), m_couldStart(model.canStart()) {}
    ~ChangeBatch()
    {
        const bool canStartChanged = m_model.canStart() != m_couldStart;
        for (const Signal signal : m_signals)
            emit(m_model.*signal)();
        if (canStartChanged)
            emit m_model.canStartChanged();
    }
    ChangeBatch(const ChangeBatch&) = delete;
    ChangeBatch& operator=(const ChangeBatch&) = delete;

    template <typename T, typename V> void set(T& field, V&& value, Signal changed)
    {
        if (field == value)
            return;
        field = std::forward<V>(value);
        touched(changed);
    }
    // For a field changed in place.
    void touched(Signal changed)
    {
        if (!m_signals.contains(changed))
            m_signals.append(changed);
    }

private:
    DownloadModel& m_model;
    const bool m_couldStart;
    QVarLengthArray<Signal, 16> m_signals;
};

} // namespace orvanto
