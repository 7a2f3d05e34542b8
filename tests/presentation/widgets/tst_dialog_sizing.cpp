#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "presentation/app/closing_note.h"
#include "presentation/app/notices.h"
#include "presentation/pages/calendar_register/calendar_edit_dialog.h"
#include "presentation/pages/documents/document_metadata_dialog.h"
#include "presentation/pages/editor/duplicate_conflicts_dialog.h"
#include "presentation/pages/editor/engagement_type_edit_dialog.h"
#include "presentation/pages/holidays/holiday_edit_dialog.h"
#include "presentation/pages/monthly_calendar/employee_picker_dialog.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/settings_choice_dialog.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/elided_label.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/neumorphic_calendar_selector.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "presentation/widgets/pickers/neumorphic_company_selector.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_nations_selector.h"
#include "presentation/widgets/pickers/neumorphic_time_selector.h"
#include "presentation/widgets/pickers/resource_selector.h"
#include "support/fake_holiday_server.h"
#include "support/page_test_context.h"
#include "support/widget_theme_fixture.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>
#include <vector>

namespace {

// The texts seen clipped, and longer ones, so that titles take two lines and messages many.
NeumorphicDialogBase* makeDialog(const QString& kind, QWidget* parent) {
    if (kind == "phone in use" || kind == "reconnect" || kind == "long both") {
        NeumorphicConfirmAlert::Options o;
        o.cancelText = "Annulla";
        if (kind == "phone in use") {
            o.title = "Numero di cellulare già in uso";
            o.message = "Questo numero di cellulare risulta già associato a un altro account. Vuoi continuare lo "
                        "stesso e creare una nuova azienda?";
            o.confirmText = "Continua";
            o.confirmIcon = Icons::check;
        } else if (kind == "reconnect") {
            o.title = "Ricollega o Cambia Account";
            o.message = "Stai per ricollegare l'account Google Drive.\n\nATTENZIONE: Se cambi account Google, i "
                        "documenti caricati in precedenza potrebbero non essere più accessibili tramite "
                        "l'app.\n\nVuoi procedere?";
            o.confirmText = "Procedi";
            o.confirmIcon = Icons::delete_forever;
        } else {
            o.title = "Aggiorna Duplicati di una serie molto lunga di interventi ripetuti";
            o.message = QString("Questo intervento fa parte di una serie duplicata. ").repeated(8) +
                        "\nVuoi applicare le modifiche anche a tutti gli altri interventi della serie?";
            o.confirmText = "Si, tutti gli interventi della serie";
            o.cancelText = "No, solo questo intervento";
        }
        return new NeumorphicConfirmAlert(o, parent);
    }
    if (kind == "one button") {
        NeumorphicConfirmAlert::Options o;
        o.title = "Numero di cellulare già in uso";
        o.message = "Il numero di cellulare 3331234567 è già utilizzato dall'operatore \"Mario Rossi\".\n\nNon è "
                    "possibile avere due operatori con lo stesso numero di cellulare.";
        o.confirmText = "Ottimo";
        o.showCancel = false;
        return new NeumorphicConfirmAlert(o, parent);
    }
    if (kind == "delete company" || kind == "delete operator") {
        NeumorphicConfirmCode::Options o;
        o.title = kind == "delete company" ? "Elimina Azienda" : "Elimina Operatore Mario Bianchi Ferraresi";
        o.message = "ATTENZIONE: L'azienda verrà eliminata. Di conseguenza tutti i dati relativi all'azienda saranno "
                    "eliminati definitivamente.\nQuesta azione è irreversibile.";
        o.codeLength = kind == "delete company" ? 5 : 4;
        return new NeumorphicConfirmCode(o, parent);
    }
    return new NeumorphicDuplicateDeleteAlert(parent);
}

// Everything that keeps a dialog's content from being read whole: a text cut or elided by its own rectangle, a
// widget reaching out of the scrolled content, content wider than its view, a part out of reach of the scrolling,
// a button smaller than its size hint. Empty when all is well.
QString unreadable(NeumorphicDialogBase* dialog) {
    QStringList faults;
    QWidget* panel = dialog->panel();
    if (!dialog->rect().contains(panel->geometry()))
        faults << QString("panel %1 outside the dialog %2")
                      .arg(QDebug::toString(panel->geometry()), QDebug::toString(dialog->rect()));
    QScrollArea* area = dialog->contentScrollArea();
    QWidget* content = area->widget();
    if (content->width() > area->viewport()->width())
        faults << QString("content %1 wider than its view %2").arg(content->width()).arg(area->viewport()->width());
    const int hidden = content->height() - area->viewport()->height();
    if (hidden > 0 && area->verticalScrollBar()->maximum() < hidden)
        faults << QString("%1 px of content out of reach").arg(hidden);

    auto within = [&](QWidget* w) {
        const QRect box(w->mapTo(content, QPoint(0, 0)), w->size());
        if (!content->rect().contains(box))
            faults << QString("%1 reaches out of the content").arg(w->metaObject()->className());
    };
    // A list of its own scrolls its rows, and a one-line label that elides is cut by design (its tooltip has it).
    const auto inList = [content](QWidget* w) {
        for (QWidget* p = w->parentWidget(); p && p != content; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p))
                return true;
        return false;
    };
    for (QLabel* label : content->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(dialog) || label->text().isEmpty() || inList(label) ||
            dynamic_cast<ElidedLabel*>(label))
            continue;
        within(label);
        const QRect box = label->contentsRect();
        const int flags = int(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : Qt::TextSingleLine);
        const QRect needed = label->fontMetrics().boundingRect(box, flags, label->text());
        if (needed.width() > box.width() || needed.height() > box.height())
            faults << QString("\"%1\" needs %2x%3 in %4x%5")
                          .arg(label->text().left(30))
                          .arg(needed.width())
                          .arg(needed.height())
                          .arg(box.width())
                          .arg(box.height());
    }
    for (NeumorphicText* title : content->findChildren<NeumorphicText*>()) {
        within(title);
        // The dialogs' title: 20 px, bold, wrapped in the rectangle less its 2 px emboss margin.
        QFont font = title->font();
        font.setPixelSize(20);
        font.setBold(true);
        const QRect box = title->rect().adjusted(2, 2, -2, -2);
        const QRect needed = QFontMetrics(font).boundingRect(box, Qt::AlignCenter | Qt::TextWordWrap, title->text());
        if (needed.width() > box.width() || needed.height() > box.height())
            faults << QString("title \"%1\" needs %2x%3 in %4x%5")
                          .arg(title->text())
                          .arg(needed.width())
                          .arg(needed.height())
                          .arg(box.width())
                          .arg(box.height());
    }
    for (NeumorphicButton* button : content->findChildren<NeumorphicButton*>()) {
        // A view not shown (a page of a stack) is not read, and a list's rows scroll within the list.
        if (!button->isVisibleTo(dialog) || inList(button))
            continue;
        within(button);
        const QSize hint = button->sizeHint();
        if (button->width() < hint.width() || button->height() < hint.height())
            faults << QString("button \"%1\" %2x%3 below its hint %4x%5")
                          .arg(button->text())
                          .arg(button->width())
                          .arg(button->height())
                          .arg(hint.width())
                          .arg(hint.height());
    }
    return faults.join("; ");
}

