/*
 * Each engine gets one detached thread that reads its output descriptor to the end, cuts the bytes
 * into lines and hands these over one at a time, followed by the exit status. Blocking hand-overs
 * keep that order, and a slow handler holds back the reading.
 */
#include "ReadTask.h"

#include "EngineProcess.h"
#include "LineSplitter.h"

#include <QMetaObject>
#include <QObject>

#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>

namespace orvanto::ReadTask {

namespace {

void handOver(QObject* context, const std::function<void()>& call)
{
    // Blocking also keeps the references captured by `call` valid until it has run. Called from
    // the context's own thread, it would deadlock.
    QMetaObject::invokeMethod(context, call, Qt::BlockingQueuedConnection);
}

void run(const std::shared_ptr<EngineProcess>& process, QObject* context, const LineHandler& onLine,
         const ExitHandler& onExit)
{
    LineSplitter splitter;
    const auto passLine = [&](std::string_view bytes) {
        const QString line = QString::fromUtf8(bytes.data(), qsizetype(bytes.size())).trimmed();
        handOver(context, [&] { onLine(line); });
    };
    std::array<char, 65'536> buffer;
    for (;;) {
        const ssize_t count = read(process->outputFd(), buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR)
            continue;
        // Zero is the end of the output. A read error other than EINTR ends the loop too, so the
        // exit status is still collected and reported.
        if (count <= 0)
            break;
        splitter.feed(std::string_view(buffer.data(), std::size_t(count)), passLine);
    }
    // The last piece has no line feed: it goes as read, untrimmed.
    if (const std::string rest = splitter.takeRest(); !rest.empty()) {
        const QString line = QString::fromUtf8(rest.data(), qsizetype(rest.size()));
        handOver(context, [&] { onLine(line); });
    }
    const int status = process->waitForExit();
    handOver(context, [&] { onExit(status); });
    process->closeOutput();
}

} // namespace

void start(std::shared_ptr<EngineProcess> process, QObject* context, LineHandler onLine,
           ExitHandler onExit)
{
    std::thread([process = std::move(process), context, onLine = std::move(onLine),
                 onExit = std::move(onExit)] {
        run(process, context, onLine, onExit);
    }).detach();
}

} // namespace orvanto::ReadTask
