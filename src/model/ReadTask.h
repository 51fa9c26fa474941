#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace orvanto {

class EngineProcess;

// Reads the engine's output on a thread of its own and hands each line, then the exit
// status, to `context`'s thread, waiting until each call has returned. The callbacks run on
// that thread; the reading thread is never joined.
namespace ReadTask {

using LineHandler = std::function<void(const QString& line)>;
using ExitHandler = std::function<void(int status)>;

void start(std::shared_ptr<EngineProcess> process, QObject* context, LineHandler onLine,
           ExitHandler onExit);

} // namespace ReadTask

} // namespace orvanto
