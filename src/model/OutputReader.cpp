#include "OutputReader.h"

#include "EngineProcess.h"
#include "Trim.h"
#include "Utf8.h"

#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace orvanto {

OutputReader::OutputReader(std::shared_ptr<EngineProcess> process, QObject* parent)
    : QObject(parent), m_process(std::move(process)),
      m_output(m_process->outputFd(), QSocketNotifier::Read)
{
    const int fd = m_process->outputFd();
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    connect(&m_output, &QSocketNotifier::activated, this, &OutputReader::readSome);
    if (m_process->exitFd() < 0)
        return;
    m_exit = std::make_unique<QSocketNotifier>(m_process->exitFd(), QSocketNotifier::Read);
    connect(m_exit.get(), &QSocketNotifier::activated, this, [this] {
        // A pidfd stays readable: one wake-up is all it has to say.
        m_exit->setEnabled(false);
        endIfDone();
    });
}

OutputReader::~OutputReader() = default;

std::string OutputReader::repairedLine(std::string_view bytes, bool trim)
{
    // The byte-order mark is part of the line's text: a marked line behind one is no event.
    std::string line = repairedUtf8(bytes);
    return trim ? std::string(trimmed(line)) : line;
}

void OutputReader::readSome()
{
    std::array<char, 65'536> buffer;
    const ssize_t count = read(m_process->outputFd(), buffer.data(), buffer.size());
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    m_output.setEnabled(false);
    if (count > 0) {
        m_splitter.feed(
            std::string_view(buffer.data(), std::size_t(count)),
            [this](std::string_view line) { m_lines.push_back(repairedLine(line, true)); });
    } else {
        m_endOfOutput = true;
        if (const std::string rest = m_splitter.takeRest(); !rest.empty())
            m_lines.push_back(repairedLine(rest, false));
    }
    handOver();
}

void OutputReader::handOver()
{
    for (int count = 0; count < linesPerTurn && !m_lines.empty(); ++count) {
        const std::string line = std::move(m_lines.front());
        m_lines.pop_front();
        emit lineRead(line);
    }
    if (!m_lines.empty())
        QTimer::singleShot(0, this, &OutputReader::handOver);
    else if (!m_endOfOutput)
        m_output.setEnabled(true);
    else
        endIfDone();
}

void OutputReader::endIfDone()
{
    if (m_ended || !m_endOfOutput || !m_lines.empty())
        return;
    const auto status = m_process->exitStatus();
    if (!status) {
        // The launcher holds the output to its exit, so without an exit descriptor its end
        // comes moments after the end of file.
        if (!m_exit)
            QTimer::singleShot(reapRetryMs, this, &OutputReader::endIfDone);
        return;
    }
    m_ended = true;
    if (m_exit)
        m_exit->setEnabled(false);
    m_process->closeOutput();
    emit ended(*status);
    deleteLater();
}

} // namespace orvanto
