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
#include "support/dialog_sizing_world.h"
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

using namespace DialogSizingWorld;

// Every dialog fits its window: texts whole, buttons inside, no scroll bar of its own while there is room.
class TestDialogSizing : public QObject, private Fixture {
    Q_OBJECT
private slots:
    void initTestCase() { setUp(this); }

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
        QTRY_COMPARE_WITH_TIMEOUT(dialog->size(), host.size(), 30000);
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
        QTRY_COMPARE_WITH_TIMEOUT(dialog->size(), app.window.size(), 30000);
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
        QTRY_VERIFY_WITH_TIMEOUT(dialog->isClosed(), 30000);
        delete dialog;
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
        QTRY_COMPARE_WITH_TIMEOUT(unreadable(dialog.get()), QString(), 30000);
        const int tall = dialog->panel()->height();
        host.resize(450, 360);
        QTRY_COMPARE_WITH_TIMEOUT(dialog->size(), host.size(), 30000);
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
        QTRY_VERIFY_WITH_TIMEOUT((dialog = host.findChild<NeumorphicDialogBase*>()), 30000);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTRY_COMPARE_WITH_TIMEOUT(dialog->size(), host.size(), 30000);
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
        QTRY_VERIFY_WITH_TIMEOUT(dialog->panel()->height() > fourWeeks, 30000);
        QTRY_COMPARE_WITH_TIMEOUT(ownHeight(), QString(), 30000);

        dialog->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 30000);
    }
};

QTEST_MAIN(TestDialogSizing)
#include "tst_dialog_sizing.moc"