// The pixels of a widget painted alone on a transparent image.
QImage alone(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels within a small distance of a colour.
int pixelsNear(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && std::abs(c.red() - colour.red()) < 24 && std::abs(c.green() - colour.green()) < 24 &&
                std::abs(c.blue() - colour.blue()) < 24)
                ++count;
        }
    return count;
}

template <class T> QCoro::Task<> awaitInto(QCoro::Task<std::optional<T>> task, bool* ended) {
    co_await task;
    if (ended)
        *ended = true;
}

Employee someone(int id, const QString& name, const QString& surname) {
    Employee e;
    e.id = id;
    e.companyId = 1;
    e.name = name;
    e.surname = surname;
    e.mobilePhone = QString("33300000%1").arg(id, 2, 10, QChar('0'));
    return e;
}

// The long texts of the kinds that show one: titles of two lines, messages of many.
const QString longName = "Massimiliano Bianchi Ferraresi di Castelnuovo";
const QString longTitle = "Trasloco della sede principale con tutti gli arredi degli uffici";

// Every kind of dialog of the app, on the dialog base, opened over `page`. The pickers that open through a task
// keep it in `tasks`; one that writes through the app (the calendar's name) uses its context.
NeumorphicDialogBase* openKind(const QString& kind, QWidget* page, Notices& notices, std::vector<QCoro::Task<>>& tasks,
                               AppContext* context) {
    NeumorphicDialogBase* dialog = nullptr;
    const QDateTime march(QDate(2025, 3, 14), QTime(9, 30));
    if (kind == "operator deletion") {
        NeumorphicConfirmCode::Options o;
        o.title = "Elimina Operatore";
        o.message = "Sei sicuro di voler eliminare questo operatore? Questa azione non può essere annullata.";
        o.codeLength = 4;
        dialog = new NeumorphicConfirmCode(o, page);
    } else if (kind == "question" || kind == "delete code" || kind == "series delete") {
        dialog = makeDialog(kind == "question" ? "long both" : kind == "delete code" ? "delete operator" : kind, page);
    } else if (kind == "conflict") {
        QList<ConflictCheckResult::EmployeeConflict> employees;
        QList<ConflictCheckResult::VehicleConflict> vehicles;
        for (int i = 0; i < 3; ++i) {
            Engagement busy;
            busy.id = i + 1;
            busy.title = longTitle;
            busy.dateIni = QDateTime(QDate(2026, 3, 16), QTime(8, 0));
            busy.dateEnd = QDateTime(QDate(2026, 3, 16), QTime(10, 30));
            employees.append({someone(i + 1, "Massimiliano", "Bianchi Ferraresi"), busy});
            Vehicle v;
            v.id = i + 1;
            v.name = "Furgone grande con sponda idraulica";
            vehicles.append({v, busy});
        }
        dialog = new NeumorphicCheckConflict(ConflictCheckResult(employees, vehicles), {}, std::nullopt, page);
    } else if (kind == "duplicate conflicts") {
        QList<DuplicateConflictsDialog::Day> days;
        for (int i = 0; i < 4; ++i)
            days.append({QDate(2025, 3, 10 + i), 2, 1});
        dialog = new DuplicateConflictsDialog(days, 3, page);
    } else if (kind == "busy") {
        dialog = new BusyDialog(page);
    } else if (kind == "settings choice") {
        dialog = new SettingsChoiceDialog(
            "Pagina predefinita dopo l'accesso al programma di pianificazione",
            {{"Dashboard", "dashboard"}, {"Calendario Veicoli", "vehicles"}, {"Calendario Operatori", "employees"}},
            "dashboard", QColor(Qt::gray), page);
    } else if (kind == "holiday") {
        dialog = new HolidayEditDialog(
            std::nullopt, {QColor(Qt::blue), QColor(Qt::gray)},
            [](HolidayDraft) -> QCoro::Task<HolidayChange> {
                HolidayChange none;
                co_return none;
            },
            notices, page);
    } else if (kind == "engagement type") {
        dialog = new EngagementTypeEditDialog(
            std::nullopt, QColor(Qt::red),
            [](QString, QColor) -> QCoro::Task<bool> {
                bool saved = false;
                co_return saved;
            },
            std::nullopt, std::nullopt, page);
    } else if (kind == "document details") {
        dialog = new DocumentMetadataDialog(true, longTitle, std::nullopt, Clock::instance(), page);
    } else if (kind == "date") {
        tasks.push_back(awaitInto(NeumorphicDateSelector::pick(page, "Seleziona Data", march), nullptr));
    } else if (kind == "days") {
        tasks.push_back(awaitInto(NeumorphicMultiDateSelector::pick(page, "Duplica Intervento", {march}, {}), nullptr));
    } else if (kind == "time") {
        dialog = new NeumorphicTimeSelector(QTime(9, 30), page);
    } else if (kind == "calendars") {
        QList<Calendar> calendars;
        for (int i = 1; i <= 6; ++i)
            calendars.append({i, 1, QString("Calendario %1").arg(i)});
        dialog = new NeumorphicCalendarSelector(calendars, {0}, page);
    } else if (kind == "colour") {
        QList<EngagementType> types;
        EngagementType type;
        type.id = 1;
        type.description = "Trasloco";
        type.color = "#FF2196F3";
        types.append(type);
        dialog = new NeumorphicColorPickerDialog(QColor(0xFF2196F3), types, page);
    } else if (kind == "operators") {
        QList<Employee> employees;
        for (int i = 1; i <= 12; ++i)
            employees.append(someone(i, "Mario", QString("Rossi %1").arg(i)));
        dialog = new ResourceSelector(employees, {2}, page);
    } else if (kind == "companies") {
        QList<CompanyAccount> accounts;
        for (int i = 1; i <= 3; ++i) {
            CompanyAccount account;
            account.employee = someone(i, "Mario", "Rossi");
            account.company.id = i;
            account.company.companyName = QString("Trasporti Demo %1 Srl").arg(i);
            accounts.append(account);
        }
        dialog = new NeumorphicCompanySelector(accounts, page);
    } else if (kind == "calendar name") {
        Calendar calendar{4, 1, "Traslochi e sgomberi di cantine, solai e magazzini"};
        dialog = new CalendarEditDialog(*context, 1, calendar, QColor(Qt::blue), QColor(Qt::gray), page);
    } else if (kind == "countries") {
        // The list as the public-holiday service answers it (see AppWindow::open).
        dialog = new NeumorphicNationsSelector([](const NagerCountry&) {}, page);
    } else if (kind == "closing note") {
        ClosingNote* note = ClosingNote::open(page);
        note->showEnded(false);
        return note;
    } else if (kind == "operator picker") {
        QList<Employee> employees;
        for (int i = 1; i <= 4; ++i)
            employees.append(someone(i, "Massimiliano", QString("Bianchi Ferraresi %1").arg(i)));
        dialog = new EmployeePickerDialog(employees, 2, std::nullopt, page->window()->height(), page);
    }
    if (dialog) {
        dialog->open();
        return dialog;
    }
    const auto shown = page->window()->findChildren<NeumorphicDialogBase*>();
    return shown.isEmpty() ? nullptr : shown.last();
}

