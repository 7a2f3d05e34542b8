/*
 * Checks how dialogs and controls are painted and laid out, mostly by rendering them to images or
 * comparing rectangles. Each test shows its widgets in a real window and waits for exposure or
 * layout before measuring, because earlier sizes would not be final. Pixel tests look for the
 * theme's base colour, for a known red or for full transparency. Geometry tests check that a part
 * lies inside the area meant to hold it. The shared fixture is set up once, before the first
 * widget is built.
 */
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

// How dialogs and their parts are drawn: rounded corners, disabled buttons, whole shadows, rows that hold their
// content.
class TestDialogAppearance : public QObject, private Fixture {
    Q_OBJECT
private slots:
    void initTestCase() { setUp(this); }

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
        // Declared after the host, the owner is destroyed first, so the dialog leaves its parent
        // before the host deletes its remaining children.
        std::unique_ptr<NeumorphicCheckConflict> owned(dialog);
        dialog->open();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        // The dialog covers its host, and the panel's place is settled only once the sizes agree.
        QTRY_COMPARE_WITH_TIMEOUT(dialog->size(), host.size(), 30000);

        QLabel* title = dialog->titleLabel();
        // With wrapping off, a title that is too long would be cut instead of growing taller,
        // hence the width check below.
        QVERIFY(!title->wordWrap());
        QTRY_VERIFY_WITH_TIMEOUT(title->width() > 0, 30000);
        const QFontMetrics fm(title->font());
        QCOMPARE(title->font().pixelSize(), 18);
        QVERIFY2(fm.horizontalAdvance(title->text()) <= title->contentsRect().width(),
                 qPrintable(QString("%1 in %2").arg(fm.horizontalAdvance(title->text())).arg(title->width())));
        // Less than two line heights means the title really takes a single line.
        QVERIFY(title->height() < 2 * fm.height());

        // The picture is read with widget coordinates, which match its pixels at a device pixel
        // ratio of 1.
        const QImage shot = dialog->grab().toImage();
        const QRect panel = dialog->panel()->geometry();
        const QColor base = NeumorphicConstants::getBaseColor();
        // The corner pixel is the barrier; 12 px in along the diagonal is the panel.
        QVERIFY(shot.pixelColor(panel.topLeft() + QPoint(1, 1)) != base);
        // The arc's centre is 12 px in from both edges, so a pixel 1 px in is about 15 px from it
        // and outside the radius of 12. The bottomRight of a QRect is its last inner pixel, so the
        // same offset works here.
        QVERIFY(shot.pixelColor(panel.bottomRight() - QPoint(1, 1)) != base);
        QCOMPARE(shot.pixelColor(panel.topLeft() + QPoint(12, 12)), base);
        // At 12 px along the top edge the curve has ended, so even the outermost row shows the
        // panel.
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
        // Both kinds of button count into this one variable, so the checks below do not depend on
        // the class.
        int presses = 0;
        QWidget* button = nullptr;
        if (image) {
            auto* bin = new QLabel;
            bin->setPixmap(MaterialIcons::icon(Icons::delete_, red, 28).pixmap(28, 28));
            // The red is part of the pixmap here, while the other button is told its content
            // colour. Muting therefore has to work on a finished picture as well.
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
        // Shows that the red can be found at all; otherwise finding none on the disabled button
        // would prove nothing.
        QVERIFY(pixelsNear(enabled, red) > 20);
        button->setEnabled(false);
        const QImage disabled = alone(button);
        QVERIFY(disabled != enabled);
        QCOMPARE(pixelsNear(disabled, red), 0);

        // The picture is taken between press and release, the only moment at which a pressed look
        // could show.
        QTest::mousePress(button, Qt::LeftButton);
        QCOMPARE(alone(button), disabled);
        QTest::mouseRelease(button, Qt::LeftButton);
        QTest::mouseClick(button, Qt::LeftButton);
        // Space is the keyboard's way to press a button and has to be ignored too.
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(presses, 0);
        // The two classes report their depth through different methods. The static_cast holds
        // because the test builds no third kind.
        if (auto* b = qobject_cast<NeumorphicImageButton*>(button))
            QCOMPARE(b->depth(), 0.0);
        else
            QCOMPARE(static_cast<NeumorphicButton*>(button)->shownDepth(), 0.0);

        button->setEnabled(true);
        // An exact match shows that being disabled leaves no trace in the drawing, such as a press
        // that was never undone.
        QCOMPARE(alone(button), enabled);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(presses, 1);
    }

    // The busy ring's shadow fits its widget, and the modal busy dialog's narrow panel makes room for all of it.
    void busyRingShadowIsWhole() {
        NeumorphicCircularLoader ring(40);
        // At exactly its preferred size the ring has no spare room, so a shadow larger than the
        // size hint would be cut off.
        ring.resize(ring.sizeHint());
        const QImage shot = alone(&ring);
        // Full transparency down the first and last columns means the shadow fades out before
        // reaching either side.
        for (int y = 0; y < shot.height(); ++y) {
            QCOMPARE(qAlpha(shot.pixel(0, y)), 0);
            QCOMPARE(qAlpha(shot.pixel(shot.width() - 1, y)), 0);
        }

        QWidget host;
        host.resize(800, 600);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // A QPointer turns null if the dialog is deleted, so it never dangles.
        QPointer<BusyDialog> busy = BusyDialog::open(&host);
        QVERIFY(QTest::qWaitForWindowExposed(busy));
        auto* loader = busy->findChild<NeumorphicCircularLoader*>();
        QWidget* viewport = busy->contentScrollArea()->viewport();
        // The first half showed that the hinted width holds the whole shadow, so the layout has to
        // grant at least that much.
        QTRY_VERIFY_WITH_TIMEOUT(loader->width() >= loader->sizeHint().width(), 30000);
        // The ring's position is mapped to the viewport because only what lies inside the viewport
        // is visible without scrolling.
        const QRect shown(loader->mapTo(viewport, QPoint(0, 0)), loader->size());
        QVERIFY2(viewport->rect().contains(shown), qPrintable(QDebug::toString(shown)));
        // The dialog is finished before its host goes out of scope.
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
            // The cast relies on the picker building its rows as NeumorphicButton, whose surface
            // margins are needed below.
            auto* row = static_cast<NeumorphicButton*>(dialog.row(i));
            // A row has no useful geometry until the layout has given it a height.
            QTRY_VERIFY_WITH_TIMEOUT(row->height() > 0, 30000);
            // The row's widget is larger than its raised surface; taking off the margins leaves
            // the part that looks like the row.
            const QRect surface = row->rect().marginsRemoved(row->surfaceMargins());
            // Content has to stay 4 px away from each edge: a surface of 300 by 60 leaves 292 by
            // 52 for it.
            const QRect clear = surface.adjusted(4, 4, -4, -4);
            // Only direct children are taken, because their geometry is in the row's own
            // coordinates, as the surface is. A deeper widget would report its position relative
            // to another parent.
            for (QWidget* part : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // A hidden part is left out of the layout, so its geometry may be out of date.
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

QTEST_MAIN(TestDialogAppearance)
#include "tst_dialog_appearance.moc"
