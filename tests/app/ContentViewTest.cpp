// The real window against a real model and the fake engine.

#include "window/ContentView.h"

#include "AppTestSupport.h"
#include "CursorBlinkLimit.h"
#include "QuitController.h"
#include "platform/QtDesktopServices.h"
#include "widgets/Appearance.h"
#include "widgets/Badge.h"
#include "widgets/DisclosureButton.h"
#include "widgets/ElidedLabel.h"
#include "widgets/FlatLooks.h"
#include "widgets/Icons.h"
#include "widgets/LinkButton.h"
#include "widgets/Palette.h"
#include "widgets/ProgressBar.h"
#include "widgets/StyledButton.h"
#include "widgets/Typography.h"
#include "widgets/WrappedLabel.h"
#include "window/DetailsPanel.h"
#include "window/MainWindow.h"
#include "window/StatusBlock.h"
#include "window/StepsCard.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QStyleFactory>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QWheelEvent>

#include <signal.h>
#include <sys/wait.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace orvanto;
using namespace orvanto::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The points of a run's life that reach() can bring a fresh Window to. The rows of
// enablingAndPresenceFollowTheModel use the same values, so a new state needs both a case in
// reach() and a row with its expected controls.
enum class State
{
    idleEmpty,
    idleWithLink,
    running,
    cancelling,
    failed
};

// The window and its model, with the controls a user touches.
struct Window
{
    // The order of these members matters: each later one takes references to earlier ones, and
    // they go in reverse order, so the window is destroyed first and the run with its model last.
    EngineRun run;
    // The first callback answers keepDownloading without asking anybody, so a test cannot hang on
    // a question about quitting; the second does nothing.
    QuitController quit{[] { return QuitController::Answer::keepDownloading; }, [] {}};
    // Building this also hands the model the engines folder inside it, a temporary one of the
    // test's own.
    TestUpdater updates{*run.model};
    MainWindow window{*run.model, run.services, updates.updater, quit};

    // Ready for use once it returns: the model is known to the quit controller and the window is
    // on screen. A QVERIFY here only returns from the constructor; the failure is recorded, but
    // the test function that made the Window still runs on.
    Window()
    {
        quit.setModel(run.model.get());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // The desktop's real clipboard, as the application reads it.
    void useRealClipboard()
    {
        // Until this is called, pasting reads the plain string run.services.clipboard, which a
        // test can set without touching the desktop. Tests about the window noticing the
        // clipboard, or about a text field's own Ctrl+V, need the real one, so that both ways of
        // pasting see the same content.
        run.services.readClipboard = [] { return QtDesktopServices().clipboardText(); };
    }
    // Looks the control up by both type and object name, anew at each call. A missing name or a
    // wrong T ends the whole test program through qFatal, so the result is never null; a control
    // that may not exist yet has to be looked for with findChild instead.
    template <typename T> T* get(const char* name) { return child<T>(window, name); }
    QLineEdit* linkField() { return get<QLineEdit>("linkField"); }
    StyledButton* startButton() { return get<StyledButton>("startButton"); }
    StyledButton* cancelButton() { return get<StyledButton>("cancelButton"); }
    // True only when the control and the parents around it are visible. The control must exist: a
    // name that is not there ends the program rather than giving false.
    bool shown(const char* name) { return get<QWidget>(name)->isVisible(); }
    // Drives a new, idle Window to the given state through the field and button a user has, or
    // through the run's helpers. The running and cancelling states leave a live engine behind, so
    // the test must call finish() afterwards. A QVERIFY that fails here leaves only this function,
    // not the test.
    void reach(State state)
    {
        switch (state) {
        case State::idleEmpty:
            break;
        case State::idleWithLink:
            QTest::keyClicks(linkField(), u"https://fake.test/success"_s);
            break;
        case State::running:
            QVERIFY(run.startWaiting(u"/wait"_s) > 0);
            break;
        case State::cancelling:
            // This link's engine keeps running after the click, so the window can be looked at
            // while the cancel is still pending; nothing here waits for the engine to end.
            QVERIFY(run.startWaiting(u"/ignore-all"_s) > 0);
            QTest::mouseClick(cancelButton(), Qt::LeftButton);
            break;
        case State::failed:
            run.startLink(u"/fail"_s);
            QVERIFY(run.waitUntilIdle());
            break;
        }
    }
    // A run that waits, its log open.
    void openLog()
    {
        // Each check here returns only from this helper when it fails, which is why the tests that
        // call it look at QTest::currentTestFailed() next and stop there, instead of measuring a
        // log that never opened.
        QVERIFY(run.startWaiting(u"/wait"_s) > 0);
        get<DetailsPanel>("detailsPanel")->setOpen(true);
        QTRY_VERIFY(get<QWidget>("logText")->isVisible());
    }
    void finish()
    {
        // Nothing to do when no run is on, so a test may call this whatever state it ended in.
        // Otherwise the run is stopped as a quit would stop it, with up to 10 s for the model's
        // answer, and then the model has to become idle as well.
        if (run.model->isRunning()) {
            bool stopped = false;
            run.model->cancelForQuit([&](bool answer) { stopped = answer; });
            QVERIFY(waitUntil([&] { return stopped; }, 10'000));
            // The engine has stopped; its last output and exit may still be on their way.
            QVERIFY(run.waitUntilIdle());
        }
    }
};

// The steps card's ground, for controls compared on it.
void groundAsTheCard(QWidget& card)
{
    // A plain widget does not fill its own ground unless told to. The compared controls have
    // transparent or translucent parts, so what lies under them shows in the pictures and has to
    // be the card's colour for both versions of a control.
    card.setAutoFillBackground(true);
    QPalette ground = card.palette();
    ground.setColor(QPalette::Window, Palette::card);
    card.setPalette(ground);
}

// A colour in a style sheet's words, its alpha kept: the sheets the window's looks replaced.
QString rgba(const QColor& colour)
{
    // QColor::name() would give #rrggbb and drop the alpha, which makes a translucent stroke or
    // badge opaque; the rgba() form carries it as a fraction from 0 to 1.
    return u"rgba(%1, %2, %3, %4)"_s.arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(colour.alphaF());
}

QString progress(double done)
{
    return u"QX_PROGRESS:{\"downloaded_bytes\": %1, \"total_bytes\": 100, \"speed\": 2500000, "
           u"\"eta\": 42}"_s.arg(done * 100);
}

} // namespace

// Qt Test runs each private slot as a test, and calls the slot of the same name ending in _data
// first to fill its rows. The tests build windows of their own, but the settings folder and the
// application's clipboard are shared by the whole run, so a test that depends on either sets it up
// itself.
class ContentViewTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private slots:
    // Runs once, before the first test. The settings must point at the temporary folder before a
    // window is built, or the tests would read and write the user's own.
    void initTestCase()
    {
        useTemporarySettings(m_settingsDir.path());
        // Applied to the application, so that widgets made without a style of their own get the
        // window's look. The comparisons further down rely on it: scroll bars painted with the
        // application's style are held against plain Fusion.
        Appearance::apply(*qApp);
    }

    // One row per state, with what the window must show in it. The "cancelable" column counts only
    // where "cancel" is true, since the button's enabling is not looked at while it is hidden; its
    // false in the idle and failed rows says nothing.
    void enablingAndPresenceFollowTheModel_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("inputs");     // link field, Coller, format, Choisir…, playlist
        QTest::addColumn<bool>("start");      // enabled
        QTest::addColumn<bool>("cancel");     // present
        QTest::addColumn<bool>("cancelable"); // enabled
        QTest::addColumn<bool>("percent");    // present
        QTest::addColumn<bool>("bar");        // present
        QTest::addColumn<bool>("details");    // present
        QTest::newRow("idle, no link")
            << State::idleEmpty << true << false << false << false << false << false << false;
        QTest::newRow("idle, a link")
            << State::idleWithLink << true << true << false << false << false << false << false;
        QTest::newRow("running") << State::running << false << false << true << true << true << true
                                 << true;
        // While the engine is being stopped the button stays in view but is disabled, so it takes
        // no second press, and the inputs stay locked until the run is over.
        QTest::newRow("cancelling")
            << State::cancelling << false << false << true << false << true << true << true;
        // After a failure the link is still in the field, so the start button is enabled at once
        // for another try. The details panel stays, as it holds the log that tells what went
        // wrong.
        QTest::newRow("failed") << State::failed << true << true << false << false << false << false
                                << true;
    }
    void enablingAndPresenceFollowTheModel()
    {
        QFETCH(State, state);
        QFETCH(bool, inputs);
        QFETCH(bool, start);
        QFETCH(bool, cancel);
        QFETCH(bool, cancelable);
        QFETCH(bool, percent);
        QFETCH(bool, bar);
        QFETCH(bool, details);
        // A new window for each row, so no row starts from what the one before left behind.
        Window w;
        w.reach(state);
        // The five inputs are locked and freed together. The control's name is the failure
        // message, as the line number alone would not tell which of the five was wrong.
        for (const char* input :
             {"linkField", "pasteButton", "formatMenu", "chooseButton", "playlistBox"})
            QVERIFY2(w.get<QWidget>(input)->isEnabled() == inputs, input);
        QCOMPARE(w.startButton()->isEnabled(), start);
        QCOMPARE(w.cancelButton()->isVisible(), cancel);
        if (cancel)
            QCOMPARE(w.cancelButton()->isEnabled(), cancelable);
        QCOMPARE(w.shown("percentLabel"), percent);
        QCOMPARE(w.shown("progressBar"), bar);
        QCOMPARE(w.get<DetailsPanel>("detailsPanel")->isVisible(), details);
        // Opening the folder needs no link and disturbs no run, so the button is enabled in each
        // of the states, outside the "inputs" column.
        QVERIFY(w.get<QPushButton>("openFolderButton")->isEnabled());
        const QColor statusColour =
            w.get<QLabel>("statusLabel")->palette().color(QPalette::WindowText);
        // Orange is kept for failures: the text stays white while a run goes on and also while it
        // is being cancelled, which is not an error.
        QCOMPARE(statusColour,
                 state == State::failed ? QColor(0xFF, 0x9F, 0x0A) : QColor(Qt::white));
        // This engine has reported no share yet, so the bar has nothing to measure and must show
        // itself busy instead of standing at zero.
        if (state == State::running)
            QVERIFY(w.get<ProgressBar>("progressBar")->isBusy());
        if (state == State::idleEmpty) {
            // What a new user sees first, saved for a person to look at: the whole window, on
            // the page's own background down to its corner.
            const QImage idle(saveSnapshot(w.window, u"idle"_s));
            // The picture is in device pixels and the window's size in logical ones: at a ratio of
            // 2, a window 780 wide must give a picture 1560 wide.
            QCOMPARE(idle.size(), w.window.size() * w.window.devicePixelRatio());
            // Two pixels in from the left and in the third row from the bottom, clear of the
            // controls. rgb() has full alpha, so a transparent corner fails as surely as one of
            // another colour.
            QCOMPARE(idle.pixel(2, idle.height() - 3), Palette::background.rgb());
        }
        // Harmless for the idle rows; the running and cancelling ones would otherwise destroy the
        // window with an engine still at work.
        w.finish();
    }