const QStringList allKinds{"operator deletion",
                           "question",
                           "delete code",
                           "series delete",
                           "conflict",
                           "duplicate conflicts",
                           "busy",
                           "settings choice",
                           "holiday",
                           "engagement type",
                           "document details",
                           "date",
                           "days",
                           "time",
                           "calendars",
                           "colour",
                           "operators",
                           "companies",
                           "operator picker",
                           "calendar name",
                           "countries",
                           "closing note"};

WidgetThemeFixture* sharedTheme = nullptr;
std::shared_ptr<Clock> sharedClock;

// The app's world for a dialog that writes through it (the calendar's name): the stand-in service and a context
// over it. The context points the process-wide theme, preferences and clock at its own and clears them as it goes:
// the fixture's are put back, for the dialog and after it.
struct ContextWorld {
    ContextWorld() { restore(); }
    ~ContextWorld() {
        world.reset();
        restore();
    }
    static void restore() {
        PreferencesStore::setInstance(sharedTheme->store());
        ThemeProvider::setInstance(sharedTheme->provider());
        Clock::setInstance(sharedClock);
    }
    std::unique_ptr<PageTestContext> world = std::make_unique<PageTestContext>();
};

// The country list of the public-holiday service, long names among them.
QByteArray countryList() {
    QStringList rows;
    for (const char* name : {"Italy", "Austria", "South Georgia and the South Sandwich Islands",
                             "Saint Vincent and the Grenadines", "Bosnia and Herzegovina", "France", "Germany"})
        rows << QString(R"({"countryCode":"%1","name":"%2"})").arg(QString(name).left(2).toUpper(), name);
    for (int i = 0; i < 30; ++i)
        rows << QString(R"({"countryCode":"Z%1","name":"Paese %2"})").arg(QChar('A' + i % 26)).arg(i);
    return "[" + rows.join(",").toUtf8() + "]";
}

