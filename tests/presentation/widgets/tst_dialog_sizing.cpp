#include "core/theme/neumorphic_constants.h"
#include "core/utils/clock.h"
#include "presentation/pages/monthly_calendar/employee_picker_dialog.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_circular_loader.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/neumorphic_check_conflict.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "presentation/widgets/pickers/month_grid.h"
#include "presentation/widgets/pickers/neumorphic_date_selector.h"
#include "presentation/widgets/pickers/neumorphic_multi_date_selector.h"
#include "support/widget_theme_fixture.h"

#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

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
    for (QLabel* label : content->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(dialog) || label->text().isEmpty())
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
    *ended = true;
}

} // namespace

class TestDialogSizing : public QObject {
    Q_OBJECT

private:
    WidgetThemeFixture _theme;

private slots:
    void initTestCase() {
        _theme.install(this);
        Clock::setInstance(std::make_shared<FixedClock>(QDateTime(QDate(2025, 3, 14), QTime(9, 30))));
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
