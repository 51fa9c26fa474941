#pragma once

#include "LineSplitter.h"

#include <QObject>
#include <QSocketNotifier>

#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace orvanto {

class EngineProcess;

// Reads the engine's output on the main thread, without a thread of its own: a non-blocking
// read when the pipe is readable, then at most a few dozen lines handed over per turn of the
// event loop, and no further read until they are handled (the engine waits on a full pipe).
// After the last line it reports the launcher's exit, taken from its exit descriptor or, where
// there is none, from a reap, and deletes itself.
// Nothing can call into an owner that is gone: its connections die with it, and a reader that
// outlives its owner drops the rest of the output.
class OutputReader : public QObject
{
    Q_OBJECT

public:
    OutputReader(std::shared_ptr<EngineProcess> process, QObject* parent);
    ~OutputReader() override;

    // One line as valid UTF-8 (broken sequences replaced), trimmed; the unterminated tail at
    // end of output untrimmed. A byte-order mark stays part of the line.
    static std::string repairedLine(std::string_view bytes, bool trim);

    static constexpr int linesPerTurn = 64;
    static constexpr int reapRetryMs = 10;

signals:
    void lineRead(std::string_view line);
    void ended(int status);

private:
    void readSome();
    void handOver();
    void endIfDone();

    std::shared_ptr<EngineProcess> m_process;
    QSocketNotifier m_output;
    std::unique_ptr<QSocketNotifier> m_exit; // none where the process has no exit descriptor
    LineSplitter m_splitter;
    std::deque<std::string> m_lines;
    bool m_endOfOutput = false;
    bool m_ended = false;
};

} // namespace orvanto