// The window as the app has one: a main window whose layout holds the page a dialog is opened from, with the
// window's notices. A child of a widget with a layout is first laid out at Qt's first size for children, 100 x 30,
// which is where a dialog's content once took a scroll bar that it kept.
struct AppWindow {
    explicit AppWindow(QSize size) {
        window.resize(size);
        page = new QWidget;
        window.setCentralWidget(page);
        notices = new Notices(page);
        window.show();
    }
    // A dialog of the kind over the page, with what it reads or writes through.
    NeumorphicDialogBase* open(const QString& kind) {
        if (kind == "calendar name")
            world = std::make_unique<ContextWorld>();
        if (kind == "countries") {
            countries = std::make_unique<FakeHolidayServer>();
            countries->answer(200, countryList());
            countries->install();
        }
        NeumorphicDialogBase* dialog =
            openKind(kind, page, *notices, tasks, world ? world->world->context.get() : nullptr);
        if (kind == "countries") {
            auto* selector = static_cast<NeumorphicNationsSelector*>(dialog);
            if (!QTest::qWaitFor([selector] { return selector->view() == NeumorphicNationsSelector::View::List; },
                                 30000))
                return nullptr;
        }
        return dialog;
    }

    // Gone last: the dialogs over the window use them to the end.
    std::unique_ptr<ContextWorld> world;
    std::unique_ptr<FakeHolidayServer> countries;
    QMainWindow window;
    QWidget* page;
    Notices* notices;
    std::vector<QCoro::Task<>> tasks;
};

// Every control of the dialog a click or a tap acts on.
QList<QWidget*> choicesOf(NeumorphicDialogBase* dialog) {
    QList<QWidget*> out;
    for (QWidget* w : dialog->panel()->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(dialog) || !w->isEnabled())
            continue;
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractItemView*>(w) || qobject_cast<AppNeumorphicSwitch*>(w))
            out << w;
    }
    return out;
}

} // namespace

class TestDialogSizing : public QObject {
    Q_OBJECT

private:
    WidgetThemeFixture _theme;

private slots:
    void initTestCase() {
        _theme.install(this);
        sharedTheme = &_theme;
        sharedClock = std::make_shared<FixedClock>(QDateTime(QDate(2025, 3, 14), QTime(9, 30)));
        Clock::setInstance(sharedClock);
    }

