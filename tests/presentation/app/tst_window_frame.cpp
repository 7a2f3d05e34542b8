// The window's geometry across real starts: each start is a process of its own on an X server with a window
// manager (Xvfb and openbox), where a frame is drawn only once a window is mapped. Skipped where either is missing.
// In the same way, one start shows the tooltips of the app's controls to a pointer resting on them.
//
// Three layers: the test (offscreen) runs one session of this program per case, all at once, each on an X server
// of its own; a session starts Xvfb and openbox and then this program five times in child mode (xcb); each child
// makes the application's main window as the start-up does, restores, shows and closes it and prints where it first
// showed, every move it made after, and where it settled.
#include "core/services/preferences_store.h"
#include "presentation/app/page.h"
#include "presentation/app/window_persistence.h"
#include "presentation/main_window.h"
#include "presentation/pages/documents/document_card.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "presentation/pages/monthly_calendar/employee_picker_dialog.h"
#include "presentation/pages/statistics/statistics_speed_dial.h"
#include "support/await_task.h"
#include "support/fake_drive_server.h"
#include "support/page_test_context.h"
#include "support/temp_store.h"

#include <QApplication>

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {
const int starts = 5;
const QSize screenSize(1600, 1000);

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

QString pointText(const QPoint& p) {
    return QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
}

// The client window's place on the root window as the X server has it, when xwininfo is there.
QString serverGeometry(WId id) {
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("xwininfo"));
    if (tool.isEmpty())
        return QStringLiteral("none");
    QProcess info;
    info.start(tool, {QStringLiteral("-id"), QString::number(id)});
    info.waitForFinished(10000);
    const QString out = QString::fromUtf8(info.readAllStandardOutput());
    auto field = [&](const QString& name) {
        const QRegularExpression re(name + QStringLiteral(":\\s*(-?\\d+)"));
        return re.match(out).captured(1);
    };
    return QStringLiteral("%1,%2,%3x%4")
        .arg(field(QStringLiteral("Absolute upper-left X")), field(QStringLiteral("Absolute upper-left Y")),
             field(QStringLiteral("Width")), field(QStringLiteral("Height")));
}

// Where the frame was when the window first showed on screen, framed by the window manager, and every place it
// moved to after: each is a jump the user sees.
class FirstShown : public QObject {
public:
    explicit FirstShown(QWindow* window) : _window(window) { window->installEventFilter(this); }
    std::optional<QPoint> frame;
    QList<QPoint> movedTo;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != _window)
            return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::Expose && !frame && _window->isExposed())
            frame = _window->framePosition();
        else if (event->type() == QEvent::Move && frame) {
            const QPoint now = _window->framePosition();
            if (now != (movedTo.isEmpty() ? *frame : movedTo.last()))
                movedTo << now;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWindow* _window;
};

