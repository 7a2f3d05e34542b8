// The window's geometry across real starts: each start is a process of its own on an X server with a window
// manager (Xvfb and openbox), where the frame is only known after mapping. Skipped where either is missing.
// In the same way, one start shows the tooltips of the app's controls to a pointer resting on them.
//
// Three layers: the test (offscreen) runs xvfb-run with this program in session mode; the session starts openbox
// and then this program five times in child mode (xcb); each child makes the application's main window as the
// start-up does, restores, shows and closes it and prints where it first showed and where it settled.
#include "core/services/preferences_store.h"
#include "core/services/window_persistence.h"
#include "presentation/app/page.h"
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
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWindow>

#include <cstdio>
#include <optional>

namespace {
const int starts = 5;

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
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

// Where the frame was when the window first showed on screen, framed by the window manager: a later move is a jump
// the user sees.
class FirstShown : public QObject {
public:
    explicit FirstShown(QWindow* window) : _window(window) { window->installEventFilter(this); }
    std::optional<QPoint> frame;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _window && event->type() == QEvent::Expose && !frame && _window->isExposed())
            frame = _window->framePosition();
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
        // Nothing may be written after the restore: give a late event of the window manager the save's whole wait.
        (void)QTest::qWaitFor([&] { return writes.count() > 0; }, WindowPersistence::saveDelayMs * 3);
        say(QStringLiteral("WRITES %1").arg(writes.count()));
    }
    const QPoint frame = window.framePosition();
    say(QStringLiteral("SHOWN %1,%2,%3x%4 SERVER %5 FIRST %6,%7")
            .arg(frame.x())
            .arg(frame.y())
            .arg(window.width())
            .arg(window.height())
            .arg(serverGeometry(window.winId()))
            .arg(first.frame->x())
            .arg(first.frame->y()));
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