    // Each kind of confirmation dialog with long texts, in the smallest window and in an ordinary one: every text is
    // shown whole at its own height, every button at its size hint, and what the window cannot hold scrolls.
    void longTextsAreShownWhole_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("window");
        for (const char* kind : {"phone in use", "reconnect", "long both", "one button", "delete company",
                                 "delete operator", "series delete"}) {
            QTest::newRow(qPrintable(QString("%1, 450x400").arg(kind))) << QString(kind) << QSize(450, 400);
            QTest::newRow(qPrintable(QString("%1, 1024x768").arg(kind))) << QString(kind) << QSize(1024, 768);
        }
    }
    void longTextsAreShownWhole() {
        QFETCH(QString, kind);
        QFETCH(QSize, window);
        QWidget host;
        host.resize(window);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        std::unique_ptr<NeumorphicDialogBase> dialog(makeDialog(kind, &host));
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_COMPARE(dialog->size(), host.size());
        QTRY_COMPARE_WITH_TIMEOUT(unreadable(dialog.get()), QString(), 30000);
        // Centred, and as tall as its content unless the window is lower than that.
        const QRect panel = dialog->panel()->geometry();
        QVERIFY(std::abs(panel.center().x() - dialog->rect().center().x()) <= 1);
        QVERIFY(std::abs(panel.center().y() - dialog->rect().center().y()) <= 1);
        if (dialog->contentScrollArea()->verticalScrollBar()->maximum() > 0)
            QVERIFY2(panel.height() >= window.height() - 2 * 24 - 1, "scrolls although the window has room");
        if (window.height() >= 768)
            QCOMPARE(dialog->contentScrollArea()->verticalScrollBar()->maximum(), 0);
    }

    // Every kind of dialog, opened from a page of a main window as the app opens them, at 800 x 600 and 1200 x 800:
    // as tall as its content with no scroll bar of its own while the window has room, every button whole inside
    // its panel and every text whole; a window lower than the content scrolls it.
    void everyKindFitsItsWindow_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QSize>("window");
        for (const QString& kind : allKinds)
            for (const QSize size : {QSize(800, 600), QSize(1200, 800)})
                QTest::newRow(qPrintable(QString("%1, %2x%3").arg(kind).arg(size.width()).arg(size.height())))
                    << kind << size;
    }
    void everyKindFitsItsWindow() {
        QFETCH(QString, kind);
        QFETCH(QSize, window);
        AppWindow app(window);
        QVERIFY(QTest::qWaitForWindowExposed(&app.window));
        NeumorphicDialogBase* dialog = app.open(kind);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE(dialog->size(), app.window.size());
        QScrollArea* area = dialog->contentScrollArea();
        QScrollBar* bar = area->verticalScrollBar();
        const auto fits = [&]() -> QString {
            const QRect panel = dialog->panel()->geometry();
            const bool room = panel.height() < dialog->height() - 2 * 24 - 1;
            if (room && (bar->maximum() > 0 || bar->isVisible()))
                return QString("scrolls (%1 px, bar %2) in a panel of %3 with room for more")
                    .arg(bar->maximum())
                    .arg(bar->isVisible())
                    .arg(panel.height());
            if (bar->maximum() == 0) {
                QWidget* viewport = area->viewport();
                for (QWidget* button : choicesOf(dialog)) {
                    if (!qobject_cast<QAbstractButton*>(button) || !area->widget()->isAncestorOf(button))
                        continue;
                    const QRect shown(button->mapTo(viewport, QPoint(0, 0)), button->size());
                    // A button inside a list of its own scrolls with that list.
                    bool inList = false;
                    for (QWidget* w = button->parentWidget(); w && w != area->widget(); w = w->parentWidget())
                        inList = inList || qobject_cast<QAbstractScrollArea*>(w);
                    if (!inList && !viewport->rect().contains(shown))
                        return QString("\"%1\" at %2 outside its panel's %3")
                            .arg(static_cast<QAbstractButton*>(button)->text(), QDebug::toString(shown),
                                 QDebug::toString(viewport->rect()));
                }
            }
            return unreadable(dialog);
        };
        QTRY_COMPARE_WITH_TIMEOUT(fits(), QString(), 30000);
        dialog->dismiss();
        QTRY_VERIFY(dialog->isClosed());
        delete dialog;
    }

    // Every kind is usable by keys alone: Tab goes round every choice it holds (the rows of its lists and pickers
    // too) without leaving it, and the one with the focus shows a ring that the others do not.
    void tabReachesEveryChoice_data() {
        QTest::addColumn<QString>("kind");
        for (const QString& kind : allKinds)
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void tabReachesEveryChoice() {
        QFETCH(QString, kind);
        AppWindow app(QSize(1200, 800));
        QVERIFY(QTest::qWaitForWindowActive(&app.window));
        NeumorphicDialogBase* dialog = app.open(kind);
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()) || kind == "busy" || kind == "closing note");
        const QList<QWidget*> choices = choicesOf(dialog);
        QSet<QWidget*> reached;
        for (int i = 0; i < 3 * choices.size() + 2 && QApplication::focusWidget(); ++i) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(dialog->isAncestorOf(focus),
                     qPrintable(QString("Tab left the dialog for %1").arg(focus->metaObject()->className())));
            // The control in its look with and without the focus, in every theme.
            if (!reached.contains(focus) && focus != dialog && !qobject_cast<QLineEdit*>(focus) &&
                !qobject_cast<QComboBox*>(focus) && !qobject_cast<QAbstractScrollArea*>(focus->parentWidget())) {
                const AppCustomTheme was = _theme.provider()->customTheme();
                for (auto theme :
                     {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon}) {
                    _theme.provider()->setTheme(theme);
                    const QImage focused = focus->grab().toImage();
                    focus->clearFocus();
                    const QImage plain = focus->grab().toImage();
                    focus->setFocus(Qt::TabFocusReason);
                    QVERIFY2(focused != plain, qPrintable(QString("no focus ring on %1 \"%2\" in %3")
                                                              .arg(focus->metaObject()->className(),
                                                                   qobject_cast<QAbstractButton*>(focus)
                                                                       ? static_cast<QAbstractButton*>(focus)->text()
                                                                       : QString(),
                                                                   AppCustomThemes::name(theme))));
                }
                _theme.provider()->setTheme(was);
            }
            reached.insert(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
        }
        for (QWidget* choice : choices) {
            bool got = reached.contains(choice);
            // A field is reached through what holds its text.
            for (QWidget* r : std::as_const(reached))
                got = got || r->focusProxy() == choice || choice->isAncestorOf(r) || r->isAncestorOf(choice);
            QVERIFY2(got, qPrintable(QString("Tab never reaches %1 \"%2\"")
                                         .arg(choice->metaObject()->className(),
                                              qobject_cast<QAbstractButton*>(choice)
                                                  ? static_cast<QAbstractButton*>(choice)->text()
                                                  : choice->objectName())));
        }
        dialog->dismiss();
        QTRY_VERIFY(dialog->isClosed());
        delete dialog;
    }

    // Enter in a form's field presses its default button: the save of the page dialogs, "Elimina" once the code
    // is typed.
    void enterPressesTheDefaultButton_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("Nuova Tipologia") << "engagement type";
        QTest::newRow("Nuova Festività") << "holiday";
        QTest::newRow("Dettagli Documento") << "document details";
        QTest::newRow("Elimina Operatore, code typed") << "delete code";
    }
    void enterPressesTheDefaultButton() {
        QFETCH(QString, kind);
        AppWindow app(QSize(1200, 800));
        QVERIFY(QTest::qWaitForWindowActive(&app.window));
        QStringList asked;
        NeumorphicDialogBase* dialog = nullptr;
        NeumorphicInputField* field = nullptr;
        if (kind == "engagement type") {
            auto* d = new EngagementTypeEditDialog(
                std::nullopt, QColor(Qt::red),
                [&asked](QString description, QColor) -> QCoro::Task<bool> {
                    asked << description;
                    bool saved = true;
                    co_return saved;
                },
                std::nullopt, std::nullopt, app.page);
            field = d->findChild<NeumorphicInputField*>();
            dialog = d;
        } else if (kind == "holiday") {
            auto* d = new HolidayEditDialog(
                std::nullopt, {QColor(Qt::blue), QColor(Qt::gray)},
                [&asked](HolidayDraft draft) -> QCoro::Task<HolidayChange> {
                    asked << draft.name;
                    HolidayChange none;
                    co_return none;
                },
                *app.notices, app.page);
            field = d->findChild<NeumorphicInputField*>();
            dialog = d;
        } else if (kind == "document details") {
            auto* d = new DocumentMetadataDialog(true, QString(), std::nullopt, Clock::instance(), app.page);
            field = d->nameField();
            connect(d, &NeumorphicDialogBase::closed, this, [d, &asked] {
                if (d->result())
                    asked << d->result()->name;
            });
            dialog = d;
        } else {
            NeumorphicConfirmCode::setCodeSource([](int) { return QString("0471"); });
            NeumorphicConfirmCode::Options o;
            o.title = "Elimina Operatore";
            o.message = "Sei sicuro di voler eliminare questo operatore?";
            o.codeLength = 4;
            o.onConfirm = [&asked] { asked << "0471"; };
            dialog = new NeumorphicConfirmCode(o, app.page);
        }
        std::unique_ptr<NeumorphicDialogBase> owned(dialog);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_VERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
        if (field) {
            QLineEdit* editor = field->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setFocus();
            QTest::keyClicks(editor, "Festa del Patrono");
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_COMPARE(asked, QStringList{"Festa del Patrono"});
        } else {
            // Enter on the fresh question is its "Annulla"'s; typed, the code makes it "Elimina"'s.
            QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
            for (QChar digit : QString("0471"))
                QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, QString(digit));
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dialog, Qt::Key_Return);
            QTRY_COMPARE(asked, QStringList{"0471"});
            NeumorphicConfirmCode::setCodeSource({});
        }
        QTRY_VERIFY(dialog->isClosed());
    }

    // The window grows and shrinks under an open dialog: the dialog follows it and its texts stay whole.
    void followsTheWindow() {
        QWidget host;
        host.resize(1024, 768);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        std::unique_ptr<NeumorphicDialogBase> dialog(makeDialog("long both", &host));
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        QTRY_COMPARE(unreadable(dialog.get()), QString());
        const int tall = dialog->panel()->height();
        host.resize(450, 360);
        QTRY_COMPARE(dialog->size(), host.size());
        QTRY_COMPARE_WITH_TIMEOUT(unreadable(dialog.get()), QString(), 30000);
        QVERIFY(dialog->panel()->height() < tall);
        QVERIFY(dialog->contentScrollArea()->verticalScrollBar()->maximum() > 0);
    }

    // The date pickers shown as dialogs take their own height, centred, in a tall window; a month of six weeks
    // makes them taller and nothing spills.
    void pickersAtTheirOwnHeight_data() {
        QTest::addColumn<bool>("multi");
        QTest::newRow("Seleziona Data") << false;
        QTest::newRow("Duplica Intervento") << true;
    }
    void pickersAtTheirOwnHeight() {
        QFETCH(bool, multi);
        QWidget host;
        host.resize(1024, 1000);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        bool ended = false;
        // February 2021: four weeks; March 2021: six.
        const QDateTime february(QDate(2021, 2, 10), QTime(0, 0));
        QCoro::Task<> waiting =
            multi ? awaitInto(NeumorphicMultiDateSelector::pick(&host, "Duplica Intervento", {february}, {}), &ended)
                  : awaitInto(NeumorphicDateSelector::pick(&host, "Seleziona Data", february), &ended);
        NeumorphicDialogBase* dialog = nullptr;
        QTRY_VERIFY((dialog = host.findChild<NeumorphicDialogBase*>()));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE(dialog->size(), host.size());
        MonthGrid* grid = dialog->findChild<MonthGrid*>();
        QVERIFY(grid);
        QCOMPARE(grid->rowCount(), 4);

        auto ownHeight = [&]() -> QString {
            QWidget* panel = dialog->panel();
            const QRect box = panel->geometry();
            if (std::abs(box.center().x() - dialog->rect().center().x()) > 1 ||
                std::abs(box.center().y() - dialog->rect().center().y()) > 1)
                return QString("panel %1 not centred").arg(QDebug::toString(box));
            // The title begins and the buttons end at the panel's padding: no empty band above or below.
            NeumorphicText* title = panel->findChild<NeumorphicText*>();
            const int top = title->mapTo(panel, QPoint(0, 0)).y();
            int bottom = 0;
            for (NeumorphicButton* b : panel->findChildren<NeumorphicButton*>())
                bottom = std::max(bottom, b->mapTo(panel, QPoint(0, b->height())).y());
            if (top > 24 + 2 || panel->height() - bottom > 24 + 2)
                return QString("title at %1, buttons end %2 above the bottom of %3")
                    .arg(top)
                    .arg(panel->height() - bottom)
                    .arg(panel->height());
            return unreadable(dialog);
        };
        QTRY_COMPARE_WITH_TIMEOUT(ownHeight(), QString(), 30000);
        const int fourWeeks = dialog->panel()->height();
        QVERIFY(fourWeeks < host.height() - 200);

        // Through March and April (five weeks) to May (six).
        for (int i = 0; i < 3; ++i)
            QTest::mouseClick(grid->nextButton(), Qt::LeftButton);
        QCOMPARE(grid->rowCount(), 6);
        QTRY_VERIFY(dialog->panel()->height() > fourWeeks);
        QTRY_COMPARE_WITH_TIMEOUT(ownHeight(), QString(), 30000);

        dialog->dismiss();
        QTRY_VERIFY(ended);
    }

    // The conflict dialog: rounded corners of radius 12 and its title on one line, whole at 380.
    void conflictDialogCornersAndTitle() {
        QWidget host;
        host.resize(800, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        Employee person;
        person.id = 1;
        person.name = "Mario";
        person.surname = "Rossi";
        Engagement busy;
        busy.id = 1;
        busy.title = "Trasloco";
        busy.dateIni = QDateTime(QDate(2026, 3, 16), QTime(8, 0));
        busy.dateEnd = QDateTime(QDate(2026, 3, 16), QTime(10, 30));
        QList<ConflictCheckResult::EmployeeConflict> employees;
        employees.append({person, busy});
        const ConflictCheckResult conflicts(employees, {});
        auto* dialog = new NeumorphicCheckConflict(conflicts, {}, std::nullopt, &host);
        std::unique_ptr<NeumorphicCheckConflict> owned(dialog);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE(dialog->size(), host.size());

        QLabel* title = dialog->titleLabel();
        QVERIFY(!title->wordWrap());
        QTRY_VERIFY(title->width() > 0);
        const QFontMetrics fm(title->font());
        QCOMPARE(title->font().pixelSize(), 18);
        QVERIFY2(fm.horizontalAdvance(title->text()) <= title->contentsRect().width(),
                 qPrintable(QString("%1 in %2").arg(fm.horizontalAdvance(title->text())).arg(title->width())));
        QVERIFY(title->height() < 2 * fm.height());

        const QImage shot = dialog->grab().toImage();
        const QRect panel = dialog->panel()->geometry();
        const QColor base = NeumorphicConstants::getBaseColor();
        // The corner pixel is the barrier; 12 px in along the diagonal is the panel.
        QVERIFY(shot.pixelColor(panel.topLeft() + QPoint(1, 1)) != base);
        QVERIFY(shot.pixelColor(panel.bottomRight() - QPoint(1, 1)) != base);
        QCOMPARE(shot.pixelColor(panel.topLeft() + QPoint(12, 12)), base);
        QCOMPARE(shot.pixelColor(panel.topLeft() + QPoint(12, 0)), base);
    }

    // A disabled button looks disabled (flat, its content muted), shows no press and ignores clicks; enabled
    // again, it is as before.
    void disabledButtons_data() {
        QTest::addColumn<bool>("image");
        QTest::newRow("NeumorphicButton \"Elimina\"") << false;
        QTest::newRow("NeumorphicImageButton \"Elimina foto\"") << true;
    }
    void disabledButtons() {
        QFETCH(bool, image);
        const QColor red = QColor::fromRgb(0xCA2A2A);
        QWidget host;
        host.setAttribute(Qt::WA_TranslucentBackground);
        auto* column = new QVBoxLayout(&host);
        int presses = 0;
        QWidget* button = nullptr;
        if (image) {
            auto* bin = new QLabel;
            bin->setPixmap(MaterialIcons::icon(Icons::delete_, red, 28).pixmap(28, 28));
            button = new NeumorphicImageButton([&] { ++presses; }, bin, "Elimina foto", &host);
        } else {
            auto* plain = new NeumorphicButton(Icons::delete_, "Elimina", &host);
            plain->setContentColor(red);
            connect(plain, &QAbstractButton::clicked, this, [&] { ++presses; });
            button = plain;
        }
        column->addWidget(button);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // The window gives its one button the focus, and the focus ring would tell the pictures apart.
        button->clearFocus();

        const QImage enabled = alone(button);
        QVERIFY(pixelsNear(enabled, red) > 20);
        button->setEnabled(false);
        const QImage disabled = alone(button);
        QVERIFY(disabled != enabled);
        QCOMPARE(pixelsNear(disabled, red), 0);

        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(alone(button), disabled);
        QTest::mouseRelease(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(presses, 0);
        if (auto* b = qobject_cast<NeumorphicImageButton*>(button))
            QCOMPARE(b->depth(), 0.0);
        else
            QCOMPARE(static_cast<NeumorphicButton*>(button)->shownDepth(), 0.0);

        button->setEnabled(true);
        QCOMPARE(alone(button), enabled);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(presses, 1);
    }

    // The busy ring's shadow fits its widget, and the modal busy dialog's narrow panel makes room for all of it.
    void busyRingShadowIsWhole() {
        NeumorphicCircularLoader ring(40);
        ring.resize(ring.sizeHint());
        const QImage shot = alone(&ring);
        for (int y = 0; y < shot.height(); ++y) {
            QCOMPARE(qAlpha(shot.pixel(0, y)), 0);
            QCOMPARE(qAlpha(shot.pixel(shot.width() - 1, y)), 0);
        }

        QWidget host;
        host.resize(800, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QPointer<BusyDialog> busy = BusyDialog::open(&host);
        QVERIFY(QTest::qWaitForWindowExposed(busy));
        auto* loader = busy->findChild<NeumorphicCircularLoader*>();
        QWidget* viewport = busy->contentScrollArea()->viewport();
        QTRY_VERIFY(loader->width() >= loader->sizeHint().width());
        const QRect shown(loader->mapTo(viewport, QPoint(0, 0)), loader->size());
        QVERIFY2(viewport->rect().contains(shown), qPrintable(QDebug::toString(shown)));
        BusyDialog::finish(busy);
    }

    // The monthly calendar's operator picker: the picture and the check mark lie inside the raised row, clear of
    // its edge.
    void operatorPickerRowsHoldTheirContent() {
        QList<Employee> employees;
        for (int i = 0; i < 3; ++i) {
            Employee e;
            e.id = i + 1;
            e.name = "Franco";
            e.surname = QString("Bianchi %1").arg(i);
            employees << e;
        }
        EmployeePickerDialog dialog(employees, 2, std::nullopt, 700);
        dialog.resize(800, 700);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        for (int i = 0; i < dialog.rowCount(); ++i) {
            auto* row = static_cast<NeumorphicButton*>(dialog.row(i));
            QTRY_VERIFY(row->height() > 0);
            const QRect surface = row->rect().marginsRemoved(row->surfaceMargins());
            const QRect clear = surface.adjusted(4, 4, -4, -4);
            for (QWidget* part : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!part->isVisible())
                    continue;
                QVERIFY2(clear.contains(part->geometry()),
                         qPrintable(QString("%1 %2 in %3")
                                        .arg(part->metaObject()->className(), QDebug::toString(part->geometry()),
                                             QDebug::toString(surface))));
            }
        }
    }
};

QTEST_MAIN(TestDialogSizing)
#include "tst_dialog_sizing.moc"