// One start of the app's main window: made and restored as the start-up does, shown, settled; when asked, a move
// as the user's; then closed.
int child(const QString& dir, std::optional<QPoint> moveTo) {
    PageTestContext t;
    PreferencesStore prefs(QDir(dir).filePath(QStringLiteral("prefs.json")));
    WindowPersistence::setStore(&prefs);
    MainWindow& main = *t.window;
    main.setMinimumSize(WindowPersistence::minimumSize);
    main.resize(WindowPersistence::initialSize);
    main.winId();
    QWindow& window = *main.windowHandle();
    FirstShown first(&window);
    QSignalSpy writes(&prefs, &PreferencesStore::changed);
    awaitTask(WindowPersistence::init(&window));
    if (!QTest::qWaitFor([] { return WindowPersistence::isShown(); }, 30000)) {
        say(QStringLiteral("FAIL never shown"));
        return 1;
    }
    // Under a window manager the window is framed once shown: the frame is what the places below are about.
    if (!QTest::qWaitFor([&] { return !window.frameMargins().isNull() && first.frame; }, 30000)) {
        say(QStringLiteral("FAIL never framed"));
        return 1;
    }
    if (moveTo) {
        window.setFramePosition(*moveTo);
        if (!QTest::qWaitFor([&] { return prefs.getDouble(WindowPersistence::yKey) == double(moveTo->y()); }, 30000)) {
            say(QStringLiteral("FAIL move not saved"));
            return 1;
        }
    } else {
        // Nothing may be written or moved after the restore: give a late event of the window manager the save's
        // whole wait.
        (void)QTest::qWaitFor([&] { return writes.count() > 0; }, WindowPersistence::saveDelayMs * 3);
        say(QStringLiteral("WRITES %1").arg(writes.count()));
        QStringList moves;
        for (const QPoint& p : std::as_const(first.movedTo))
            moves << pointText(p);
        say(QStringLiteral("MOVES ") + (moves.isEmpty() ? QStringLiteral("none") : moves.join(u' ')));
    }
    const QPoint frame = window.framePosition();
    const QMargins m = window.frameMargins();
    say(QStringLiteral("SHOWN %1,%2x%3 SERVER %4 FIRST %5 MARGINS %6,%7,%8,%9")
            .arg(pointText(frame))
            .arg(window.width())
            .arg(window.height())
            .arg(serverGeometry(window.winId()), pointText(*first.frame))
            .arg(m.left())
            .arg(m.top())
            .arg(m.right())
            .arg(m.bottom()));
    main.close();
    WindowPersistence::reset();
    WindowPersistence::setStore(nullptr);
    return 0;
}

// A page with a control that has a tooltip: the statistics' export button.
class TipsPage : public Page {
public:
    explicit TipsPage(AppContext& context) : Page(context) {
        auto* column = new QVBoxLayout(this);
        column->addStretch(1);
        dial = new StatisticsSpeedDial(context.theme(), this);
        column->addWidget(dial, 0, Qt::AlignRight);
    }
    StatisticsSpeedDial* dial;
};

// Rests the real pointer on the widget (the X server moves it and reports the motion, as for a user's mouse) and
// says what tooltip shows, if any.
QString tipOver(QWidget* widget, QPoint at = {}) {
    QCursor::setPos(widget->mapToGlobal(at.isNull() ? widget->rect().center() : at));
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000))
        return QStringLiteral("(none)");
    const QString text = QToolTip::text();
    QCursor::setPos(widget->window()->mapToGlobal(QPoint(2, widget->window()->height() - 2)));
    (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 10000);
    return text;
}

