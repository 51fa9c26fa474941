/*
 * Shows the dialog's fixed content at once and fills in the engine versions as they arrive. The
 * constructor adds one row per tool through readVersion(), which starts the program in a process
 * of its own and returns without waiting. The row keeps its waiting text until the process ends or
 * fails to start.
 */
#include "dialogs/AboutDialog.h"

#include "EngineBundle.h"
#include "dialogs/DialogForm.h"
#include "dialogs/EngineVersionText.h"
#include "widgets/Icons.h"
#include "widgets/Palette.h"
#include "widgets/Typography.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QProcess>
#include <QVBoxLayout>

namespace orvanto {

AboutDialog::AboutDialog(const EngineBundle& bundle, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("À propos d’Orvanto"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    auto* icon = new QLabel(this);
    icon->setPixmap(Icons::applicationIcon().pixmap(64, 64));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* name = makeLabel(QStringLiteral("Orvanto %1").arg(QCoreApplication::applicationVersion()),
                           typeface(18, QFont::Bold), Qt::white, this);
    column->addWidget(name, 0, Qt::AlignHCenter);
    column->addWidget(makeLabel(tr("par Kestrine"), typeface(0), Palette::muted, this), 0,
                      Qt::AlignHCenter);

    auto* form = makeDialogForm();
    column->addLayout(form);
    readVersion(form, QStringLiteral("yt-dlp"), bundle.ytDlp(), QStringLiteral("--version"));
    // These two take their version option with a single dash, unlike yt-dlp and deno.
    for (const char* tool : {"ffmpeg", "ffprobe"})
        readVersion(form, QLatin1String(tool), bundle.engine(QLatin1String(tool)),
                    QStringLiteral("-version"));
    readVersion(form, QStringLiteral("deno"), bundle.engine(QStringLiteral("deno")),
                QStringLiteral("--version"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so a click on it arrives as rejected.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addWidget(buttons);
}

void AboutDialog::readVersion(QFormLayout* form, const QString& name, const QString& program,
                              const QString& versionOption)
{
    // The tool's name first, so that a screen reader reads it before its version.
    auto* tool = new QLabel(name, this);
    auto* value = makeLabel(tr("recherche…"), typeface(0), Palette::muted, this);
    // Built from the tool's name: "deno" gives "denoVersion".
    value->setObjectName(name + QStringLiteral("Version"));
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tool->setBuddy(value);
    form->addRow(tool, value);
    const QString missing = tr("introuvable");
    // A program that is not there gets its answer at once, without a process.
    if (!QFileInfo(program).isExecutable()) {
        value->setText(missing);
        return;
    }
    // In the background: the window stays responsive while a slow engine starts.
    auto* process = new QProcess(this);
    // A version or a message printed on standard error is then read along with standard output.
    process->setProcessChannelMode(QProcess::MergedChannels);
    // The label is the connection's context: once it is destroyed, the lambda is no longer called
    // and cannot write to it.
    connect(process, &QProcess::finished, value, [process, value, missing](int code) {
        const QString firstLine =
            QString::fromUtf8(process->readAll()).section(QLatin1Char('\n'), 0, 0).trimmed();
        // Only the first line of a longer output is used. An exit code other than 0 or a blank
        // first line counts as not found.
        value->setText(code == 0 && !firstLine.isEmpty() ? engineVersionText(firstLine) : missing);
        process->deleteLater();
    });
    connect(process, &QProcess::errorOccurred, value,
            [value, missing](QProcess::ProcessError error) {
                // A program that fails to start never emits finished, so its text is set here.
                // After a crash finished does follow, and sets the text itself.
                if (error == QProcess::FailedToStart)
                    value->setText(missing);
            });
    process->start(program, {versionOption});
}

} // namespace orvanto
