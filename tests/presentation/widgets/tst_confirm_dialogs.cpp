/*
 * Drives three question dialogs through real clicks and key presses: a plain confirm alert, a
 * confirmation that asks for a code to be typed, and a choice between deleting a series or a
 * single entry. A dialog is built from options, opened, answered, and then read through result(),
 * where an empty value means it was dismissed without an answer. The code is fixed by a
 * replacement source installed before the first case, so the digits typed here are known in
 * advance. Store and theme are shared, and both are reset before each case.
 */
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/readable_color.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/dialogs/neumorphic_duplicate_delete_alert.h"
#include "support/widget_theme_fixture.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

class TestConfirmDialogs : public QObject {
    Q_OBJECT

private:
    WidgetThemeFixture _theme;

    // The shared starting point for the alert cases, with no callbacks or colours set. Cases
    // change their own copy.
    static NeumorphicConfirmAlert::Options alertOptions() {
        NeumorphicConfirmAlert::Options o;
        o.title = "Elimina";
        o.message = "Sicuro?";
        o.confirmText = "Elimina";
        o.cancelText = "Annulla";
        return o;
    }

    // Only the length varies between cases; the digits come from the code source set in
    // initTestCase().
    static NeumorphicConfirmCode::Options codeOptions(int length) {
        NeumorphicConfirmCode::Options o;
        o.title = "Elimina operatore";
        o.message = "Digita il codice";
        o.codeLength = length;
        return o;
    }

    // Clicks a point of the barrier outside the panel.
    static void tapOutside(NeumorphicDialogBase& dialog) {
        // The point lies outside the panel only when the dialog is clearly larger than it, so
        // callers resize the dialog first.
        QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));
    }

    // A plain function: a lambda's captures would not outlive the first suspension.
    static QCoro::Task<void> askInto(std::optional<std::optional<bool>>* outcome) {
        NeumorphicConfirmAlert::Options options = alertOptions();
        auto asking = NeumorphicConfirmAlert::ask(nullptr, std::move(options));
        *outcome = co_await asking;
    }