    // Return in the link field obeys the same condition as the start button. Blanks alone are no
    // link: the model must not run, and the status must still be the greeting, which shows that
    // Return did not try and fail either.
    void returnStartsOnlyWhenItCan()
    {
        Window w;
        QTest::keyClicks(w.linkField(), u"   "_s);
        QTest::keyClick(w.linkField(), Qt::Key_Return);
        QVERIFY(!w.run.model->isRunning());
        QCOMPARE(w.run.model->status(), u"Prêt quand tu l’es."_s);

        w.linkField()->clear();
        QTest::keyClicks(w.linkField(), u"https://fake.test/success"_s);
        // Each key typed goes through to the model, so the link is complete there before Return is
        // pressed.
        QCOMPARE(w.run.model->urlText(), u"https://fake.test/success"_s);
        QTest::keyClick(w.linkField(), Qt::Key_Return);
        QVERIFY(w.run.model->isRunning());
        QVERIFY(w.run.waitUntilIdle());
        QCOMPARE(w.run.model->status(), u"C’est téléchargé !"_s);
    }

    // The blanks and the line break around the link are kept in the field and the start button is
    // enabled all the same, so the code that judges a link has to cope with them. A link taken
    // from the clipboard when the window gains the focus is trimmed instead.
    void pasteTakesTheClipboardAsItIs()
    {
        Window w;
        w.run.services.clipboard = u"  https://fake.test/success\n"_s;
        QTest::mouseClick(w.get<StyledButton>("pasteButton"), Qt::LeftButton);
        QCOMPARE(w.linkField()->text(), u"  https://fake.test/success\n"_s);
        QVERIFY(w.startButton()->isEnabled());
    }

    // Past Qt's usual 32,767 characters the field would show less than the engine gets.
    void fieldShowsWhatTheEngineWouldGet()
    {
        Window w;
        // 26 characters and 40,000 more make 40,026, well past 32,767. With Qt's usual limit the
        // field would cut off the last 7,259 without a word.
        const QString link = u"https://fake.test/success?"_s + QString(40'000, u'a');
        w.run.services.clipboard = link;
        QTest::mouseClick(w.get<StyledButton>("pasteButton"), Qt::LeftButton);
        QCOMPARE(w.linkField()->text(), link);
        // The first half went from the button to the field; this one goes from the field to the
        // model. insert() obeys the field's maximum length as typing does, so a link cut there
        // would reach the model shortened.
        w.linkField()->clear();
        w.linkField()->insert(link);
        QCOMPARE(w.run.model->urlText(), link);
    }

    // Also holds the names a screen reader speaks: neither the menu nor the field has text of its
    // own that tells what it is for.
    void inputsWriteTheModel()
    {
        Window w;
        auto* menu = w.get<QComboBox>("formatMenu");
        QCOMPARE(menu->count(), 4);
        QCOMPARE(menu->itemText(3), u"Audio MP3 · meilleure qualité"_s);
        QCOMPARE(menu->accessibleName(), u"Format"_s);
        QCOMPARE(w.linkField()->accessibleName(), u"Lien de la vidéo ou de l’audio"_s);
        w.get<QCheckBox>("playlistBox")->click();
        QVERIFY(w.run.model->playlist());
    }

    // The menu's order is a fixed pairing of row and format. cutOffDownloadWaitsInTheStatusBlock
    // counts on it too, with row 3 for MP3.
    void eachFormatItemSelectsItsFormat_data()
    {
        QTest::addColumn<int>("item");
        QTest::addColumn<DownloadFormat>("format");
        QTest::newRow("MP4 best") << 0 << DownloadFormat::videoBest;
        QTest::newRow("MP4 1080p") << 1 << DownloadFormat::video1080;
        QTest::newRow("MP4 720p") << 2 << DownloadFormat::video720;
        QTest::newRow("MP3") << 3 << DownloadFormat::mp3;
    }
    void eachFormatItemSelectsItsFormat()
    {
        QFETCH(int, item);
        QFETCH(DownloadFormat, format);
        Window w;
        auto* menu = w.get<QComboBox>("formatMenu");
        menu->setFocus();
        // From the last item, so that every row is a change.
        QTest::keyClick(menu, Qt::Key_End);
        // For row 2 the index goes from 3 to 0, then 1, then 2. Row 0 is reached by the jump from
        // 3 alone, so even the format selected at the start has to be written to the model by a
        // real change.
        QTest::keyClick(menu, Qt::Key_Home);
        for (int i = 0; i < item; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->currentIndex(), item);
        QCOMPARE(w.run.model->format(), format);
    }

    // Over a menu without the focus the wheel is left to the window, which scrolls; the format
    // stays.
    void wheelChangesTheFormatOnlyWithFocus()
    {
        Window w;
        auto* menu = w.get<QComboBox>("formatMenu");
        // Sends one notch of the wheel towards the user (-120) to the middle of the menu, and
        // tells whether the event was accepted. An event the menu leaves unaccepted is what Qt
        // passes on to the widgets around it, and that is how the window gets to scroll.
        const auto wheel = [&] {
            const QPointF at = QRectF(menu->rect()).center();
            QWheelEvent event(at, menu->mapToGlobal(at), {}, {0, -120}, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(menu, &event);
            return event.isAccepted();
        };
        QVERIFY(!wheel());
        QCOMPARE(w.run.model->format(), DownloadFormat::videoBest);
        // Turning the wheel must not give the menu the focus either: the next notch would then
        // change the format after all.
        QVERIFY(!menu->hasFocus());
        menu->setFocus();
        wheel();
        // With the focus, one notch down moves one row down, from the first format to the second.
        QCOMPARE(w.run.model->format(), DownloadFormat::video1080);
    }

    // Typing right after launch goes into the link field; Tab walks the controls in reading
    // order, the footer's link included, and stops nowhere unseen.
    void keyboardAlone()
    {
        Window w;
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QCOMPARE(QApplication::focusWidget(), w.linkField());
        QTest::keyClicks(QApplication::focusWidget(), u"https://fake.test/success"_s);
        QCOMPARE(w.run.model->urlText(), u"https://fake.test/success"_s);
        // Walks the whole circle: each Tab adds the name of the control it lands on, until the
        // link field comes round again. The limit of 20 ends the loop when the chain never returns
        // there. The start button is in the list only because a link was typed first, as Tab skips
        // disabled controls.
        QStringList chain;
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            chain << QApplication::focusWidget()->objectName();
        } while (QApplication::focusWidget() != w.linkField() && chain.size() < 20);
        QCOMPARE(chain, (QStringList{u"pasteButton"_s, u"formatMenu"_s, u"sectionToggle"_s,
                                     u"chooseButton"_s, u"playlistBox"_s, u"startButton"_s,
                                     u"openFolderButton"_s, u"productLink"_s, u"linkField"_s}));

        auto* product = w.get<QPushButton>("productLink");
        // Return and Space must each open the page exactly once: a key that does nothing leaves
        // one entry, and a key that counts double leaves three.
        product->setFocus();
        QTest::keyClick(product, Qt::Key_Return);
        QTest::keyClick(product, Qt::Key_Space);
        const QUrl page(u"https://kestrine.example/orvanto/"_s);
        QCOMPARE(w.run.services.opened, (QList<QUrl>{page, page}));

        w.startButton()->setFocus();
        saveSnapshot(w.window, u"focus-on-download"_s);
        QTest::keyClick(w.startButton(), Qt::Key_Space);
        QVERIFY(w.run.model->isRunning());
        QVERIFY(w.run.waitUntilIdle());
    }

    // Every control on the Tab chain shows when it has the focus.
    void focusShowsOnEveryControl()
    {
        Window w;
        // This failure offers an action in its hint, and opening the details below adds their
        // header, copy button and log, so the chain holds four controls more than the one in
        // keyboardAlone.
        w.run.startLink(u"/disk-full"_s); // the hint's action and the details panel, too
        QVERIFY(w.run.waitUntilIdle());
        w.get<DetailsPanel>("detailsPanel")->setOpen(true);
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        w.linkField()->setFocus();
        QWidget* previous = w.linkField();
        // The field's picture with the focus is taken before the loop, because each turn compares
        // the control just left with how it looked while it had the focus.
        QImage previousFocused = previous->grab().toImage();
        QStringList chain;
        do {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* current = QApplication::focusWidget();
            // Equal pictures mean that nothing on the control showed the focus. The control's name
            // is the message, since the loop passes through a dozen of them.
            QVERIFY2(previous->grab().toImage() != previousFocused,
                     qPrintable(previous->objectName()));
            previous = current;
            previousFocused = current->grab().toImage();
            chain << current->objectName();
        } while (previous != w.linkField() && chain.size() < 20);
        QCOMPARE(chain,
                 (QStringList{u"pasteButton"_s, u"formatMenu"_s, u"sectionToggle"_s,
                              u"chooseButton"_s, u"playlistBox"_s, u"startButton"_s,
                              u"hintAction"_s, u"openFolderButton"_s, u"detailsHeader"_s,
                              u"copyLogButton"_s, u"logText"_s, u"productLink"_s, u"linkField"_s}));
    }

    void footerAndFolderButtonsDoTheirJobs()
    {
        Window w;
        QTest::mouseClick(w.get<QPushButton>("productLink"), Qt::LeftButton);
        QCOMPARE(w.run.services.opened, QList<QUrl>{QUrl(u"https://kestrine.example/orvanto/"_s)});
        // Nothing downloaded yet: the folder opens; afterwards its files are shown in it.
        auto* openFolder = w.get<QPushButton>("openFolderButton");
        QTest::mouseClick(openFolder, Qt::LeftButton);
        // The second entry, as the product's page was the first. value() gives an empty URL when
        // there is none, so a click that opened nothing fails the comparison instead of reading
        // past the end of the list.
        QCOMPARE(w.run.services.opened.value(1), w.run.model->folder());
        w.run.startLink(u"/success"_s);
        QVERIFY(w.run.waitUntilIdle());
        QTest::mouseClick(openFolder, Qt::LeftButton);
        QCOMPARE(w.run.services.revealed, QList<QList<QUrl>>{w.run.model->files()});
        // Without this the comparison above would also hold for a run that left no file, as an
        // empty list equals an empty list.
        QVERIFY(!w.run.model->files().isEmpty());
        QTest::mouseClick(w.get<StyledButton>("chooseButton"), Qt::LeftButton);
        QCOMPARE(w.run.services.folderRequests.size(), 1);
        // The folder chooser opens where the downloads go now, not at some default place.
        QCOMPARE(w.run.services.folderRequests.first().directory, w.run.model->folder());
    }

    // Keys only. A started run takes the focus straight to "Annuler"; after a failure the link
    // comes back focused and selected, to be mended at once; after a success the focus lands
    // on "Ouvrir le dossier".
    void focusAfterTheEnd_data()
    {
        // Each row is a link and the object name of the control that must hold the focus once its
        // run is over.
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("focused");
        QTest::newRow("failure") << u"https://fake.test/fail"_s << u"linkField"_s;
        QTest::newRow("success") << u"https://fake.test/success"_s << u"openFolderButton"_s;
    }
    void focusAfterTheEnd()
    {
        QFETCH(QString, link);
        QFETCH(QString, focused);
        Window w;
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QTest::keyClicks(w.linkField(), link);
        QTest::keyClick(w.linkField(), Qt::Key_Return);
        QVERIFY(w.run.model->isRunning());
        // Looked at straight after Return, with no event loop in between: the link field is
        // disabled by the start, and the focus must already be on the cancel button and not
        // wherever Qt would move it.
        QVERIFY(w.cancelButton()->hasFocus());
        QVERIFY(w.run.waitUntilIdle());
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focused);
        // What follows is about mending a link that failed; after a success the check above was
        // the last one.
        if (focused != u"linkField"_s)
            return;
        QCOMPARE(w.linkField()->selectedText(), link);
        // Typed over the selection, the new link replaces the failed one. Were the text merely
        // focused, the keys would be added to the old link and the comparison below would fail.
        QTest::keyClicks(QApplication::focusWidget(), u"https://fake.test/success"_s);
        QCOMPARE(w.run.model->urlText(), u"https://fake.test/success"_s);
    }

