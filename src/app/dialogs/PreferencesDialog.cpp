/*
 * Each choice edits one in-memory copy of the preferences, m_preferences, loaded once when the
 * dialog is built. The handlers change a field and call save(), which writes the whole copy and
 * then runs showNotes() to bring the explanatory rows in line. The update channel and weekly check
 * bypass that copy, since UpdateChoices stores them itself. A python3 process started at the end
 * of construction reports missing modules later, and its answer passes through m_missingModules
 * into another showNotes().
 */
#include "dialogs/PreferencesDialog.h"

#include "DownloadModel.h"
#include "InstalledBrowsers.h"
#include "PreferencesStore.h"
#include "dialogs/DialogForm.h"
#include "dialogs/UpdateChoices.h"
#include "widgets/Appearance.h"
#include "widgets/Palette.h"
#include "widgets/Typography.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace orvanto {

namespace {

// The label wraps, so its height depends on its width; that is why showNotes() asks the layout for
// a height at the current width.
QLabel* note(const QString& text, QWidget* parent)
{
    auto* label = makeLabel(text, typeface(12), Palette::muted, parent);
    label->setWordWrap(true);
    return label;
}

// Lists the Python modules among `modules` that the engine's Python cannot import.
constexpr char missingModulesScript[] =
    "import importlib.util, sys\n"
    "print(' '.join(m for m in sys.argv[1:] if importlib.util.find_spec(m) is None))\n";

} // namespace

// The preferences are loaded in the initializer list because the add functions read them to set
// each widget's first state. The order of the add calls is the order of the rows.
PreferencesDialog::PreferencesDialog(DownloadModel& model, QWidget* parent)
    : QDialog(parent), m_model(model), m_preferences(PreferencesStore::load())
{
    setWindowTitle(tr("Préférences"));
    auto* column = new QVBoxLayout(this);
    // One form, so that every choice starts at the same place.
    auto* form = m_form = makeDialogForm();
    column->addLayout(form);
    addSessionChoice(form);
    addTagsChoice(form);
    addSubtitlesChoice(form);
    addAcceleratedChoice(form);
    // These two rows save through UpdateSettings, so they need neither m_preferences nor save().
    form->addRow(tr("Mises à jour du &moteur"), UpdateChoices::makeChannelChoice(this));
    form->addRow(QString(), UpdateChoices::makeWeeklyCheckChoice(this));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A Close button has the reject role, so the box emits rejected. Nothing has to be undone
    // then, as each choice is already stored.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    column->addSpacing(6);
    column->addWidget(buttons);
    // The format decides whether subtitles apply, so a change of format while the dialog is open
    // must refresh the notes.
    connect(&m_model, &DownloadModel::formatChanged, this, &PreferencesDialog::showNotes);
    // Needs the widgets made by the add functions. The module list is still empty here, so both
    // missing-package rows start hidden.
    showNotes();
    findMissingModules();
    setMinimumWidth(560);
}

void PreferencesDialog::addSessionChoice(QFormLayout* form)
{
    m_session = new QComboBox(this);
    m_session->setObjectName(QStringLiteral("browserSession"));
    m_session->addItem(tr("Aucune"), QString());
    const QString home = QDir::homePath();
    for (const Browser& browser :
         installedBrowsers(home, qEnvironmentVariable("XDG_CONFIG_HOME", home + u"/.config")))
        m_session->addItem(QString::fromUtf8(browser.label), QString::fromUtf8(browser.name));
    // A session stored earlier stays offered, even with its browser gone or a profile named.
    const QString stored = QString::fromStdString(m_preferences.browserSession);
    // The data must match in full: with "firefox:work" stored and only "firefox" listed,
    // findData() gives -1 and an entry holding "firefox:work" is added. Without it the box would
    // show no selection, and the user could not return to the profile after trying another entry.
    if (!stored.isEmpty() && m_session->findData(stored) < 0)
        m_session->addItem(QString::fromUtf8(sessionBrowser(m_preferences.browserSession)->label) +
                               (stored.contains(u':') ? tr(" (profil choisi)") : QString()),
                           stored);
    m_session->setCurrentIndex(m_session->findData(stored));
    form->addRow(tr("&Session du navigateur"), m_session);
    const QString risk =
        tr("Pour les sites qui demandent un compte, le moteur lit la session de ce navigateur : "
           "le site voit alors tes téléchargements comme faits par ton compte, et certains sites "
           "restreignent un compte qui télécharge beaucoup. Orvanto ne copie, ne garde ni "
           "n’affiche les cookies.");
    m_session->setAccessibleDescription(risk);
    form->addRow(QString(), note(risk, this));
    // Left empty here: showNotes() writes the text and decides whether the row is visible.
    m_sessionMissing = note({}, this);
    m_sessionMissing->setObjectName(QStringLiteral("sessionMissing"));
    form->addRow(QString(), m_sessionMissing);
    // Connected after the box is filled and its index set, so that building the dialog does not
    // save anything.
    connect(m_session, &QComboBox::currentIndexChanged, this, [this] {
        m_preferences.browserSession = m_session->currentData().toString().toStdString();
        save();
    });
}