private slots:
    void initTestCase() {
        _theme.install(this);
        // The source is static and so serves all code dialogs in this program. Length 4 gives 0471
        // and length 5 gives 04712; the leading zero would be lost if the code were handled as a
        // number.
        NeumorphicConfirmCode::setCodeSource([](int length) { return QStringLiteral("04712").left(length); });
    }

    void init() {
        _theme.store()->clear();
        // A case that stopped half-way must not leave the next one on its theme.
        _theme.provider()->setTheme(AppCustomTheme::white);
    }

    void alertResults() {
        {
            NeumorphicConfirmAlert dialog(alertOptions());
            dialog.open();
            QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(), std::optional<bool>(true));
        }
        {
            NeumorphicConfirmAlert dialog(alertOptions());
            dialog.open();
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(), std::optional<bool>(false));
        }
        {
            NeumorphicConfirmAlert dialog(alertOptions());
            dialog.resize(700, 500);
            dialog.open();
            tapOutside(dialog);
            QVERIFY(dialog.isClosed());
            QCOMPARE(dialog.result(), std::nullopt);
        }
    }

    // With callbacks set, a click runs the callback and the alert stays open, which is why the
    // second click still reaches a live dialog.
    void alertConfirmRunsOnlyTheCallersAction() {
        int confirms = 0, cancels = 0;
        auto o = alertOptions();
        o.onConfirm = [&] { ++confirms; };
        o.onCancel = [&] { ++cancels; };
        NeumorphicConfirmAlert dialog(o);
        dialog.open();
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        QCOMPARE(confirms, 1);
        QCOMPARE(cancels, 1);
        QVERIFY(!dialog.isClosed());
    }

    void alertWithoutCancel() {
        auto o = alertOptions();
        o.showCancel = false;
        NeumorphicConfirmAlert dialog(o);
        // Without a cancel button the accessor returns null, so users of cancelButton() have to
        // allow for that.
        QCOMPARE(dialog.cancelButton(), nullptr);
        QVERIFY(dialog.confirmButton());
    }

    // Checks the three sources of a button colour in turn: the defaults with an empty store, the
    // colours given in the options, and the fallbacks when a stored text can't be read.
    void alertColours() {
        auto o = alertOptions();
        NeumorphicConfirmAlert loaded(o);
        QCOMPARE(loaded.confirmButtonColor().rgba(), 0xFFCA2A2Au);
        QCOMPARE(loaded.cancelButtonColor().rgba(), 0xFF6E6E6Eu);

        o.confirmColor = QColor(Qt::blue);
        o.confirmTextColor = QColor(Qt::green);
        o.cancelTextColor = QColor(Qt::yellow);
        NeumorphicConfirmAlert given(o);
        // Both confirmColor and confirmTextColor are set, and the text colour wins: the result is
        // green, not blue.
        QCOMPARE(given.confirmButtonColor(), QColor(Qt::green));
        QCOMPARE(given.cancelButtonColor(), QColor(Qt::yellow));

        // An unreadable stored colour leaves the fallbacks and the dialog usable.
        _theme.store()->setString("btnTextColorCancel_light", "nope");
        NeumorphicConfirmAlert fallback(alertOptions());
        QCOMPARE(fallback.cancelButtonColor().rgba(), 0xFF607D8Bu);
        // Nothing was stored for confirm, yet it too leaves its default CA2A2A for its fallback,
        // because one unreadable colour affects both buttons.
        QCOMPARE(fallback.confirmButtonColor().rgba(), 0xFFFF5252u);
    }

    void alertAwaitsAsynchronously() {
        std::optional<std::optional<bool>> outcome;
        // A QCoro task starts running as soon as it is called, so the dialog is already on screen
        // when this returns, with the coroutine waiting at its co_await.
        auto task = askInto(&outcome);
        NeumorphicConfirmAlert* dialog = nullptr;
        // The dialog was created inside ask() without a parent, so it has to be looked up among
        // the top-level windows. Closed ones are skipped, as they may still be listed.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<NeumorphicConfirmAlert*>(w); d && !d->isClosed())
                dialog = d;
        QVERIFY(dialog && dialog->isVisible());
        QVERIFY(!outcome.has_value());
        QTest::mouseClick(dialog->confirmButton(), Qt::LeftButton);
        // The coroutine may resume in a later turn of the event loop, so the outcome is waited
        // for.
        QTRY_VERIFY_WITH_TIMEOUT(outcome.has_value(), 30000);
        QCOMPARE(*outcome, std::optional<bool>(true));
    }

    void codeDialogWidth_data() {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("width");
        QTest::newRow("4") << 4 << 400;
        // The fifth digit widens the panel by 80, from 400 to 480.
        QTest::newRow("5") << 5 << 480;
    }

    void codeDialogWidth() {
        QFETCH(int, length);
        NeumorphicConfirmCode dialog(codeOptions(length));
        // QTEST compares the value with the named column of the current row, so no QFETCH is
        // needed for it.
        QTEST(dialog.panelWidth(), "width");
        QCOMPARE(dialog.digitBoxes().size(), length);
    }

    // Follows one dialog from empty to confirmed, so each step relies on the text and focus that
    // the step before it left behind.
    void codeDialogTyping() {
        int confirms = 0;
        auto o = codeOptions(4);
        o.onConfirm = [&] { ++confirms; };
        NeumorphicConfirmCode dialog(o);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.targetCode(), QString("0471"));
        // The code is shown with two spaces between digits, while targetCode() holds the bare
        // digits that the boxes are compared with.
        QCOMPARE(dialog.shownCode(), QString("0  4  7  1"));
        const auto boxes = dialog.digitBoxes();
        // Keys below go to whichever widget has the focus, so typing must not begin before the
        // first box has it.
        QTRY_VERIFY_WITH_TIMEOUT(boxes[0]->hasFocus(), 30000);

        // Refused input: a letter, and a second digit in a filled box.
        QTest::keyClicks(boxes[0], "a");
        QCOMPARE(boxes[0]->text(), QString());
        // The confirm button is disabled while the code is incomplete, so this click must have no
        // effect.
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QVERIFY(!dialog.isClosed());

        const QString code = "0471";
        for (int i = 0; i < 4; ++i) {
            // Typing at the focus widget, not at boxes[i], proves that the focus moves on by
            // itself after each digit.
            QTest::keyClicks(QApplication::focusWidget(), code.mid(i, 1));
            QCOMPARE(boxes[i]->text(), code.mid(i, 1));
            if (i < 3)
                QVERIFY(boxes[i + 1]->hasFocus());
        }
        // After the last digit the focus leaves the boxes, which is the situation the "from -1"
        // rows of the Backspace table start in.
        QVERIFY(!boxes[3]->hasFocus());
        QVERIFY(dialog.isCodeValid());
        // The button's depth and colour show its state: 2 and the delete colour when it can be
        // used, 0 and grey when it can't.
        QCOMPARE(dialog.confirmButton()->depth(), 2.0);
        QCOMPARE(dialog.confirmButton()->contentColor().rgba(), 0xFFCA2A2Au);

        // The box already holds its digit, so the 9 is refused and does not replace the 1.
        QTest::keyClicks(boxes[3], "9");
        QCOMPARE(boxes[3]->text(), QString("1"));

        // Clearing a full box disables "Elimina"; the focus stays in it.
        boxes[2]->setFocus();
        // Puts the cursor behind the digit without selecting it, because Backspace removes the
        // character before the cursor.
        boxes[2]->end(false);
        QTest::keyClick(boxes[2], Qt::Key_Backspace);
        QVERIFY(!dialog.isCodeValid());
        QVERIFY(boxes[2]->hasFocus());
        QCOMPARE(dialog.confirmButton()->depth(), 0.0);
        QCOMPARE(dialog.confirmButton()->contentColor().rgba(), 0xFF9E9E9Eu);
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QCOMPARE(confirms, 0);

        QTest::keyClicks(boxes[2], "7");
        QVERIFY(dialog.isCodeValid());
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QCOMPARE(confirms, 1);
        // The callback does not replace the answer here: the dialog runs it and also gives true.
        QCOMPARE(dialog.result(), std::optional<bool>(true));
    }

    // Backspace from a box (or from outside the boxes, after the last digit): which boxes are left and where the
    // focus is. Digits are typed first, then the focus goes to `from` (-1: left where typing put it).
    void codeDialogBackspace_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("presses");
        QTest::addColumn<QString>("left");
        QTest::addColumn<int>("focus");
        QTest::newRow("full box clears and stays") << "047" << 1 << 1 << "0_7_" << 1;
        // Typing 047 fills boxes 0 to 2. Box 3 is empty, so Backspace there moves to box 2 and
        // clears it in one press, leaving 04__.
        QTest::newRow("empty box goes back and clears") << "047" << 3 << 1 << "04__" << 2;
        QTest::newRow("two presses from an empty box") << "047" << 3 << 2 << "0___" << 1;
        // The first press clears the 7 in box 2 and stays; the second finds that box empty, moves
        // to box 1 and clears the 4, leaving 0___.
        QTest::newRow("full then empty") << "047" << 2 << 2 << "0___" << 1;
        QTest::newRow("first box empty stays") << "" << 0 << 1 << "____" << 0;
        QTest::newRow("after the last digit") << "0471" << -1 << 1 << "047_" << 3;
        // The first press comes from outside the boxes and clears the 1 in box 3; the second finds
        // box 3 empty and clears the 7 in box 2.
        QTest::newRow("last digit corrected") << "0471" << -1 << 2 << "04__" << 2;
    }

    void codeDialogBackspace() {
        QFETCH(QString, typed);
        QFETCH(int, from);
        QFETCH(int, presses);
        QFETCH(QString, left);
        QFETCH(int, focus);
        NeumorphicConfirmCode dialog(codeOptions(4));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const auto boxes = dialog.digitBoxes();
        QTRY_VERIFY_WITH_TIMEOUT(boxes[0]->hasFocus(), 30000);
        // Once the last digit is in, there may be no focus widget at all. The key then goes to the
        // dialog itself, which has to handle it.
        for (QChar digit : typed)
            QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, QString(digit));
        if (from >= 0)
            boxes[from]->setFocus();
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &dialog, Qt::Key_Backspace);
        // Empty boxes are written as underscores so that a gap keeps its place: 0, empty, 7, empty
        // reads 0_7_ and not 07.
        QString shown;
        for (auto* box : boxes)
            shown += box->text().isEmpty() ? QStringLiteral("_") : box->text();
        QCOMPARE(shown, left);
        QVERIFY(boxes[focus]->hasFocus());
        // Holds for all rows, since each one ends with at least one empty box.
        QVERIFY(!dialog.isCodeValid());
        // Typing again goes on from there.
        QTest::keyClicks(boxes[focus], QString(QStringLiteral("0471")[focus]));
        QCOMPARE(boxes[focus]->text(), QString(QStringLiteral("0471")[focus]));
    }

    void codeDialogWrongOrderOrGaps_data() {
        QTest::addColumn<QStringList>("digits");
        // The code is 0471, so this row has the right four digits in reverse. Having the right set
        // of digits is not enough.
        QTest::newRow("other order") << QStringList{"1", "7", "4", "0"};
        QTest::newRow("gap") << QStringList{"0", "4", "", "1"};
        QTest::newRow("shifted") << QStringList{"", "0", "4", "7"};
    }

    void codeDialogWrongOrderOrGaps() {
        QFETCH(QStringList, digits);
        NeumorphicConfirmCode dialog(codeOptions(4));
        // Text set by code reaches the dialog through textChanged but not textEdited, so the state
        // of the button must not depend on typing alone.
        for (int i = 0; i < 4; ++i)
            dialog.digitBoxes()[i]->setText(digits[i]);
        QVERIFY(!dialog.isCodeValid());
        QVERIFY(!dialog.confirmButton()->isEnabled());
    }

    void codeDialogCancelAndColours() {
        // A stored delete colour competes with the one in the options; the red from the options
        // must win over this green.
        _theme.store()->setString("btnTextColorDelete_light", "#00AA00");
        auto o = codeOptions(5);
        o.confirmColor = QColor(Qt::red);
        NeumorphicConfirmCode dialog(o);
        // Filling in the right code enables the button, which otherwise shows its disabled grey
        // instead of the colour under test.
        for (int i = 0; i < 5; ++i)
            dialog.digitBoxes()[i]->setText(dialog.targetCode().mid(i, 1));
        QCOMPARE(dialog.confirmButton()->contentColor(), QColor(Qt::red));
        dialog.open();
        QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
        // Cancel gives false even though the right code is in the boxes.
        QCOMPARE(dialog.result(), std::optional<bool>(false));
    }

    // Until the code is right, the enabled cancel stands out from the base and the disabled delete is the fainter.
    void codeDialogButtonsReadOnEveryBase_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        for (auto theme : {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon})
            QTest::newRow(qPrintable(AppCustomThemes::name(theme))) << theme;
    }
    void codeDialogButtonsReadOnEveryBase() {
        QFETCH(AppCustomTheme, theme);
        _theme.provider()->setTheme(theme);
        NeumorphicConfirmCode dialog(codeOptions(5));
        const QColor base = NeumorphicConstants::getBaseColor();
        QVERIFY(dialog.cancelButton()->isEnabled());
        QVERIFY(!dialog.confirmButton()->isEnabled());
        // Measures the colours as shown, so that the look of the disabled state is part of the
        // comparison.
        const double cancel = ReadableColor::contrast(dialog.cancelButton()->shownContentColor(), base);
        const double disabled = ReadableColor::contrast(dialog.confirmButton()->shownContentColor(), base);
        QVERIFY2(cancel >= 3.0, qPrintable(QString::number(cancel)));
        QVERIFY2(cancel > disabled, qPrintable(QStringLiteral("cancel %1, disabled %2").arg(cancel).arg(disabled)));
    }

    void duplicateDeleteResults_data() {
        QTest::addColumn<int>("button");
        // The series gives 2, the single entry 1 and cancel 0. A click outside gives an empty
        // result, which must not be confused with 0.
        QTest::addColumn<std::optional<int>>("result");
        QTest::newRow("series") << 0 << std::optional<int>(2);
        QTest::newRow("single") << 1 << std::optional<int>(1);
        QTest::newRow("cancel") << 2 << std::optional<int>(0);
        // 3 is not a button but the mark for a click on the barrier.
        QTest::newRow("outside") << 3 << std::optional<int>();
    }

    void duplicateDeleteResults() {
        QFETCH(int, button);
        _theme.store()->setString("btnTextColorDelete_dark", "#00AA00");
        NeumorphicDuplicateDeleteAlert dialog;
        QCOMPARE(dialog.deleteColor().rgba(), 0xFFCA2A2Au); // light theme: the "_dark" key is not read
        dialog.resize(700, 500);
        dialog.open();
        // The order has to match the button numbers in the table.
        NeumorphicButton* buttons[] = {dialog.seriesButton(), dialog.singleButton(), dialog.cancelButton()};
        if (button < 3)
            QTest::mouseClick(buttons[button], Qt::LeftButton);
        else
            tapOutside(dialog);
        QVERIFY(dialog.isClosed());
        QTEST(dialog.result(), "result");
    }

    // On a fresh question Enter answers its "Annulla" and Escape dismisses it: neither is ever the destructive
    // answer, whatever button comes first in the dialog.
    void keysOnAFreshQuestion_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("result"); // "cancel", "none" or "open"
        // The loop variable is a QString so that == compares text and + builds the row name; the
        // plain literals would allow neither.
        for (const QString dialog : {"alert", "series", "code"}) {
            // The code dialog begins with the focus in a digit box and an incomplete code, so
            // Enter there neither confirms nor cancels.
            const QString enter = dialog == "code" ? QString("open") : QString("cancel");
            QTest::newRow(qPrintable(dialog + ", Enter")) << dialog << int(Qt::Key_Return) << enter;
            QTest::newRow(qPrintable(dialog + ", keypad Enter")) << dialog << int(Qt::Key_Enter) << enter;
            QTest::newRow(qPrintable(dialog + ", Escape")) << dialog << int(Qt::Key_Escape) << "none";
        }
    }
    void keysOnAFreshQuestion() {
        QFETCH(QString, dialog);
        QFETCH(int, key);
        QFETCH(QString, result);
        // Held by the common base class so that one body can open and close all three dialogs; the
        // result type differs and is sorted out at the end.
        std::unique_ptr<NeumorphicDialogBase> shown;
        if (dialog == "alert")
            shown = std::make_unique<NeumorphicConfirmAlert>(alertOptions());
        else if (dialog == "series")
            shown = std::make_unique<NeumorphicDuplicateDeleteAlert>();
        else
            shown = std::make_unique<NeumorphicConfirmCode>(codeOptions(4));
        shown->resize(700, 500);
        shown->open();
        QVERIFY(QTest::qWaitForWindowExposed(shown.get()));
        // The key must arrive in a digit box, where a user would press it, so the initial focus is
        // waited for.
        if (dialog == "code")
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit*>(shown->focusWidget()), 30000);
        // Asks the dialog for its own focus widget instead of the application's, and falls back to
        // the dialog when no child has been given the focus.
        QTest::keyClick(shown->focusWidget() ? shown->focusWidget() : shown.get(), Qt::Key(key));
        if (result == "open") {
            QVERIFY(!shown->isClosed());
            return;
        }
        QVERIFY(shown->isClosed());
        // The series dialog answers with an int, the other two with a bool. Testing for it first
        // leaves only dialogs for which the static_cast below is valid.
        if (auto* series = dynamic_cast<NeumorphicDuplicateDeleteAlert*>(shown.get()))
            QCOMPARE(series->result(), result == "cancel" ? std::optional<int>(0) : std::optional<int>());
        else
            QCOMPARE(static_cast<NeumorphicDialog<bool>*>(shown.get())->result(),
                     result == "cancel" ? std::optional<bool>(false) : std::optional<bool>());
    }
};

// Builds this file into a test program of its own, with its own code source and theme set-up.
QTEST_MAIN(TestConfirmDialogs)
#include "tst_confirm_dialogs.moc"