    // The quit's give-up is a failure while the engine still lives (an escaped child of its
    // keeps the output open and a zombie keeps its group): the status is orange already.
    void statusIsOrangeWhileTheQuitGivesUp()
    {
        Window w;
        const pid_t group = w.run.startWaiting(u"/escape"_s);
        QVERIFY(group > 0);
        QVERIFY(w.run.waitForLog(u"escaped pid "_s));
        // The fake engine writes "escaped pid 1234" to the log; section 2 of the line split at
        // blanks is the third word, 1234.
        const pid_t escaped = w.run.logLine(u"escaped pid "_s).section(u' ', 2, 2).toInt();
        // This process ends at once but stays a zombie until it is waited for at the end of the
        // test, so the engine's process group still exists after its other members have been
        // killed.
        const pid_t zombie = spawnIntoGroup(group, {"/bin/true"});
        QVERIFY(zombie > 0);
        bool answered = false;
        w.run.model->cancelForQuit([&](bool) { answered = true; });
        // The model answers the quit even though the engine's end was never seen; that it still
        // counts as running afterwards is the very state this test is about.
        QTRY_VERIFY_WITH_TIMEOUT(answered, 10'000);
        QVERIFY(w.run.model->isRunning());
        auto* status = w.get<QLabel>("statusLabel");
        QCOMPARE(status->text(), u"Le moteur ne s’est pas encore arrêté."_s);
        QVERIFY(pixelsNear(*status, Palette::orange) > 0);
        // The white check matters as much as the orange one: a text painted in both colours, or
        // repainted in part, would pass the first alone.
        QCOMPARE(pixelsNear(*status, Qt::white), 0);
        // The order matters: killing the escaped child closes the output it held open, which lets
        // the run end although the zombie is still there; the zombie is collected last.
        kill(escaped, SIGKILL);
        QVERIFY(w.run.waitUntilIdle());
        waitpid(zombie, nullptr, 0);
    }

    // Locked while a run is on: the link field's text dims as the other inputs do.
    void disabledLinkFieldLooksLocked()
    {
        Window w;
        // Counts the pixels with a grey value above 240. The field's normal text is white and has
        // such pixels, while the dimmed text, the ground and the border must stay below that.
        const auto whitePixels = [&] {
            const QImage image = w.linkField()->grab().toImage();
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += qGray(image.pixel(x, y)) > 0xF0;
            return count;
        };
        QTest::keyClicks(w.linkField(), u"https://fake.test/wait"_s);
        // Shows that the count does find the enabled text; otherwise the zero expected after the
        // start would prove nothing.
        QVERIFY(whitePixels() > 0);
        w.run.model->start();
        QVERIFY(!w.linkField()->isEnabled());
        QCOMPARE(whitePixels(), 0);
        w.finish();
    }

    // The main button's plate: 0.42 opaque when disabled, lighter while pressed, and
    // as tall as its text plus 28.
    void mainButtonPlate()
    {
        Window w;
        StyledButton* button = w.startButton();
        QCOMPARE(button->height(), button->fontMetrics().height() + 28);
        const QColor cyan = QColor::fromRgbF(0.35f, 0.86f, 0.9f);
        // A pixel of the plate clear of the text, and the card just beside the button.
        const auto plateAndCard = [&] {
            // Both pixels come from one picture of the window. The first lies 6 to the right of
            // the button's left edge at half its height; the second is 10 further left, so 4
            // outside the button, on the card.
            const QImage image = w.window.grab().toImage();
            const QPoint plate = button->mapTo(&w.window, QPoint(6, button->height() / 2));
            return std::pair{QColor(image.pixel(plate)),
                             QColor(image.pixel(plate - QPoint(10, 0)))};
        };
        // The usual mixing of two colours, channel by channel: a ground of 40 under a plate of 90
        // gives 40 + 50 × 0.8 = 80 at an alpha of 0.8. The ground is the card as it was really
        // painted, so the test needs no constant for it.
        const auto blend = [&](const QColor& under, double alpha) {
            return QColor(int(std::lround(under.red() + (cyan.red() - under.red()) * alpha)),
                          int(std::lround(under.green() + (cyan.green() - under.green()) * alpha)),
                          int(std::lround(under.blue() + (cyan.blue() - under.blue()) * alpha)));
        };
        // A difference of 2 in a channel is let through, for the rounding done once in the
        // painting and once in blend().
        const auto near = [](const QColor& a, const QColor& b) {
            return qAbs(a.red() - b.red()) <= 2 && qAbs(a.green() - b.green()) <= 2 &&
                   qAbs(a.blue() - b.blue()) <= 2;
        };
        auto [plate, card] = plateAndCard();
        QVERIFY2(near(plate, blend(card, 0.42)), qPrintable(plate.name()));
        // A link enables the button, and the plate must then be the full cyan, with nothing of the
        // card showing through.
        QTest::keyClicks(w.linkField(), u"https://fake.test/success"_s);
        std::tie(plate, card) = plateAndCard();
        QVERIFY2(near(plate, cyan), qPrintable(plate.name()));
        QTest::mousePress(button, Qt::LeftButton);
        std::tie(plate, card) = plateAndCard();
        QVERIFY2(near(plate, blend(card, 0.8)), qPrintable(plate.name()));
        // Letting go over the button is a click, so it starts the download of the link typed
        // above; the test waits for its end before the window goes.
        QTest::mouseRelease(button, Qt::LeftButton);
        QVERIFY(w.run.waitUntilIdle());
    }

    void percentageAndBarFollowTheShare()
    {
        Window w;
        QVERIFY(w.run.startWaiting(u"/wait"_s) > 0);
        auto* percent = w.get<QLabel>("percentLabel");
        auto* bar = w.get<ProgressBar>("progressBar");
        // Before the first report there is a sign in the percentage's place, not a zero that would
        // look like a measurement.
        QCOMPARE(percent->text(), u"…"_s);
        receiveText(*w.run.model, progress(0.427), w.run.model->generation());
        // Within a refresh of the run's start: shown at its end.
        QTRY_COMPARE(percent->text(), u"42 %"_s);
        QVERIFY(!bar->isBusy());
        // The bar counts in thousandths and the label in whole percent rounded down, so 0.427 is
        // 427 here and "42 %" there.
        QCOMPARE(bar->value(), 427);
        QCOMPARE(w.get<QLabel>("detailLabel")->text(), u"2,5\u00A0Mo/s · Environ 42 s restantes"_s);
        // No title yet: no line for it, and no gap either.
        QWidget* block = w.get<QWidget>("statusLabel")->parentWidget();
        QVERIFY(!w.shown("titleLabel"));
        const int withoutTitle = block->height();
        receiveText(*w.run.model, u"QX_TITLE:\"Un titre\""_s, w.run.model->generation());
        QVERIFY(w.shown("titleLabel"));
        // The block may grow by exactly the title's own height and the gap of 10 above or below
        // it. The layout is done a little later than the text is set, hence the retry.
        QTRY_COMPARE(block->height(), withoutTitle + w.get<QWidget>("titleLabel")->height() + 10);
        saveSnapshot(w.window, u"running"_s);
        w.finish();
        // The share stays after the run; the percentage goes with it.
        w.run.startLink(u"/success"_s);
        QVERIFY(w.run.waitUntilIdle());
        QVERIFY(w.shown("progressBar"));
        // Finished means the full 1000, whatever the last report said.
        QCOMPARE(bar->value(), 1000);
        QVERIFY(!w.shown("percentLabel"));
        saveSnapshot(w.window, u"finished"_s);
    }

    // While a link opens the bar is busy, calmly: still for its first 1.5 s (most links open
    // within them), then at most 4 frames a second; none while the window is minimised.
    void busyBarIsCalm()
    {
        Window w;
        auto* bar = w.get<ProgressBar>("progressBar");
        PaintCounter paints(bar);
        QElapsedTimer clock;
        clock.start(); // before the busy phase starts: its 1.5 s end later than ours
        w.run.startLink(u"/wait"_s);
        QVERIFY(bar->isBusy());
        // Waits until 1400 ms on the clock, not for 1400 ms: the time already spent is taken off.
        // That is still inside the bar's 1.5 s of stillness, which began after this clock did.
        QTest::qWait(int(1400 - clock.elapsed()));
        QVERIFY2(paints.count <= 2, qPrintable(QString::number(paints.count))); // shown, once
        const int still = paints.count;
        // From 1500 to 3500 ms there are 2 s of movement, so about 8 frames at 4 a second. The
        // lower bound of 2 checks that the bar moves at all, the upper one of 10 that it moves no
        // faster.
        QTest::qWait(int(3500 - clock.elapsed()));
        // 2 s of frames at 4 a second, and a paint or two of the page besides.
        QVERIFY2(paints.count - still >= 2 && paints.count - still <= 10,
                 qPrintable(QString::number(paints.count - still)));
        saveSnapshot(w.window, u"busy"_s);

        w.window.showMinimized();
        // Half a second for the minimising itself, whose last paints do not count. In the full
        // second measured next, a bar still moving would have painted about 4 times.
        QTest::qWait(500);
        const int minimised = paints.count;
        QTest::qWait(1000);
        QCOMPARE(paints.count, minimised);
        w.window.showNormal();
        QTRY_VERIFY(paints.count > minimised);
        // The fake engine's "ready" line is awaited first, so that finish() stops an engine known
        // to be up.
        QVERIFY(w.run.waitForLog(u"ready "_s));
        w.finish();
    }

    // After a while without input the cursor stays shown instead of blinking; a key brings the
    // blinking back.
    void cursorStopsBlinkingWhenIdle()
    {
        Window w;
        const int flashTime = QGuiApplication::styleHints()->cursorFlashTime();
        // A desktop set to a cursor that does not blink reports 0, the very value the limit sets,
        // and the test could then tell nothing apart.
        QVERIFY(flashTime > 0);
        {
            // Lives in a block of its own, so that its end can be tested too: the comparison after
            // the block finds the desktop's flash time in place again. The 300 ms stand in for the
            // real, longer wait.
            CursorBlinkLimit limit(std::chrono::milliseconds(300));
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
            w.linkField()->setFocus();
            QTRY_COMPARE(QGuiApplication::styleHints()->cursorFlashTime(), 0);
            PaintCounter paints(w.linkField());
            // With a flash time of 1000 ms the cursor would toggle every 500 ms, and the field
            // would be painted about three times in this wait. A cursor that just stays shown
            // needs no paint.
            QTest::qWait(1500);
            QCOMPARE(paints.count, 0);
            QTest::keyClick(w.linkField(), Qt::Key_A);
            QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
        }
        QCOMPARE(QGuiApplication::styleHints()->cursorFlashTime(), flashTime);
    }

    // Progress reports repaint what changed, at most once a refresh however fast they come,
    // and lay out nothing: neither a new percentage nor a new detail of the same height. A
    // detail that needs more lines still gets them.
    void progressReportsLayOutNothing()
    {
        Window w;
        QVERIFY(w.run.startWaiting(u"/wait"_s) > 0);
        const QUuid token = w.run.model->generation();
        // Each call changes all three figures of a report: the share, the speed and, as 100 less
        // the share, the remaining seconds. So both the percentage and the detail get a new text
        // every time.
        const auto report = [&](int done, const QString& speed) {
            receiveText(*w.run.model,
                        u"QX_PROGRESS:{\"downloaded_bytes\": %1, \"total_bytes\": "
                        u"100, \"speed\": %2, \"eta\": %3}"_s.arg(done)
                            .arg(speed)
                            .arg(100 - done),
                        token);
        };
        // The first report is sent ahead of the counting, because it changes more than the later
        // ones do: the percentage and the detail appear in it for the first time. The short wait
        // lets the layout this causes settle.
        report(10, u"2500000"_s);
        QTest::qWait(50);
        QWidget* block = w.get<QWidget>("statusLabel")->parentWidget();
        EventCounter layouts(QEvent::LayoutRequest, block);
        PaintCounter barPaints(w.get<QWidget>("progressBar"));
        PaintCounter detailPaints(w.get<QWidget>("detailLabel"));
        QElapsedTimer clock;
        clock.start();
        for (int done = 11; done < 40; ++done) {
            // Speeds from 1,087,109 up to 1,308,841, so that the detail's text keeps changing
            // while its height does not.
            report(done, QString::number(1'000'000 + done * 7919));
            QTest::qWait(5);
        }
        QCOMPARE(layouts.count, 0);
        QTRY_COMPARE(w.get<QLabel>("percentLabel")->text(), u"39 %"_s);
        QCOMPARE(w.get<ProgressBar>("progressBar")->value(), 390);
        // How many refreshes fit into the time that really passed, which may be long on a busy
        // machine. The 2 are for the interval cut off by the division and for a paint right at the
        // start.
        const int refreshes = int(clock.elapsed() / StatusBlock::refreshMs) + 2;
        QVERIFY2(barPaints.count <= refreshes && detailPaints.count <= refreshes,
                 qPrintable(u"%1 and %2 paints in %3 refreshes"_s.arg(barPaints.count)
                                .arg(detailPaints.count)
                                .arg(refreshes)));

        auto* detail = w.get<QLabel>("detailLabel");
        const int oneLine = detail->height();
        w.run.model->cancel();
        QVERIFY(w.run.waitUntilIdle());
        // At the window's smallest width the failure's detail no longer fits on one line. The
        // label must then grow to what heightForWidth asks, so saving layouts may not go as far as
        // cutting text off.
        w.window.resize(650, 650);
        w.run.startLink(u"/fail"_s);
        QVERIFY(w.run.waitUntilIdle());
        QTRY_VERIFY(detail->height() > oneLine); // the failure's detail wraps at this width
        QTRY_COMPARE(detail->height(), detail->heightForWidth(detail->width()));
    }

    void longFolderIsElidedInTheMiddle()
    {
        Window w;
        const QString folder = w.run.downloads.filePath(
            u"un dossier au nom vraiment très long pour voir comment il se raccourcit/"
            u"et encore un niveau de plus pour être sûr"_s);
        QDir().mkpath(folder);
        QVERIFY(w.run.chooseFolder(folder));
        auto* label = w.get<ElidedLabel>("folderLabel");
        QCOMPARE(label->toolTip(), folder);
        const QString shown = label->shownLines().value(0);
        QVERIFY2(shown.contains(u'…'), qPrintable(shown));
        // The shown text is split at its ellipsis: what stands before it must be a true beginning
        // of the path, and what follows a true end of it. More than 5 characters in front rule out
        // a text that was merely shortened from the left.
        const QString start = shown.section(u'…', 0, 0);
        const QString end = shown.section(u'…', 1);
        QVERIFY2(start.size() > 5 && folder.startsWith(start), qPrintable(shown));
        QVERIFY2(end.endsWith(u"pour être sûr"_s) && folder.endsWith(end), qPrintable(shown));
    }

    // What the detail says can be selected with the mouse, once the window is up and while no
    // run changes it with each report.
    void detailSelectsWithTheMouse()
    {
        Window w;
        auto* detail = w.get<QLabel>("detailLabel");
        // One drag from the left edge to the right at half the label's height, and whether it left
        // a selection. The last call in the test shows that selecting works again as soon as the
        // run is over.
        const auto dragAcross = [detail] {
            const int middle = detail->height() / 2;
            QTest::mousePress(detail, Qt::LeftButton, {}, QPoint(1, middle));
            QTest::mouseMove(detail, QPoint(detail->width() - 1, middle));
            QTest::mouseRelease(detail, Qt::LeftButton, {}, QPoint(detail->width() - 1, middle));
            return detail->hasSelectedText();
        };
        // Each retry repeats the whole drag, as the label need not accept the mouse yet when the
        // window has just appeared.
        QTRY_VERIFY(dragAcross());
        w.reach(State::running);
        QVERIFY(!dragAcross());
        w.finish();
        QVERIFY(dragAcross());
    }

    void detailsPanelKeepsItsStateAndPosition()
    {
        Window w;
        auto* panel = w.get<DetailsPanel>("detailsPanel");
        // Before the first run there is no log to show, so the panel is absent; with the run it
        // appears, but folded.
        QVERIFY(!panel->isVisible());
        QVERIFY(w.run.startWaiting(u"/wait"_s) > 0);
        QVERIFY(panel->isVisible());
        QVERIFY(!panel->isOpen());
        QTest::mouseClick(w.get<QToolButton>("detailsHeader"), Qt::LeftButton);
        QVERIFY(panel->isOpen());
        auto* text = w.get<QPlainTextEdit>("logText");
        const QUuid token = w.run.model->generation();
        // Enough lines for the log to be taller than its view, so that there is a position to
        // keep.
        for (int i = 0; i < 100; ++i)
            receiveText(*w.run.model, u"[download] ligne %1"_s.arg(i), token);
        QTRY_COMPARE(panel->text(), w.run.model->log().join(u'\n'));
        QScrollBar* scroll = text->verticalScrollBar();
        QVERIFY(scroll->maximum() > 0);
        // Scrolled up to the fifth line, as a user does to read something. A new line then must
        // not pull the view to the end.
        scroll->setValue(5);
        receiveText(*w.run.model, u"[download] une de plus"_s, token);
        QTRY_COMPARE(panel->text(), w.run.model->log().join(u'\n'));
        QCOMPARE(scroll->value(), 5);
        // And it stays when the whole log is laid out again (as a later paint may do): the
        // hidden lead block counts no line.
        text->document()->markContentsDirty(0, text->document()->characterCount());
        QCoreApplication::processEvents();
        QCOMPARE(scroll->value(), 5);
        w.run.model->cancel();
        QVERIFY(w.run.waitUntilIdle());
        // A second run replaces the log, but the panel stays open because the user opened it;
        // being open belongs to the window, not to a run.
        w.run.model->setUrlText(u"https://fake.test/fail"_s);
        w.run.model->start();
        QVERIFY(w.run.waitUntilIdle());
        QVERIFY(panel->isVisible() && panel->isOpen());
        QTRY_COMPARE(panel->text(), w.run.model->log().join(u'\n'));
        saveSnapshot(w.window, u"failed-with-details"_s);
    }

    // Lines that come one by one, faster than the eye reads them, are shown together: at most
    // 10 repaints a second, and the last line shows within a tenth of a second.
    void logRepaintsAreCoalesced()
    {
        Window w;
        w.openLog();
        if (QTest::currentTestFailed())
            return;
        auto* panel = w.get<DetailsPanel>("detailsPanel");
        auto* text = w.get<QPlainTextEdit>("logText");
        const QUuid token = w.run.model->generation();
        // A full log: each new line drops the oldest, and the whole view moves.
        for (int i = 0; i < DownloadModel::maxLogLines; ++i)
            receiveText(*w.run.model, u"[download] avant %1"_s.arg(i), token);
        QTRY_COMPARE(panel->text(), w.run.model->log().join(u'\n'));
        // The viewport is what paints a scrolling text's lines, so its paint events are the
        // repaints meant here; the text widget itself is among those that must not paint.
        PaintCounter paints(text->viewport());
        // Nothing behind the text is painted again.
        PaintCounter behind;
        // From the text widget up through its parents to the window. The viewport is left out, as
        // its paints are counted apart.
        for (QWidget* widget = text; widget; widget = widget->parentWidget())
            behind.watch(widget);
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 50; ++i) {
            receiveText(*w.run.model, u"[download] ligne %1"_s.arg(i), token);
            QTest::qWait(10);
        }
        QTRY_COMPARE(panel->text(), w.run.model->log().join(u'\n'));
        // Rounded up to a started second: 700 ms give 1, and so at most 11 repaints for the 50
        // lines.
        const qint64 seconds = clock.elapsed() / 1000 + 1;
        QVERIFY2(paints.count <= 10 * seconds + 1,
                 qPrintable(u"%1 repaints in %2 ms"_s.arg(paints.count).arg(clock.elapsed())));
        QCOMPARE(behind.count, 0);
        w.finish();
    }