void PreferencesDialog::addTagsChoice(QFormLayout* form)
{
    m_tags = addCheckChoice(form, tr("Intégrer &titre, artiste et vignette"),
                            QStringLiteral("embedTags"), m_preferences.embedTags,
                            tr("Le fichier garde le titre, l’artiste et l’image de la page, que "
                               "les lecteurs de musique et de vidéo affichent ; une vidéo garde "
                               "aussi ses chapitres."));
    // Its row shows only while tags are embedded and mutagen is reported missing; see showNotes().
    m_tagsMissing = note({}, this);
    m_tagsMissing->setObjectName(QStringLiteral("tagsMissing"));
    form->addRow(QString(), m_tagsMissing);
}

void PreferencesDialog::addSubtitlesChoice(QFormLayout* form)
{
    m_subtitles = new QComboBox(this);
    m_subtitles->setObjectName(QStringLiteral("subtitles"));
    // The enum value travels as the item's data and is cast back in the handler, so the entries
    // can be reordered without changing what is stored.
    m_subtitles->addItem(tr("Aucun"), int(Subtitles::none));
    m_subtitles->addItem(tr("Français"), int(Subtitles::french));
    m_subtitles->addItem(tr("Toutes les langues"), int(Subtitles::all));
    m_subtitles->setCurrentIndex(m_subtitles->findData(int(m_preferences.subtitles)));
    form->addRow(tr("Sous-t&itres"), m_subtitles);
    m_subtitlesNote = note({}, this);
    m_subtitlesNote->setObjectName(QStringLiteral("subtitlesNote"));
    form->addRow(QString(), m_subtitlesNote);
    connect(m_subtitles, &QComboBox::currentIndexChanged, this, [this] {
        m_preferences.subtitles = Subtitles(m_subtitles->currentData().toInt());
        save();
    });
}

// Offered only where aria2c is installed: without it the engine downloads alone anyway.
void PreferencesDialog::addAcceleratedChoice(QFormLayout* form)
{
    // Only the row is left out. The loaded acceleratedDownload value stays in m_preferences and is
    // written back unchanged when another choice is saved.
    if (PreferencesStore::aria2c().isEmpty())
        return;
    addCheckChoice(form, tr("Télé&chargement accéléré"), QStringLiteral("acceleratedDownload"),
                   m_preferences.acceleratedDownload,
                   tr("Le moteur confie les fichiers d’un seul tenant à aria2c, qui les "
                      "télécharge par plusieurs connexions à la fois : bien plus vite quand le "
                      "site limite chaque connexion. Les vidéos découpées en fragments restent au "
                      "moteur."));
}

// A check box for `value`, saved as it is ticked, and what it does beneath it (also its
// description for a screen reader).
QCheckBox* PreferencesDialog::addCheckChoice(QFormLayout* form, const QString& text,
                                             const QString& name, bool& value, const QString& what)
{
    auto* box = new QCheckBox(text, this);
    box->setObjectName(name);
    // Set before toggled is connected, so showing the stored value does not save it again.
    box->setChecked(value);
    box->setAccessibleDescription(what);
    Appearance::outlineCheckBox(box);
    form->addRow(QString(), box);
    form->addRow(QString(), note(what, this));
    // The handler keeps a reference to the caller's variable, not a copy, so `value` must live as
    // long as the box. The callers pass fields of m_preferences, which belongs to the dialog.
    connect(box, &QCheckBox::toggled, this, [this, &value](bool on) {
        value = on;
        save();
    });
    return box;
}