// Starts openbox on the display xvfb-run made and waits until it runs; says why not, if it does not.
bool startWindowManager(QProcess& wm, const QString& dir) {
    const QString ready = QDir(dir).filePath(QStringLiteral("wm-ready"));
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start(QStringLiteral("openbox"),
             {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    if (QTest::qWaitFor([&] { return QFile::exists(ready); }, 30000))
        return true;
    say(QStringLiteral("FAIL window manager did not start"));
    return false;
}

// Openbox on the display xvfb-run made, then the child that rests the pointer on the controls.
int tipsSession(const QString& dir) {
    QProcess wm;
    if (!startWindowManager(wm, dir))
        return 1;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--tips-child")});
    if (!child.waitForFinished(120000)) {
        say(QStringLiteral("FAIL the window with tooltips hangs"));
        child.kill();
        child.waitForFinished();
        return 1;
    }
    std::fputs(child.readAllStandardOutput().constData(), stdout);
    std::fflush(stdout);
    wm.terminate();
    wm.waitForFinished(10000);
    return child.exitCode();
}

// Openbox on the display xvfb-run made, then the starts one after the other.
int session(const QString& dir, const QStringList& moveArgs) {
    QProcess wm;
    if (!startWindowManager(wm, dir))
        return 1;
    for (int i = 0; i < starts; ++i) {
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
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
            return 1;
        }
        const QStringList lines = QString::fromUtf8(start.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        for (const QString& line : lines)
            say(QStringLiteral("START %1 %2").arg(i).arg(line));
    }
    wm.terminate();
    wm.waitForFinished(10000);
    return 0;
}
} // namespace

Q_DECLARE_METATYPE(std::optional<double>)

class TestWindowFrame : public QObject {
    Q_OBJECT

private slots:
    void fiveStartsUnderAWindowManager_data();
    void fiveStartsUnderAWindowManager();
    void tooltipsShowOnHover();
};

namespace {
// The tools a real window needs here; why not, when one is missing.
QString missingDisplayTool() {
    for (const char* tool : {"xvfb-run", "Xvfb", "xauth", "openbox"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return QStringLiteral("%1 is not installed: no X server with a window manager to start the window under "
                                  "(tools/debian-packages.txt lists it)")
                .arg(QString::fromLatin1(tool));
    return {};
}
} // namespace

// Under a window manager without a compositor, a pointer resting on a control shows its tooltip: in the page and in
// a dialog over it, on a text cut to its room (the whole text) and on buttons.
void TestWindowFrame::tooltipsShowOnHover() {
    if (const QString missing = missingDisplayTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));
    TempStore dir;
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QStringLiteral("xvfb-run"),
              {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24 -nolisten tcp"),
               QCoreApplication::applicationFilePath(), QStringLiteral("--tips-session"), dir.path()});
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
    QTest::addColumn<std::optional<double>>("x");
    QTest::addColumn<std::optional<double>>("y");
    QTest::addColumn<std::optional<QPoint>>("moveTo");
    // Where the frame must be on every start (none: centred) and the content's size.
    QTest::addColumn<std::optional<QPoint>>("frame");
    QTest::addColumn<QSize>("size");
    const std::optional<double> none;
    const std::optional<QPoint> centred;
    QTest::newRow("first start") << none << none << centred << centred << QSize(1200, 800);
    QTest::newRow("saved bounds") << std::optional(38.0) << std::optional(57.0) << centred
                                  << std::optional(QPoint(38, 57)) << QSize(900, 650);
    QTest::newRow("saved at the first start's size")
        << std::optional(38.0) << std::optional(57.0) << centred << std::optional(QPoint(38, 57)) << QSize(1200, 800);
    QTest::newRow("title bar above the screen")
        << std::optional(38.0) << std::optional(-31.0) << centred << std::optional(QPoint(38, 0)) << QSize(900, 650);
    QTest::newRow("moved, then restarted")
        << std::optional(38.0) << std::optional(57.0) << std::optional(QPoint(240, 130))
        << std::optional(QPoint(240, 130)) << QSize(900, 650);
}

void TestWindowFrame::fiveStartsUnderAWindowManager() {
    QFETCH(std::optional<double>, x);
    QFETCH(std::optional<double>, y);
    QFETCH(std::optional<QPoint>, moveTo);
    QFETCH(std::optional<QPoint>, frame);
    QFETCH(QSize, size);
    if (const QString missing = missingDisplayTool(); !missing.isEmpty())
        QSKIP(qPrintable(missing));

    TempStore dir;
    {
        PreferencesStore prefs(dir.filePath(QStringLiteral("prefs.json")));
        if (x && y) {
            prefs.setDouble(WindowPersistence::xKey, *x);
            prefs.setDouble(WindowPersistence::yKey, *y);
            prefs.setDouble(WindowPersistence::widthKey, size.width());
            prefs.setDouble(WindowPersistence::heightKey, size.height());
        }
    }
    QStringList args{QStringLiteral("-a"),
                     QStringLiteral("-s"),
                     QStringLiteral("-screen 0 1600x1000x24 -nolisten tcp"),
                     QCoreApplication::applicationFilePath(),
                     QStringLiteral("--session"),
                     dir.path()};
    if (moveTo)
        args << QString::number(moveTo->x()) << QString::number(moveTo->y());
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.start(QStringLiteral("xvfb-run"), args);
    QVERIFY(run.waitForFinished(240000));
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    QVERIFY2(run.exitCode() == 0 && !out.contains(QStringLiteral("FAIL")), qPrintable(out));
    qInfo().noquote() << out;

    QStringList shown;
    QStringList server;
    QStringList writes;
    QStringList firstShown;
    const QRegularExpression line(QStringLiteral("^START (\\d) SHOWN (\\S+) SERVER (\\S+) FIRST (\\S+)$"),
                                  QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        shown << m.captured(2);
        server << m.captured(3);
        firstShown << m.captured(4);
    }
    const QRegularExpression written(QStringLiteral("^START (\\d) WRITES (\\d+)$"),
                                     QRegularExpression::MultilineOption);
    for (auto it = written.globalMatch(out); it.hasNext();)
        writes << it.next().captured(2);
    QVERIFY2(shown.size() == starts, qPrintable(out));

    // Not one pixel of drift from one start to the next, as Qt and as the X server see it.
    for (int i = 1; i < starts; ++i) {
        QVERIFY2(shown[i] == shown[1], qPrintable(out));
        QVERIFY2(server[i] == server[1], qPrintable(out));
    }
    // Placed once: where it first showed is where it stays (the move of the first start is the user's).
    for (int i = moveTo ? 1 : 0; i < starts; ++i)
        QVERIFY2(shown[i].startsWith(firstShown[i] + ","), qPrintable(out));
    // And nothing stored after a restore.
    for (const QString& n : std::as_const(writes))
        QVERIFY2(n == QStringLiteral("0"), qPrintable(out));
    const QRegularExpression parts(QStringLiteral("(-?\\d+),(-?\\d+),(\\d+)x(\\d+)"));
    const auto first = parts.match(shown[moveTo ? 1 : 0]);
    QCOMPARE(QSize(first.captured(3).toInt(), first.captured(4).toInt()), size);
    const QPoint at(first.captured(1).toInt(), first.captured(2).toInt());
    if (frame) {
        QCOMPARE(at, *frame);
    } else {
        // Centred on the 1600 x 1000 screen, the frame counted in (a title bar of a few tens of pixels).
        const QPoint centre = at + QPoint(size.width() / 2, size.height() / 2);
        QVERIFY2((centre - QPoint(800, 500)).manhattanLength() <= 40, qPrintable(out));
    }
    if (!moveTo)
        QVERIFY2(shown[0] == shown[1] && server[0] == server[1], qPrintable(out));
    PreferencesStore stored(dir.filePath(QStringLiteral("prefs.json")));
    if (frame) {
        // The stored frame is the one asked for, or the user's move; a clamp stays the restore's own.
        const QPoint expectStored = moveTo ? *moveTo : QPoint(qRound(*x), qRound(*y));
        QCOMPARE(stored.getDouble(WindowPersistence::xKey), std::optional(double(expectStored.x())));
        QCOMPARE(stored.getDouble(WindowPersistence::yKey), std::optional(double(expectStored.y())));
        QCOMPARE(stored.getDouble(WindowPersistence::widthKey), std::optional(double(size.width())));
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
