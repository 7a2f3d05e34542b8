#pragma once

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

// Every kind of dialog as the sizing tests open them, with long texts, in a window of the app or over a page of a
// context, and what they look at: what is unreadable, the choices Tab reaches, pixels of a colour.
namespace DialogSizingWorld {

// The texts seen clipped, and longer ones, so that titles take two lines and messages many.
inline NeumorphicDialogBase* makeDialog(const QString& kind, QWidget* parent) {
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
inline QString unreadable(NeumorphicDialogBase* dialog) {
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
inline QImage alone(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Pixels within a small distance of a colour.
inline int pixelsNear(const QImage& image, const QColor& colour) {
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

inline Employee someone(int id, const QString& name, const QString& surname) {
    Employee e;
    e.id = id;
    e.companyId = 1;
    e.name = name;
    e.surname = surname;
    e.mobilePhone = QString("33300000%1").arg(id, 2, 10, QChar('0'));
    return e;
}

// The long texts of the kinds that show one: titles of two lines, messages of many.
inline const QString longName = "Massimiliano Bianchi Ferraresi di Castelnuovo";
inline const QString longTitle = "Trasloco della sede principale con tutti gli arredi degli uffici";

// Every kind of dialog of the app, on the dialog base, opened over `page`. The pickers that open through a task
// keep it in `tasks`; one that writes through the app (the calendar's name) uses its context.
inline NeumorphicDialogBase* openKind(const QString& kind, QWidget* page, Notices& notices,
                                      std::vector<QCoro::Task<>>& tasks, AppContext* context) {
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

inline const QStringList allKinds{"operator deletion",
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

inline WidgetThemeFixture* sharedTheme = nullptr;
inline std::shared_ptr<Clock> sharedClock;

// What every test of the dialogs starts from: the soft-shadow theme on the test's application, and the pickers'
// clock fixed on Friday 14 March 2025 at 09:30; the context world puts both back.
class Fixture {
protected:
    void setUp(QObject* test) {
        _theme.install(test);
        sharedTheme = &_theme;
        sharedClock = std::make_shared<FixedClock>(QDateTime(QDate(2025, 3, 14), QTime(9, 30)));
        Clock::setInstance(sharedClock);
    }

    WidgetThemeFixture _theme;
};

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
inline QByteArray countryList() {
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
inline QList<QWidget*> choicesOf(NeumorphicDialogBase* dialog) {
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

} // namespace DialogSizingWorld