void PreferencesDialog::focusBrowserSession()
{
    m_session->setFocus(Qt::OtherFocusReason);
}

// Writes all preferences, not just the changed one. The notes are refreshed afterwards because
// they depend on the session and tags choices.
void PreferencesDialog::save()
{
    PreferencesStore::save(m_preferences);
    showNotes();
}

// Works everything out again from the model's format, m_preferences and m_missingModules, so
// callers need not say what changed.
void PreferencesDialog::showNotes()
{
    const bool mp3 = m_model.format() == DownloadFormat::mp3;
    // The box is disabled but its selection is kept, so the earlier subtitles choice is back when
    // the format is no longer MP3.
    m_subtitles->setEnabled(!mp3);
    const QString subtitlesNote =
        mp3 ? tr("Un fichier MP3 ne contient pas de sous-titres : ils viennent avec les formats "
                 "MP4.")
            : tr("Les sous-titres sont intégrés à la vidéo et gardés à côté d’elle.");
    m_subtitlesNote->setText(subtitlesNote);
    m_subtitles->setAccessibleDescription(subtitlesNote);

    // Any stored session that does not begin with "firefox" counts as Chromium family. Testing the
    // prefix also covers a Firefox session with a profile, such as "firefox:work".
    const bool chromiumFamily = !m_preferences.browserSession.empty() &&
                                !m_preferences.browserSession.starts_with("firefox");
    // The list stays empty until Python answers, or if it cannot be started, so no package is
    // called missing without evidence.
    const bool noSecretStorage = m_missingModules.contains(u"secretstorage");
    m_sessionMissing->setText(
        tr("Sous GNOME, lire la session de %1 demande le paquet python3-secretstorage, qui n’est "
           "pas installé.")
            .arg(m_session->currentText()));
    m_form->setRowVisible(m_sessionMissing, chromiumFamily && noSecretStorage);
    m_tagsMissing->setText(tr("Le paquet conseillé python3-mutagen n’est pas installé : la "
                              "vignette passe alors par ffmpeg, qui ne l’intègre pas à tous les "
                              "fichiers."));
    m_form->setRowVisible(m_tagsMissing,
                          m_preferences.embedTags && m_missingModules.contains(u"mutagen"));
    // A note that appears gets room of its own instead of squeezing the others.
    layout()->activate();
    // The window only grows. At 500 pixels high with 540 needed it becomes 540; if a note then
    // disappears and 480 would do, it stays at 540. The layout is activated first so that the
    // height reflects the rows just shown or hidden.
    resize(width(), std::max(height(), layout()->totalHeightForWidth(width())));
}

PreferencesDialog::~PreferencesDialog()
{
    // Members are destroyed in reverse order, so m_missingModules goes before m_python. QProcess's
    // destructor kills a running process and waits for it, which can still emit finished, and the
    // handler would then write to a destroyed list.
    m_python.disconnect(this);
}

// Returns at once; the answer arrives through finished. The handler is connected before the
// process starts so that a quick end is not missed.
void PreferencesDialog::findMissingModules()
{
    connect(&m_python, &QProcess::finished, this, [this](int code) {
        // After a nonzero exit code the output is not read and the list stays as it was.
        if (code == 0)
            m_missingModules =
                QString::fromUtf8(m_python.readAllStandardOutput()).split(u' ', Qt::SkipEmptyParts);
        // print() ends its line with a newline that stays on the last name: "mutagen
        // secretstorage\n" splits into "mutagen" and "secretstorage\n", and contains() would not
        // match the second. When nothing is missing, the lone newline becomes an empty entry that
        // matches neither name.
        for (QString& module : m_missingModules)
            module = module.trimmed();
        showNotes();
    });
    m_python.setStandardErrorFile(QProcess::nullDevice());
    // The Python that runs the engine: the first on the path, as its "#!" line says.
    m_python.start(QStringLiteral("python3"),
                   {QStringLiteral("-c"), QString::fromLatin1(missingModulesScript),
                    QStringLiteral("mutagen"), QStringLiteral("secretstorage")});
}

} // namespace orvanto
