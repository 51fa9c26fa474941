// The floor for the window's cost: a minimal Qt Widgets window doing the same job as Orvanto's.
// A title label, a progress bar, a label for the speed and the time left and a read-only log
// with the same line cap; the same launcher command line through QProcess, split into lines,
// progress lines parsed, the widgets updated on each report. Shows itself, downloads LINK into
// FOLDER with the engines of BUNDLE (the launcher and its engines folder), then prints what the
// download cost this process and exits:
//   anchor_window LAUNCHER ENGINES LINK FOLDER
//   -> "cpu S wakeups N wall S engine S" (this process's CPU, voluntary context switches of all
//      its threads, the wall time, the CPU of the launcher and what it ran)

#include "DownloadRequest.h"
#include "EngineEnvironment.h"
#include "EngineEvent.h"
#include "LauncherContract.h"
#include "Url.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;

using namespace orvanto;

namespace {

double seconds(const timeval& time)
{
    return double(time.tv_sec) + double(time.tv_usec) / 1e6;
}

struct Usage
{
    double own = 0;
    double children = 0;
    double wakeups = 0;

    static Usage now()
    {
        rusage self{};
        rusage children{};
        getrusage(RUSAGE_SELF, &self);
        getrusage(RUSAGE_CHILDREN, &children);
        return {seconds(self.ru_utime) + seconds(self.ru_stime),
                seconds(children.ru_utime) + seconds(children.ru_stime), double(self.ru_nvcsw)};
    }
};

std::string path(const QString& text)
{
    return QFile::encodeName(text).toStdString();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: anchor_window LAUNCHER ENGINES LINK FOLDER\n");
        return 2;
    }
    const QString launcher = args[1];
    const QString engines = args[2];
    const auto request = DownloadRequest::create(args[3].toStdString(), Url::fileUrl(path(args[4])),
                                                 DownloadFormat::videoBest, false);
    if (!request)
        return 2;

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* title = new QLabel(&window);
    auto* bar = new QProgressBar(&window);
    bar->setRange(0, 1000);
    auto* rate = new QLabel(&window);
    auto* log = new QPlainTextEdit(&window);
    log->setReadOnly(true);
    log->setMaximumBlockCount(80);
    for (QWidget* widget : {static_cast<QWidget*>(title), static_cast<QWidget*>(bar),
                            static_cast<QWidget*>(rate), static_cast<QWidget*>(log)})
        column->addWidget(widget);
    window.resize(560, 520);
    window.show();

    QProcess engine;
    QStringList arguments{engines + QStringLiteral("/yt-dlp")};
    for (const std::string& argument : request->arguments(Url::fileUrl(path(engines))))
        arguments.append(QString::fromStdString(argument));
    std::vector<std::string> inherited;
    for (char** entry = environ; *entry; ++entry)
        inherited.emplace_back(*entry);
    QProcessEnvironment environment;
    for (const std::string& entry : engineEnvironment(inherited, path(engines))) {
        const auto equals = entry.find('=');
        environment.insert(QString::fromStdString(entry.substr(0, equals)),
                           QString::fromStdString(entry.substr(equals + 1)));
    }
    environment.insert(QString::fromLatin1(launcherParentVariable), QString::number(getpid()));
    engine.setProcessEnvironment(environment);
    engine.setProcessChannelMode(QProcess::MergedChannels);

    QObject::connect(&engine, &QProcess::readyReadStandardOutput, &window, [&] {
        while (engine.canReadLine()) {
            const QByteArray line = engine.readLine().trimmed();
            const EngineEvent event = EngineEvent::parse(std::string_view(line));
            if (const auto* named = std::get_if<EngineEvent::Title>(&event.value)) {
                title->setText(QString::fromStdString(named->text));
            } else if (const auto* progress = std::get_if<EngineEvent::Progress>(&event.value)) {
                bar->setValue(int(progress->fraction.value_or(0) * 1000));
                rate->setText(QStringLiteral("%1 o/s · %2 s")
                                  .arg(qint64(progress->speed.value_or(0)))
                                  .arg(qint64(progress->eta.value_or(0))));
            } else if (!std::holds_alternative<EngineEvent::File>(event.value)) {
                log->appendPlainText(QString::fromUtf8(line));
            }
        }
    });
    Usage before;
    QElapsedTimer clock;
    int status = 1;
    QObject::connect(&engine, &QProcess::finished, &application, [&](int code) {
        const Usage after = Usage::now();
        std::printf("cpu %.4f wakeups %.0f wall %.3f engine %.4f\n", after.own - before.own,
                    after.wakeups - before.wakeups, double(clock.nsecsElapsed()) / 1e9,
                    after.children - before.children);
        std::fflush(stdout);
        status = code;
        application.quit();
    });
    // Painted and settled before the download, as Orvanto's window is.
    QTimer::singleShot(1000, &engine, [&] {
        before = Usage::now();
        clock.start();
        engine.start(launcher, arguments);
    });
    application.exec();
    return status;
}