    // The scroll range counts each line with the height it wraps to, as lines come and the
    // oldest go: laying out the whole text again changes nothing.
    void logScrollRangeCountsWrappedLines()
    {
        Window w;
        w.openLog();
        if (QTest::currentTestFailed())
            return;
        const QUuid token = w.run.model->generation();
        // Twice as many lines as the log holds, so its first half has been dropped again by the
        // end. The number of added words goes 0, 12, 24 and so on to 72 and starts over, so short
        // lines and lines that wrap lie mixed among both the kept and the dropped ones.
        for (int i = 0; i < 2 * DownloadModel::maxLogLines; ++i) {
            receiveText(*w.run.model,
                        u"[download] ligne %1 "_s.arg(i) + u"mot "_s.repeated(i % 7 * 12), token);
            // A pause after each fifth line lets the panel take the text in many small batches, as
            // it does in use, and not in a single one at the end.
            if (i % 5 == 4)
                QTest::qWait(30);
        }
        QTRY_COMPARE(w.get<DetailsPanel>("detailsPanel")->text(), w.run.model->log().join(u'\n'));
        auto* text = w.get<QPlainTextEdit>("logText");
        const int maximum = text->verticalScrollBar()->maximum();
        // The range counts visual lines, so more of them than the log has lines means that the
        // wrapped ones are counted with their full height.
        QVERIFY(maximum > DownloadModel::maxLogLines);
        QTextDocument* document = text->document();
        // Asking for a block's rectangle makes the layout compute it. Had heights been merely
        // estimated, the real ones would now shift the scroll range.
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
            document->documentLayout()->blockBoundingRect(block);
        QCOMPARE(text->verticalScrollBar()->maximum(), maximum);
        // Nor does it keep the lines it dropped.
        QVERIFY(!document->isUndoAvailable());
        w.finish();
    }