// The window of the app with its controls, a pointer resting on each in turn; one line per control: a page's
// button, then in dialogs over it a document of the company's documents sheet (its name cut to the card, its
// buttons) and an operator of the monthly calendar's picker.
int tipsChild() {
    const QString document = QStringLiteral("Contratto di noleggio del furgone grande con sponda idraulica 2026");
    FakeDriveServer drive;
    const QString root = drive.addFile({"", "Flottaxis App", "application/vnd.google-apps.folder", {}, false, {}});
    nlohmann::ordered_json seed;
    seed["CM01"] = nlohmann::ordered_json::array({{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi"}}});
    seed["CM05"] = nlohmann::ordered_json::array({{{"CM05_ID", 1},
                                                   {"CM05_ID_CM01", 1},
                                                   {"CM05_NAME", document.toStdString()},
                                                   {"CM05_FILE_EXT", "pdf"},
                                                   {"CM05_GDRIVE_FILE_ID", "file-1"}}});
    PageTestContext t(seed);
    t.changeInstallation([&drive](InstallationSettings& settings) {
        settings.driveClientId = drive.clientId;
        settings.driveClientSecret = drive.clientSecret;
        settings.driveAuthBase = settings.driveTokenBase = settings.driveApiBase = drive.baseUrl();
    });
    MainWindow& main = *t.window;
    auto* page = new TipsPage(*t.context);
    t.show(page);
    main.raise();
    main.activateWindow();
    if (!QTest::qWaitForWindowActive(&main, 30000)) {
        say(QStringLiteral("FAIL never active"));
        return 1;
    }
    say(QStringLiteral("TIP export: ") + tipOver(page->dial->mainButton()));

    Company company;
    company.id = 1;
    company.companyName = QStringLiteral("Trasporti Rossi");
    company.googleDriveId = root;
    company.googleDriveToken = drive.issueRefreshToken();
    company.isGoogleDriveActive = true;
    company.storageService = 1;
    Employee admin;
    admin.id = 1;
    admin.companyId = 1;
    admin.name = QStringLiteral("Mario");
    admin.isAdmin = true;
    auto sheetShown = DocumentsBottomSheet::open(*t.context, page, DocumentKind::company(), 1, company, admin);
    DocumentsBottomSheet* sheet = nullptr;
    if (!QTest::qWaitFor(
            [&] {
                sheet = main.findChild<DocumentsBottomSheet*>();
                return sheet && !sheet->isBusy() && sheet->cards().size() == 1 && sheet->cards()[0]->isVisible();
            },
            30000)) {
        say(QStringLiteral("FAIL the documents did not load"));
        return 1;
    }
    DocumentCard* card = sheet->cards()[0];
    for (QLabel* label : card->findChildren<QLabel*>())
        if (!label->toolTip().isEmpty())
            say(QStringLiteral("TIP document name: ") + tipOver(label, QPoint(8, label->height() / 2)));
    for (QAbstractButton* button : card->findChildren<QAbstractButton*>())
        say(QStringLiteral("TIP document button: ") + tipOver(button));
    sheet->dismiss();
    (void)QTest::qWaitFor([&] { return !main.findChild<DocumentsBottomSheet*>(); }, 30000);

    Employee someone;
    someone.id = 1;
    someone.name = QStringLiteral("Massimiliano");
    someone.surname = QStringLiteral("Bianchi Ferraresi di Castelnuovo Monti");
    auto* picker = new EmployeePickerDialog({someone}, std::nullopt, std::nullopt, main.height(), page);
    picker->open();
    if (!QTest::qWaitFor([&] { return picker->row(0)->isVisible() && picker->row(0)->width() > 0; }, 30000)) {
        say(QStringLiteral("FAIL picker never shown"));
        return 1;
    }
    say(QStringLiteral("TIP picker name: ") + tipOver(picker->nameLabel(0)));
    picker->dismiss();
    main.close();
    return 0;
}

// An X server of its own (it names its free display itself, so that sessions run side by side) and openbox on it;
// env gets its display. Says why not, when either does not start.
bool startDisplay(QProcess& server, QProcess& wm, const QString& dir, QProcessEnvironment& env) {
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(screenSize.width()).arg(screenSize.height()),
                  QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    if (!QTest::qWaitFor(
            [&] {
                number += server.readAllStandardOutput();
                return number.contains('\n') || server.state() == QProcess::NotRunning;
            },
            30000) ||
        !number.contains('\n')) {
        say(QStringLiteral("FAIL X server did not start"));
        return false;
    }
    env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(number.trimmed()));
    env.remove(QStringLiteral("XAUTHORITY"));
    // No session bus: without an address, the bus library would try to start one for the display (and leak while it
    // fails), which no window here needs.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));

    const QString ready = QDir(dir).filePath(QStringLiteral("wm-ready"));
    wm.setProcessEnvironment(env);
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start(QStringLiteral("openbox"),
             {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    if (!QTest::qWaitFor([&] { return QFile::exists(ready); }, 30000)) {
        say(QStringLiteral("FAIL window manager did not start"));
        return false;
    }
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return true;
}

void stopDisplay(QProcess& server, QProcess& wm) {
    wm.terminate();
    wm.waitForFinished(10000);
    server.terminate();
    server.waitForFinished(10000);
}

// The child that rests the pointer on the controls, on a display of its own.
int tipsSession(const QString& dir) {
    QProcess server;
    QProcess wm;
    QProcessEnvironment env;
    if (!startDisplay(server, wm, dir, env))
        return 1;
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--tips-child")});
    int status = 0;
    if (!child.waitForFinished(120000)) {
        say(QStringLiteral("FAIL the window with tooltips hangs"));
        child.kill();
        child.waitForFinished();
        status = 1;
    } else {
        status = child.exitCode();
    }
    std::fputs(child.readAllStandardOutput().constData(), stdout);
    std::fflush(stdout);
    stopDisplay(server, wm);
    return status;
}

// A display of its own, then the starts one after the other.
int session(const QString& dir, const QStringList& moveArgs) {
    QProcess server;
    QProcess wm;
    QProcessEnvironment env;
    if (!startDisplay(server, wm, dir, env))
        return 1;
    int status = 0;
    for (int i = 0; i < starts && status == 0; ++i) {
        QProcess start;
        start.setProcessEnvironment(env);
        start.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--child"), dir};
        if (i == 0)
            args << moveArgs;
        start.start(QCoreApplication::applicationFilePath(), args);
        if (!start.waitForFinished(60000)) {
            say(QStringLiteral("FAIL start %1 hangs").arg(i));
            start.kill();
            start.waitForFinished();
            status = 1;
        }
        const QStringList lines = QString::fromUtf8(start.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines)
            say(QStringLiteral("START %1 %2").arg(i).arg(line));
    }
    stopDisplay(server, wm);
    return status;
}

// A stored geometry and where the frame must be at every start.
struct Case {
    const char* name;
    std::optional<QRect> saved;   // the stored frame position and content size; none: nothing stored
    std::optional<QPoint> moveTo; // the user's move during the first start
    std::optional<QPoint> frame;  // none: centred
    std::optional<QSize> size;    // the content's size; none: the screen less the frame
};

const QList<Case>& cases() {
    const std::optional<QPoint> centred;
    const std::optional<QPoint> noMove;
    static const QList<Case> list{
        {"first start", std::nullopt, noMove, centred, QSize(1200, 800)},
        {"saved bounds", QRect(38, 57, 900, 650), noMove, QPoint(38, 57), QSize(900, 650)},
        {"saved at the first start's size", QRect(38, 57, 1200, 800), noMove, QPoint(38, 57), QSize(1200, 800)},
        {"moved, then restarted", QRect(38, 57, 900, 650), QPoint(240, 130), QPoint(240, 130), QSize(900, 650)},
        // A window left hanging over an edge comes back where it was while its title bar can be reached there.
        {"across the bottom edge", QRect(38, 380, 900, 650), noMove, QPoint(38, 380), QSize(900, 650)},
        {"across the right edge", QRect(740, 57, 900, 650), noMove, QPoint(740, 57), QSize(900, 650)},
        {"across the bottom-right corner", QRect(740, 380, 900, 650), noMove, QPoint(740, 380), QSize(900, 650)},
        {"across the left edge", QRect(-40, 57, 900, 650), noMove, QPoint(-40, 57), QSize(900, 650)},
        // A title bar above the screen could not be taken: it comes down to the top edge, and no further.
        {"title bar above the screen", QRect(38, -31, 900, 650), noMove, QPoint(38, 0), QSize(900, 650)},
        {"across the top-left corner", QRect(-40, -31, 900, 650), noMove, QPoint(-40, 0), QSize(900, 650)},
        // Saved on a larger screen: as large as this one, frame and all.
        {"larger than the screen", QRect(10, 10, 1800, 1200), noMove, QPoint(0, 0), std::nullopt},
    };
    return list;
}

// Each case's session: its folder and what it printed.
struct Session {
    std::unique_ptr<TempStore> dir;
    std::unique_ptr<QProcess> process;
    QString out;
};
} // namespace

class TestWindowFrame : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void fiveStartsUnderAWindowManager_data();
    void fiveStartsUnderAWindowManager();
    void tooltipsShowOnHover();

private:
    std::vector<Session> _sessions;
    Session _tips;
};

void TestWindowFrame::initTestCase() {
    for (const char* tool : {"Xvfb", "openbox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed: no X server with a window manager to start the "
                                            "window under (tools/debian-packages.txt lists it)")
                                 .arg(QString::fromLatin1(tool))));
    // The sessions wait far more than they work: all run at once, each on its own server, the tooltips' too.
    _tips.dir = std::make_unique<TempStore>();
    _tips.process = std::make_unique<QProcess>();
    _tips.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    _tips.process->start(QCoreApplication::applicationFilePath(),
                         {QStringLiteral("--tips-session"), _tips.dir->path()});
    std::vector<Session>& sessions = _sessions;
    for (const Case& c : cases()) {
        Session s;
        s.dir = std::make_unique<TempStore>();
        if (c.saved) {
            PreferencesStore prefs(s.dir->filePath(QStringLiteral("prefs.json")));
            prefs.setDouble(WindowPersistence::xKey, c.saved->x());
            prefs.setDouble(WindowPersistence::yKey, c.saved->y());
            prefs.setDouble(WindowPersistence::widthKey, c.saved->width());
            prefs.setDouble(WindowPersistence::heightKey, c.saved->height());
        }
        QStringList args{QStringLiteral("--session"), s.dir->path()};
        if (c.moveTo)
            args << QString::number(c.moveTo->x()) << QString::number(c.moveTo->y());
        s.process = std::make_unique<QProcess>();
        s.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        s.process->start(QCoreApplication::applicationFilePath(), args);
        sessions.push_back(std::move(s));
    }
    for (size_t i = 0; i < sessions.size(); ++i) {
        Session& s = sessions[i];
        QVERIFY2(s.process->waitForFinished(240000), cases()[int(i)].name);
        s.out = QString::fromUtf8(s.process->readAllStandardOutput());
        if (s.process->exitCode() != 0 && !s.out.contains(QStringLiteral("FAIL")))
            s.out += QStringLiteral("\nFAIL session ended with %1").arg(s.process->exitCode());
    }
}

// Under a window manager without a compositor, a pointer resting on a control shows its tooltip: in the page and in
// a dialog over it, on a text cut to its room (the whole text) and on buttons.
void TestWindowFrame::tooltipsShowOnHover() {
    QProcess& run = *_tips.process;
    QVERIFY(run.waitForFinished(240000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    QVERIFY2(run.exitCode() == 0 && !out.contains(QStringLiteral("FAIL")), qPrintable(out));
    QStringList tips;
    const QRegularExpression line(QStringLiteral("^TIP (.*)$"), QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();)
        tips << it.next().captured(1);
    const QStringList expected{
        QStringLiteral("export: Esporta"),
        QStringLiteral("document name: Contratto di noleggio del furgone grande con sponda idraulica 2026"),
        QStringLiteral("document button: Apri Documento"), QStringLiteral("document button: Elimina"),
        QStringLiteral("picker name: Massimiliano Bianchi Ferraresi di Castelnuovo Monti")};
    QVERIFY2(tips == expected, qPrintable(tips.join(QLatin1Char('\n'))));
}

void TestWindowFrame::fiveStartsUnderAWindowManager_data() {
    QTest::addColumn<int>("index");
    for (int i = 0; i < cases().size(); ++i)
        QTest::newRow(cases()[i].name) << i;
}

void TestWindowFrame::fiveStartsUnderAWindowManager() {
    QFETCH(int, index);
    const Case& c = cases()[index];
    QVERIFY(index < int(_sessions.size()));
    const QString out = _sessions[size_t(index)].out;
    QVERIFY2(!out.isEmpty() && !out.contains(QStringLiteral("FAIL")), qPrintable(out));
    qInfo().noquote() << out;

    QStringList shown;
    QStringList server;
    QStringList firstShown;
    QList<QMargins> margins;
    const QRegularExpression line(
        QStringLiteral("^START (\\d) SHOWN (\\S+) SERVER (\\S+) FIRST (\\S+) MARGINS (\\d+),(\\d+),(\\d+),(\\d+)$"),
        QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        shown << m.captured(2);
        server << m.captured(3);
        firstShown << m.captured(4);
        margins << QMargins(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt(), m.captured(8).toInt());
    }
    QStringList writes;
    const QRegularExpression written(QStringLiteral("^START (\\d) WRITES (\\d+)$"),
                                     QRegularExpression::MultilineOption);
    for (auto it = written.globalMatch(out); it.hasNext();)
        writes << it.next().captured(2);
    QStringList moves;
    const QRegularExpression moved(QStringLiteral("^START (\\d) MOVES (.+)$"), QRegularExpression::MultilineOption);
    for (auto it = moved.globalMatch(out); it.hasNext();)
        moves << it.next().captured(2);
    QVERIFY2(shown.size() == starts, qPrintable(out));
    QCOMPARE(moves.size(), c.moveTo ? starts - 1 : starts);

    // Not one pixel of drift from one start to the next, as Qt and as the X server see it.
    for (int i = 1; i < starts; ++i) {
        QVERIFY2(shown[i] == shown[1], qPrintable(out));
        QVERIFY2(server[i] == server[1], qPrintable(out));
    }
    // Placed once, before it showed: where it first showed is where it stays, and it never moved in between (the
    // move of the first start is the user's).
    for (int i = c.moveTo ? 1 : 0; i < starts; ++i)
        QVERIFY2(shown[i].startsWith(firstShown[i] + ","), qPrintable(out));
    for (const QString& m : std::as_const(moves))
        QVERIFY2(m == QStringLiteral("none"), qPrintable(out));
    // And nothing stored after a restore.
    for (const QString& n : std::as_const(writes))
        QVERIFY2(n == QStringLiteral("0"), qPrintable(out));
    const QRegularExpression parts(QStringLiteral("(-?\\d+),(-?\\d+),(\\d+)x(\\d+)"));
    const int settled = c.moveTo ? 1 : 0;
    const auto first = parts.match(shown[settled]);
    const QMargins frameMargins = margins[settled];
    QVERIFY2(!frameMargins.isNull(), qPrintable(out));
    const QSize size(first.captured(3).toInt(), first.captured(4).toInt());
    QCOMPARE(size, c.size.value_or(screenSize.shrunkBy(frameMargins)));
    const QPoint at(first.captured(1).toInt(), first.captured(2).toInt());
    if (c.frame) {
        QCOMPARE(at, *c.frame);
    } else {
        // Centred on the screen, the frame counted in.
        const QRect frame(at, size.grownBy(frameMargins));
        const QPoint offset = frame.center() - QRect(QPoint(), screenSize).center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(out));
    }
    if (!c.moveTo)
        QVERIFY2(shown[0] == shown[1] && server[0] == server[1], qPrintable(out));
    PreferencesStore stored(_sessions[size_t(index)].dir->filePath(QStringLiteral("prefs.json")));
    if (c.saved) {
        // The stored frame is the one asked for, or the user's move; a move or shrink of the restore stays its own.
        const QPoint expectStored = c.moveTo ? *c.moveTo : c.saved->topLeft();
        QCOMPARE(stored.getDouble(WindowPersistence::xKey), std::optional(double(expectStored.x())));
        QCOMPARE(stored.getDouble(WindowPersistence::yKey), std::optional(double(expectStored.y())));
        QCOMPARE(stored.getDouble(WindowPersistence::widthKey), std::optional(double(c.saved->width())));
        QCOMPARE(stored.getDouble(WindowPersistence::heightKey), std::optional(double(c.saved->height())));
    } else {
        QVERIFY(!stored.contains(WindowPersistence::xKey));
    }
}

int main(int argc, char** argv) {
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.value(0) == QStringLiteral("--child")) {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
        std::optional<QPoint> moveTo;
        if (args.size() >= 4)
            moveTo = QPoint(args[2].toInt(), args[3].toInt());
        return child(args.value(1), moveTo);
    }
    if (args.value(0) == QStringLiteral("--tips-child")) {
        QApplication app(argc, argv);
        return tipsChild();
    }
    if (args.value(0) == QStringLiteral("--tips-session")) {
        QCoreApplication app(argc, argv);
        return tipsSession(args.value(1));
    }
    if (args.value(0) == QStringLiteral("--session")) {
        QCoreApplication app(argc, argv);
        return session(args.value(1), args.mid(2));
    }
    QGuiApplication app(argc, argv);
    TestWindowFrame test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_frame.moc"