    // Select all and copy gives exactly the lines; a short log does not scroll.
    void logCopiesItsLinesAndEndsAtTheLast()
    {
        Window w;
        w.openLog();
        if (QTest::currentTestFailed())
            return;
        auto* text = w.get<QPlainTextEdit>("logText");
        // With so few lines the log fits its view, so a range above zero would mean that something
        // other than the lines takes up height.
        QCOMPARE_LE(w.run.model->log().size(), 4);
        QCOMPARE(text->verticalScrollBar()->maximum(), 0);
        text->setFocus();
        QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
        // The document begins with a hidden block that holds no line; copied along, it would show
        // as an empty first line here.
        QCOMPARE(QApplication::clipboard()->text(), w.run.model->log().join(u'\n'));
        w.finish();
    }

    void layoutAtTheExtremes()
    {
        Window w;
        auto* view = w.get<ContentView>("contentView");
        // The sizes are the content's; the menu bar comes on top.
        QCOMPARE(view->size(), QSize(780, 740));
        // Much smaller than allowed: the window's minimum must stop it where the content is 650 by
        // 650, the menu bar's height not counted.
        w.window.resize(100, 100);
        QTRY_COMPARE(view->size(), QSize(650, 650));
        QVERIFY(view->verticalScrollBar()->maximum() > 0); // taller than the window: it scrolls
        saveSnapshot(w.window, u"minimum-650x650"_s);
        w.window.resize(1400, 800);
        QTest::qWait(50);
        auto* column = w.get<QWidget>("contentColumn");
        // Past 900 the column stops growing and is centred: a viewport 1400 wide leaves 250 on
        // either side. The check allows 1 for an odd remainder.
        QCOMPARE(column->width(), 900);
        const int left = column->mapTo(view->viewport(), QPoint(0, 0)).x();
        QVERIFY(qAbs(left - (view->viewport()->width() - column->width()) / 2) <= 1);
        saveSnapshot(w.window, u"wide-1400"_s);
    }

    // Only an extract, by keyboard alone: the link folds the bounds out, a wrong pair is refused
    // before the engine starts, Return in a bound starts, and folding them away clears them. A
    // whole playlist takes no extract and says so.
    void extractByKeyboard()
    {
        Window w;
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        auto* toggle = w.get<QAbstractButton>("sectionToggle");
        QVERIFY(toggle->isVisible());
        // The bounds are not made until they are first folded out. findChild is used here because
        // get() would end the program over a missing control.
        QVERIFY(!w.window.findChild<QLineEdit*>(u"sectionStart"_s));
        QVERIFY(!w.shown("sectionReason"));

        QTest::keyClicks(w.linkField(), u"https://fake.test/success"_s);
        w.get<QWidget>("formatMenu")->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), toggle);
        QTest::keyClick(toggle, Qt::Key_Space);
        // These pointers stay good for the rest of the test: folding the bounds away hides the
        // fields and clears them but does not delete them.
        auto* start = w.get<QLineEdit>("sectionStart");
        auto* end = w.get<QLineEdit>("sectionEnd");
        QVERIFY(start->isVisible());
        QVERIFY(start->hasFocus());
        QTest::keyClicks(start, u"2:30"_s);
        QTest::keyClick(start, Qt::Key_Tab);
        QVERIFY(end->hasFocus());
        QTest::keyClicks(end, u"1:00"_s);
        saveSnapshot(w.window, u"extract"_s);
        QTest::keyClick(end, Qt::Key_Return);
        QVERIFY(!w.run.model->isRunning());
        // 2:30 to 1:00 ends before it begins. The refusal comes from the model, so the reason
        // stands in the same place as other messages and no engine was started.
        QCOMPARE(w.run.model->detail(), u"La fin de l’extrait doit venir après son début."_s);

        // Selected first, so that the new time replaces "1:00" and is not added to it.
        end->selectAll();
        QTest::keyClicks(end, u"3:00"_s);
        QTest::keyClick(end, Qt::Key_Return);
        QVERIFY(w.run.model->isRunning());
        QVERIFY(!start->isEnabled());
        QVERIFY(w.run.waitUntilIdle());
        QCOMPARE(w.run.model->status(), u"C’est téléchargé !"_s);
        // The extract's bounds are part of the file's name, which keeps it apart from the whole
        // video and from other extracts.
        QCOMPARE(QFileInfo(w.run.model->files().first().toLocalFile()).fileName(),
                 u"Clip d’été [fake] (extrait 2:30–3:00).mp4"_s);

        toggle->setFocus();
        QTest::keyClick(toggle, Qt::Key_Space);
        QVERIFY(!start->isVisible());
        // Cleared in the model as well: bounds nobody can see must not cut the next download
        // short.
        QCOMPARE(w.run.model->sectionStart(), QString());
        QCOMPARE(w.run.model->sectionEnd(), QString());

        QTest::keyClick(toggle, Qt::Key_Space);
        QTest::keyClicks(start, u"10"_s);
        // The playlist box is ticked while a bound is filled in. Both the link and the field are
        // then locked, and the reason is given twice: as a visible text, and as the toggle's
        // description for a screen reader.
        w.get<QCheckBox>("playlistBox")->click();
        QVERIFY(!toggle->isEnabled());
        QVERIFY(!start->isEnabled());
        QVERIFY(w.shown("sectionReason"));
        QCOMPARE(toggle->accessibleDescription(),
                 u"Pas d’extrait quand toute la playlist est téléchargée."_s);
    }

    // The window gaining the focus takes a link waiting in the clipboard, once per clipboard
    // content, into an empty field, selected; it never starts a download.
    void linkWaitingInTheClipboard_data()
    {
        // An empty "taken" means that the content must be left alone. The clipboard has to be one
        // web link and nothing else; blanks around it are allowed and cut off.
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<QString>("taken");
        QTest::newRow("one link") << u"  https://video.example/a\n"_s
                                  << u"https://video.example/a"_s;
        QTest::newRow("text around it") << u"vois https://video.example/a"_s << u""_s;
        QTest::newRow("two links") << u"https://video.example/a https://video.example/b"_s << u""_s;
        QTest::newRow("not a web link") << u"ftp://video.example/a"_s << u""_s;
    }
    void linkWaitingInTheClipboard()
    {
        QFETCH(QString, clipboard);
        QFETCH(QString, taken);
        QGuiApplication::clipboard()->setText(clipboard);
        Window w;
        w.useRealClipboard();
        QWidget elsewhere;
        // Gives the focus to another window and then back, which is when the clipboard is looked
        // at. The checks inside return only from the lambda.
        const auto comeBack = [&] {
            elsewhere.show();
            elsewhere.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
            w.window.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w.window));
        };
        comeBack();
        QCOMPARE(w.run.model->urlText(), taken);
        QVERIFY(!w.run.model->isRunning());
        // The rows that take nothing end here, as the rest needs a link in the field.
        if (taken.isEmpty())
            return;
        QVERIFY(w.linkField()->hasFocus());
        QCOMPARE(w.linkField()->selectedText(), taken);

        // Cleared by the user: the same content is not offered again; a new one is.
        QTest::keyClick(w.linkField(), Qt::Key_Delete);
        QCOMPARE(w.run.model->urlText(), QString());
        comeBack();
        QCOMPARE(w.run.model->urlText(), QString());
        QGuiApplication::clipboard()->setText(u"https://video.example/b"_s);
        comeBack();
        QCOMPARE(w.run.model->urlText(), u"https://video.example/b"_s);

        // A field with a link of its own, or a run, is left alone.
        QGuiApplication::clipboard()->setText(u"https://video.example/c"_s);
        comeBack();
        QCOMPARE(w.run.model->urlText(), u"https://video.example/b"_s);
        // Starting the run puts its own link in the field, so this, and not the clipboard's new
        // one, must still be there after coming back.
        w.run.startWaiting(u"/wait"_s);
        QGuiApplication::clipboard()->setText(u"https://video.example/d"_s);
        comeBack();
        QCOMPARE(w.run.model->urlText(), u"https://fake.test/wait"_s);
        w.run.model->cancel();
        QVERIFY(w.run.waitUntilIdle());
    }

    // Ctrl+V outside a text field fills the link field as "Coller" does; inside one, the
    // field takes its own paste.
    void pasteAnywhere()
    {
        Window w;
        w.useRealClipboard();
        w.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        QGuiApplication::clipboard()->setText(u"https://video.example/e"_s);
        auto* menu = w.get<QWidget>("formatMenu");
        menu->setFocus();
        // The menu has no use for Ctrl+V, so the window takes it. The focus must stay on the menu,
        // as the user was working there.
        QTest::keyClick(menu, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(w.run.model->urlText(), u"https://video.example/e"_s);
        QVERIFY(menu->hasFocus());

        QGuiApplication::clipboard()->setText(u"1:00"_s);
        QTest::keyClick(w.get<QAbstractButton>("sectionToggle"), Qt::Key_Space);
        auto* start = w.get<QLineEdit>("sectionStart");
        QVERIFY(start->hasFocus());
        QTest::keyClick(start, Qt::Key_V, Qt::ControlModifier);
        // The time goes where the cursor is, and the link field keeps its link: the window's
        // shortcut must not take the key from a focused text field, nor act in addition to it.
        QCOMPARE(start->text(), u"1:00"_s);
        QCOMPARE(w.run.model->sectionStart(), u"1:00"_s);
        QCOMPARE(w.run.model->urlText(), u"https://video.example/e"_s);
    }

    // A download the last launch left cut off waits in the status block; nothing starts on
    // its own. "Oublier" lets it go; "Reprendre" fills the inputs and starts it.
    void cutOffDownloadWaitsInTheStatusBlock()
    {
        QTemporaryDir folder;
        // Two passes, one for each answer, each with a record and a window of its own. The record
        // must be stored before the window is built, because it is offered as soon as the window
        // is there.
        for (const bool resume : {false, true}) {
            InterruptedDownload{u"https://fake.test/success"_s,
                                DownloadFormat::mp3,
                                folder.path(),
                                false,
                                u"0:01"_s,
                                QString(),
                                u"Clip d’été"_s}
                .remember();
            Window w;
            QVERIFY(!w.run.model->isRunning());
            QVERIFY(w.shown("hintBox"));
            QCOMPARE(w.get<QLabel>("hintLabel")->text(),
                     u"Le téléchargement de « Clip d’été » a été interrompu."_s);
            auto* action = w.get<QPushButton>("hintAction");
            auto* alternative = w.get<QPushButton>("hintAlternative");
            QCOMPARE(action->text(), u"Reprendre"_s);
            QCOMPARE(alternative->text(), u"Oublier"_s);
            // The interruption is offered in the hint box but is no failure of this session, so
            // the status keeps its normal colour.
            QVERIFY(pixelsNear(*w.get<QLabel>("statusLabel"), Palette::orange) == 0);
            if (!resume) {
                saveSnapshot(w.window, u"cut-off"_s);
                alternative->setFocus();
                QTest::keyClick(alternative, Qt::Key_Space);
                // Forgotten at once and without a run; the box does not wait for another event to
                // go.
                QVERIFY(!w.shown("hintBox"));
                QVERIFY(!w.run.model->isRunning());
                continue;
            }
            action->setFocus();
            QTest::keyClick(action, Qt::Key_Space);
            QVERIFY(w.run.model->isRunning());
            QCOMPARE(w.linkField()->text(), u"https://fake.test/success"_s);
            QCOMPARE(w.run.model->format(), DownloadFormat::mp3);
            QCOMPARE(w.get<QComboBox>("formatMenu")->currentIndex(), 3);
            // The bounds it had are out, and say so, without taking the focus.
            auto* toggle = w.get<QToolButton>("sectionToggle");
            QVERIFY(toggle->isChecked());
            QCOMPARE(toggle->arrowType(), Qt::DownArrow);
            QCOMPARE(w.get<QLineEdit>("sectionStart")->text(), u"0:01"_s);
            // The record had a start and no end, so the fields are folded out with "0:01" in the
            // first, and the open end reads "fin" in the file's name.
            QVERIFY(w.shown("sectionStart"));
            QVERIFY(!w.get<QLineEdit>("sectionStart")->hasFocus());
            QVERIFY(w.run.waitUntilIdle());
            QCOMPARE(w.run.model->status(), u"C’est téléchargé !"_s);
            QVERIFY(
                QFileInfo::exists(folder.filePath(u"Clip d’été [fake] (extrait 0:01–fin).mp4"_s)));
        }
    }

    // A failure whose cause is known says why and what to do under the usual texts.
    void failureShowsItsHint()
    {
        Window w;
        w.run.startLink(u"/fail"_s);
        QVERIFY(w.run.waitUntilIdle());
        QCOMPARE(w.get<QLabel>("statusLabel")->text(), u"Ce lien n’a pas pu être téléchargé."_s);
        QVERIFY(w.shown("hintBox"));
        QCOMPARE(w.get<QLabel>("hintLabel")->text(), u"La page ou le fichier est introuvable."_s);
        QCOMPARE(w.get<QLabel>("adviceLabel")->text(), u"Vérifie le lien."_s);
        // A link that leads nowhere has no remedy a button could offer, so there is advice only;
        // the full disk below has one.
        QVERIFY(!w.shown("hintAction"));

        w.run.startLink(u"/disk-full"_s);
        QVERIFY(!w.shown("hintBox")); // a start clears it
        QVERIFY(w.run.waitUntilIdle());
        QCOMPARE(w.get<QLabel>("hintLabel")->text(), u"Le disque est plein."_s);
        auto* action = w.get<QPushButton>("hintAction");
        QVERIFY(action->isVisible());
        QCOMPARE(action->text(), u"Choisir un autre dossier"_s);
        w.get<DetailsPanel>("detailsPanel")->setOpen(true);
        QTest::qWait(50);
        saveSnapshot(w.window, u"failure-with-hint"_s);
        QTest::mouseClick(action, Qt::LeftButton);
        // The hint's button does the same as the folder button of the steps: one request, starting
        // at the present folder.
        QCOMPARE(w.run.services.folderRequests.size(), 1);
        QCOMPARE(w.run.services.folderRequests.first().directory, w.run.model->folder());

        QTest::mouseClick(w.get<QPushButton>("copyLogButton"), Qt::LeftButton);
        QCOMPARE(w.run.services.clipboard, w.run.model->log().join(u'\n'));
        // The copied log ends with the engine's own error, which is what the hint was drawn from
        // and what a user would send along.
        QVERIFY(w.run.services.clipboard.endsWith(u"No space left on device"_s));

        w.run.startLink(u"/success"_s);
        QVERIFY(w.run.waitUntilIdle());
        QVERIFY(!w.shown("hintBox"));
    }

    // When the scroll bar comes, nothing in the column moves sideways; and as the status block
    // grows, what lies above it is neither squeezed for a moment nor painted again.
    void scrollBarMovesNothing()
    {
        Window w;
        auto* view = w.get<ContentView>("contentView");
        // The x positions of the link field's left and right edges within the window. Its geometry
        // is relative to its parent, so the parent does the mapping. Comparing both edges finds a
        // change of width as well as a shift.
        const auto edges = [&] {
            const QRect field = w.linkField()->geometry();
            return std::pair{w.linkField()->parentWidget()->mapTo(&w.window, field.topLeft()).x(),
                             w.linkField()->parentWidget()->mapTo(&w.window, field.topRight()).x()};
        };
        QCOMPARE(view->verticalScrollBar()->maximum(), 0);
        const auto before = edges();
        QVERIFY(w.run.startWaiting(u"/wait"_s) > 0);
        // The start of the run changes the card itself, as its inputs are locked. That has to be
        // over before the counting begins.
        QTest::qWait(200);
        auto* steps = w.startButton()->parentWidget();
        EventCounter resizes(QEvent::Resize, steps);
        PaintCounter paints(steps);
        w.get<DetailsPanel>("detailsPanel")->setOpen(true);
        QTRY_VERIFY(view->verticalScrollBar()->isVisible());
        // The new title makes the status block taller while the scroll bar is already there, which
        // is the second moment at which the card above might be squeezed.
        receiveText(*w.run.model, u"QX_TITLE:\"Un titre\""_s, w.run.model->generation());
        QTRY_VERIFY(w.shown("titleLabel"));
        QTest::qWait(200);
        QCOMPARE(edges(), before);
        // A card squeezed and put right again has its old size at the end, so its geometry would
        // tell nothing; the resize events do.
        QCOMPARE(resizes.count, 0);
        QCOMPARE(paints.count, 0);
        w.finish();
    }

    // The window's text fields, link buttons and disclosures are painted as the style sheets
    // they replace painted them, on the card, in each state a user puts them in, and measured
    // the same. Each row makes the control both ways: with its flat look, and as it was made
    // with its sheet.
    void flatLooksAsTheirStyleSheetsPaintedThem_data()
    {
        using Make = std::function<QWidget*(bool sheet)>;
        // Each row holds a function and not a widget, since the test needs two separate controls:
        // one with the flat look (false) and one with the style sheet (true).
        QTest::addColumn<Make>("make");
        const QString field =
            u"QLineEdit { background: %1; border: 1px solid %2; border-radius: 10px; "
            u"padding: 12px; color: white; selection-background-color: %3; }"
            u"QLineEdit:focus { border-color: %3; } QLineEdit:disabled { color: %4; }"_s.arg(
                Palette::background.name(), rgba(Palette::stroke), Palette::cyan.name(),
                Palette::muted.name());
        const QString link =
            u"QPushButton { color: %1; border: 1px solid transparent; border-radius: 3px; "
            u"padding: 0; text-align: left; } QPushButton:hover { text-decoration: underline; }"
            u"QPushButton:focus { border-color: %1; } QPushButton:disabled { color: %2; }"_s.arg(
                Palette::cyan.name(), Palette::muted.name());
        const auto disclosure = [](const QColor& colour) {
            return u"QToolButton { border: 1px solid transparent; border-radius: 3px; padding: 0; "
                   u"color: %1; } QToolButton:focus { border-color: %2; }"
                   u"QToolButton:disabled { color: %3; }"_s.arg(colour.name(), Palette::cyan.name(),
                                                                Palette::muted.name());
        };
        QTest::newRow("text field") << Make([field](bool sheet) -> QWidget* {
            auto* edit = new QLineEdit;
            edit->setFont(typeface(14));
            edit->setPlaceholderText(u"https://…"_s);
            if (!sheet) {
                FlatLooks::makeTextField(edit, 12);
                return edit;
            }
            edit->setStyleSheet(field);
            // 13 is the sheet's padding of 12 and its border of 1, above and below the text.
            edit->setMinimumHeight(edit->fontMetrics().height() + 2 * 13);
            return edit;
        });
        for (const bool icon : {false, true}) {
            QTest::newRow(icon ? "link with icon" : "link") << Make([link, icon](bool sheet) {
                QPushButton* button = makeLinkButton(u"Ouvrir le dossier"_s, 12, nullptr);
                if (sheet) {
                    // Takes off the colours the flat look set through the palette, so that those
                    // seen come from the sheet.
                    button->setPalette(QPalette());
                    button->setStyleSheet(link);
                }
                if (icon)
                    button->setIcon(Icons::symbolIcon(u"folder"_s, Palette::cyan, 14));
                return button;
            });
        }
        for (const QColor& colour : {Palette::cyan, Palette::muted}) {
            QTest::newRow(colour == Palette::cyan ? "disclosure" : "muted disclosure")
                << Make([disclosure, colour](bool sheet) {
                       auto* button = new DisclosureButton(u"Seulement un extrait…"_s, 12, colour);
                       if (sheet) {
                           setTextColour(button, colour);
                           button->setStyleSheet(disclosure(colour));
                       }
                       return button;
                   });
        }
    }

    void flatLooksAsTheirStyleSheetsPaintedThem()
    {
        QFETCH(std::function<QWidget*(bool)>, make);
        QWidget card;
        groundAsTheCard(card);
        card.resize(360, 140);
        // Lets the card itself take the focus, which is how the rest state takes it away from both
        // controls.
        card.setFocusPolicy(Qt::StrongFocus);
        QWidget* painted = make(false);
        QWidget* styled = make(true);
        painted->setParent(&card);
        styled->setParent(&card);
        // Equal size hints come first: with different ones the pictures would differ in size, and
        // the window's layout would move as well.
        QCOMPARE(painted->sizeHint(), styled->sizeHint());
        QCOMPARE(painted->minimumSizeHint(), styled->minimumSizeHint());
        // Both are 100 wider than they ask for, so that a difference in how text or icon is
        // aligned in spare room shows.
        painted->setGeometry(QRect(QPoint(10, 10), painted->sizeHint()).adjusted(0, 0, 100, 0));
        styled->setGeometry(QRect(QPoint(10, 75), styled->sizeHint()).adjusted(0, 0, 100, 0));
        const int flashTime = QApplication::cursorFlashTime();
        // A blinking cursor could be shown in one picture and hidden in the other; at 0 it stays
        // shown. The guard puts the flash time back even when a comparison returns early.
        QApplication::setCursorFlashTime(0);
        const auto restore =
            qScopeGuard([flashTime] { QApplication::setCursorFlashTime(flashTime); });
        card.show();
        QVERIFY(QTest::qWaitForWindowActive(&card));
        // Grabs the card around the control and not the control alone, with 2 pixels on each side,
        // so the ground seen through it and anything at its very edge are compared too.
        const auto look = [&card](QWidget* control) {
            QCoreApplication::processEvents();
            return card.grab(control->geometry().marginsAdded(QMargins(2, 2, 2, 2))).toImage();
        };
        // Puts one control into the state and takes its picture before turning to the other,
        // because focus and pointer can be with only one of them at a time.
        const auto both = [&](const std::function<void(QWidget*)>& put) {
            put(painted);
            const QImage first = look(painted);
            put(styled);
            return std::pair{first, look(styled)};
        };
        const auto rest = [&](QWidget*) {
            card.setFocus();
            QTest::mouseMove(&card, QPoint(350, 130));
        };
        auto [plain, plainSheet] = both(rest);
        QCOMPARE(plain, plainSheet);
        // Under the pointer.
        auto [hovered, hoveredSheet] = both([&](QWidget* control) {
            rest(control);
            QTest::mouseMove(control, control->rect().center());
        });
        QCOMPARE(hovered, hoveredSheet);
        // Link buttons underline their text under the pointer. This makes sure the hover took
        // effect, as two controls that both missed it would look alike.
        if (qobject_cast<QPushButton*>(painted))
            QVERIFY(hovered != plain);
        // Reached with Tab, as a keyboard user does.
        auto [focused, focusedSheet] = both([&](QWidget* control) {
            rest(control);
            if (auto* edit = qobject_cast<QLineEdit*>(control)) {
                edit->setText(u"https://exemple.fr/vidéo"_s);
                edit->setSelection(8, 7);
            }
            control->setFocus(Qt::TabFocusReason);
        });
        QCOMPARE(focused, focusedSheet);
        QVERIFY(focused != plain);
        if (auto* button = qobject_cast<QAbstractButton*>(painted);
            button && button->isCheckable()) {
            auto [checked, checkedSheet] = both([&](QWidget* control) {
                rest(control);
                static_cast<QAbstractButton*>(control)->setChecked(true);
            });
            QCOMPARE(checked, checkedSheet);
        }
        // Comes last, as nothing enables the controls again. The text field still holds the text
        // set above, so its dimmed colour is what gets compared.
        auto [disabled, disabledSheet] = both([&](QWidget* control) {
            rest(control);
            control->setEnabled(false);
        });
        QCOMPARE(disabled, disabledSheet);
    }

    // A wrapped label remembers its heights, and forgets them whatever changes its text's
    // layout: it answers as a QLabel in the same state.
    void wrappedLabelMeasuresAsQLabel_data()
    {
        // Each row is a change applied to both labels. Something new that affects a label's height
        // needs a row here, or a height remembered from before it could go unnoticed.
        QTest::addColumn<std::function<void(QLabel&)>>("change");
        const auto row = [](const char* name, std::function<void(QLabel&)> change) {
            QTest::newRow(name) << change;
        };
        row("nothing", [](QLabel&) {});
        row("text", [](QLabel& l) { l.setText(u"Un autre texte, bien plus court"_s); });
        row("font", [](QLabel& l) { l.setFont(typeface(16, QFont::Bold)); });
        row("style", [](QLabel& l) {
            QStyle* style = QStyleFactory::create(u"Windows"_s);
            // setStyle() does not take ownership, so the label is made the style's parent and
            // deletes it.
            style->setParent(&l);
            l.setStyle(style);
        });
        row("margin", [](QLabel& l) { l.setMargin(9); });
        row("indent", [](QLabel& l) { l.setIndent(30); });
        row("contents margins", [](QLabel& l) { l.setContentsMargins(4, 10, 12, 3); });
        row("minimum size", [](QLabel& l) { l.setMinimumHeight(200); });
        row("no wrap", [](QLabel& l) { l.setWordWrap(false); });
        row("rich text", [](QLabel& l) { l.setTextFormat(Qt::RichText); });
        row("selectable", [](QLabel& l) { l.setTextInteractionFlags(Qt::TextSelectableByMouse); });
    }

    void wrappedLabelMeasuresAsQLabel()
    {
        QFETCH(std::function<void(QLabel&)>, change);
        const QString text = u"Colle ton lien, choisis le format et télécharge : <b>tout</b> "
                             u"ce qui tient sur une ligne ou sur plusieurs."_s;
        WrappedLabel wrapped(text);
        QLabel plain(text);
        plain.setWordWrap(true);
        // 120 comes twice, with wider widths in between, so the second answer may come from memory
        // and must still be right. The same widths are asked again after the change, when a height
        // kept from before would show.
        const QList<int> widths{40, 120, 400, 900, 120};
        for (int width : widths)
            QCOMPARE(wrapped.heightForWidth(width), plain.heightForWidth(width));
        change(wrapped);
        change(plain);
        for (int width : widths)
            QCOMPARE(wrapped.heightForWidth(width), plain.heightForWidth(width));
    }

    // A button measured once is measured again for a new text, font or symbol.
    void styledButtonMeasuresWhatItShows()
    {
        const QString text = u"Choisir un autre dossier"_s;
        StyledButton button(StyledButton::Look::quiet, u"Coller"_s);
        // Measured before anything changes, so that there is a remembered size that could wrongly
        // be given again.
        const QSize first = button.sizeHint();
        button.setText(text);
        StyledButton fresh(StyledButton::Look::quiet, text);
        QCOMPARE(button.sizeHint(), fresh.sizeHint());
        // The longer text must give another size than the first, or the comparison above could not
        // tell a new measurement from an old one.
        QVERIFY(button.sizeHint() != first);
        button.setFont(typeface(20, QFont::Bold));
        fresh.setFont(typeface(20, QFont::Bold));
        QCOMPARE(button.sizeHint(), fresh.sizeHint());
        button.setSymbol(u"folder"_s);
        fresh.setSymbol(u"folder"_s);
        QCOMPARE(button.sizeHint(), fresh.sizeHint());
    }

    // A step's badge is painted pixel for pixel as the style sheet it replaces painted it, on
    // the card it stands on.
    void badgeLooksAsItsStyleSheetPaintedIt()
    {
        // The card is a local that becomes the label's parent, so it deletes the label on the way
        // out; that is why the callers can pass a widget made with new and forget it.
        const auto onCard = [](QLabel* label, const QString& sheet = {}) {
            QWidget card;
            groundAsTheCard(card);
            card.resize(30, 30);
            label->setParent(&card);
            label->move(4, 4);
            label->setFont(typeface(10, QFont::Bold));
            setTextColour(label, Palette::cyan);
            label->setStyleSheet(sheet);
            return card.grab().toImage();
        };
        QColor tenth = Palette::cyan;
        tenth.setAlphaF(0.1f);
        for (const QString& number : {u"1"_s, u"2"_s, u"3"_s}) {
            auto* sheet = new QLabel(number);
            sheet->setFixedSize(22, 22);
            sheet->setAlignment(Qt::AlignCenter);
            // A radius of 11 is half of 22, so the sheet draws a full circle, filled with a tenth
            // of the cyan over the card.
            QCOMPARE(onCard(new Badge(number, 22, StepsCard::badgeColour)),
                     onCard(sheet, u"background: %1; border-radius: 11px;"_s.arg(rgba(tenth))));
        }
    }

    // Scroll bars are painted in bands, pixel for pixel as Fusion paints them at once.
    void scrollBarsLookAsFusionPaintsThem_data()
    {
        // The value is within 0 to 1000 and the length in pixels along the bar; the thickness is
        // 14 in each row.
        QTest::addColumn<Qt::Orientation>("orientation");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("window-high, at the top") << Qt::Vertical << 740 << 0 << false;
        QTest::newRow("window-high, midway") << Qt::Vertical << 740 << 400 << false;
        QTest::newRow("window-high, at the end") << Qt::Vertical << 740 << 1000 << false;
        QTest::newRow("slider held") << Qt::Vertical << 740 << 400 << true;
        QTest::newRow("one band and a sliver") << Qt::Vertical << 65 << 10 << false;
        QTest::newRow("sideways") << Qt::Horizontal << 600 << 300 << false;
    }

    void scrollBarsLookAsFusionPaintsThem()
    {
        QFETCH(Qt::Orientation, orientation);
        QFETCH(int, length);
        QFETCH(int, value);
        QFETCH(bool, pressed);
        // Must outlive the bars painted with it, as a widget does not own the style it is given.
        const std::unique_ptr<QStyle> fusion(QStyleFactory::create(u"Fusion"_s));
        const auto paint = [&](QStyle* style) {
            QScrollBar bar(orientation);
            if (style)
                bar.setStyle(style);
            bar.resize(orientation == Qt::Vertical ? QSize(14, length) : QSize(length, 14));
            bar.setRange(0, 1000);
            // A page of 500 on a range of 1000 makes the slider 500 / 1500, a third of its groove.
            // At a value of 400 it reaches from about 27 % to 60 %, so the press at the bar's
            // middle lands on the slider and not on the groove beside it.
            bar.setPageStep(500);
            bar.setValue(value);
            bar.show();
            // QVERIFY cannot be used in a lambda that returns a picture, so a bar that never
            // appeared gives a null one.
            if (!QTest::qWaitForWindowExposed(&bar))
                return QImage();
            if (pressed)
                QTest::mousePress(&bar, Qt::LeftButton, {}, bar.rect().center());
            // Taken while the button is still down; the release follows before the bar goes out of
            // scope.
            const QImage image = bar.grab().toImage();
            if (pressed)
                QTest::mouseRelease(&bar, Qt::LeftButton, {}, bar.rect().center());
            return image;
        };
        const QImage banded = paint(nullptr);
        // Two null pictures are equal, so without this check the comparison would pass when
        // neither bar was shown.
        QVERIFY(!banded.isNull());
        QCOMPARE(banded, paint(fusion.get()));
    }
};

QTEST_MAIN(ContentViewTest)
#include "ContentViewTest.moc"
