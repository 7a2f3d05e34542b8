/*
 * Drives the basic controls with synthetic mouse and key events and checks what they report, how
 * they are laid out and which pixels they paint. Tests that need a live field put it in a
 * FocusedField window, with makeField choosing the setup; painting tests grab a widget into an
 * image and compare exact colours there, often through pixelsOf. Window activation, focus and
 * exposure come from the window system with a delay, so tests wait for them before sending events
 * or measuring. The theme and the accent colour are global, which makes the colours a test sees
 * depend on what was set last.
 */
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/color_text.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/app_neumorphic_switch.h"
#include "presentation/widgets/controls/circle_icon_button.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/painting/no_left_shadow_clipper.h"
#include "support/contrast.h"
#include "support/widget_theme_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>

#include <cmath>

namespace {
// How the pages set their fields up; the filter gains its clear button with the first letter, as the statistics
// page's does.
enum class FieldKind { plain, password, clearButtonWhileTyped, suffixButton, callersWidget, twoLines };

// Builds every kind on the same text and leading icon, so that heights differ only by the trailing
// part or the number of lines. The parent owns the field.
NeumorphicInputField* makeField(FieldKind kind, QWidget* parent) {
    auto* field = new NeumorphicInputField("Filtra per nome...", Icons::search, parent);
    switch (kind) {
    case FieldKind::plain:
        break;
    case FieldKind::password:
        field->setObscureText(true);
        field->setSuffixIconData(Icons::visibility);
        break;
    case FieldKind::clearButtonWhileTyped:
        // The field is sender and context at once, so the connection ends with it and the captured
        // pointer cannot dangle. The first letter brings the close icon; emptying the text passes
        // nullopt, which takes the button away again.
        QObject::connect(field, &NeumorphicInputField::changed, field, [field](const QString& text) {
            field->setSuffixIconData(text.isEmpty() ? std::nullopt : std::optional<IconData>(Icons::close));
            field->setSuffixActive(!text.isEmpty());
        });
        break;
    case FieldKind::suffixButton:
        field->setSuffixIconData(Icons::calendar_today);
        break;
    case FieldKind::callersWidget: {
        // A fixed 24 by 24 px label: a trailing part made by the caller and not by the field.
        auto* swatch = new QLabel;
        swatch->setFixedSize(24, 24);
        field->setSuffixWidget(swatch);
        break;
    }
    case FieldKind::twoLines:
        // With more than one line the editor is a QPlainTextEdit and no longer a QLineEdit, so
        // tests that also run this kind type into editor() and not lineEdit().
        field->setMaxLines(2);
        break;
    }
    return field;
}

// A field in a window of its own, on screen and with the keyboard focus in its editor.
struct FocusedField {
    // Only asks for the window to be shown and activated. A test calls focus() or waits by itself
    // before it relies on either.
    explicit FocusedField(FieldKind kind) {
        window.resize(360, 200);
        auto* layout = new QVBoxLayout(&window);
        field = makeField(kind, &window);
        layout->addWidget(field);
        // The stretch takes the spare height of the window, so the field keeps its natural height
        // and measurements of it mean something.
        layout->addStretch(1);
        window.show();
        window.activateWindow();
    }
    // Activation comes first, because a widget in an inactive window does not receive the keyboard
    // focus. A timeout returns false for the caller's QVERIFY.
    bool focus() {
        if (!QTest::qWaitForWindowActive(&window))
            return false;
        field->editor()->setFocus();
        return QTest::qWaitFor([this] { return field->editor()->hasFocus(); }, 30000);
    }
    // Owns the layout and the field as its children; the pointer below is borrowed and good for as
    // long as this struct lives.
    QWidget window;
    NeumorphicInputField* field;
};

// Counts exact matches only, alpha included, so antialiased pixels blended with their background
// are left out. The image is first brought to one 8-bit format, whatever the grab delivered.
int pixelsOf(const QImage& image, const QColor& color) {
    int count = 0;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (argb.pixel(x, y) == color.rgba())
                ++count;
    return count;
}
} // namespace

class TestBasicControls : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so a theme set in one test function stays in force in the
    // next until another is set.
    WidgetThemeFixture _theme;

private slots:
    void initTestCase() { _theme.install(this); }

    // trailingWidget() gives the one part at the right end: null with neither, the caller's widget
    // when it is alone, and the suffix button once an icon is set, though the widget was there
    // first. The widget that loses its place is hidden.
    void inputFieldTrailingPart() {
        NeumorphicInputField neither("Cerca", Icons::search);
        QCOMPARE(neither.trailingWidget(), nullptr);

        NeumorphicInputField both("Colore", Icons::palette);
        auto* swatch = new QLabel("swatch");
        both.setSuffixWidget(swatch);
        QCOMPARE(both.trailingWidget(), swatch);
        both.setSuffixIconData(Icons::calendar_today);
        QVERIFY(both.suffixButton());
        QCOMPARE(both.trailingWidget(), both.suffixButton());
        QVERIFY(swatch->isHidden());
    }

    // An inactive suffix button lies flat at depth 0 with its icon at half strength, yet it still
    // reports presses. Active, it rises to depth 2 and takes the accent colour.
    void inputFieldSuffixButtonDepthAndColour() {
        NeumorphicInputField field("Data", Icons::calendar_today);
        field.setSuffixIconData(Icons::calendar_today);
        QSignalSpy pressed(&field, &NeumorphicInputField::suffixPressed);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));

        QCOMPARE(field.suffixButton()->depth(), 0.0);
        QColor half = NeumorphicConstants::getIconColor();
        // Made with setAlphaF because QColor compares 16-bit components: 0.5 is stored as 32768,
        // while an 8-bit alpha of 128 would be stored as 32896 and not match.
        half.setAlphaF(0.5);
        QCOMPARE(field.suffixButton()->contentColor(), half);
        QTest::mouseClick(field.suffixButton(), Qt::LeftButton);
        QCOMPARE(pressed.count(), 1);

        field.setSuffixActive(true);
        QCOMPARE(field.suffixButton()->depth(), 2.0);
        QCOMPARE(field.suffixButton()->contentColor(), NeumorphicConstants::accentColor);
    }

    void inputFieldReadOnlyTap() {
        NeumorphicInputField field("Data", Icons::calendar_today);
        field.setText("12/03/2025");
        field.setReadOnly(true);
        // The spies are attached after setText, so they count only what the simulated user does:
        // the click gives one tap, and the keys change nothing.
        QSignalSpy tapped(&field, &NeumorphicInputField::tapped);
        QSignalSpy changed(&field, &NeumorphicInputField::changed);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        QTest::mouseClick(field.lineEdit(), Qt::LeftButton);
        QCOMPARE(tapped.count(), 1);
        QTest::keyClicks(field.lineEdit(), "99");
        QCOMPARE(field.text(), QString("12/03/2025"));
        QCOMPARE(changed.count(), 0);
    }

    // A read-only field narrower than its text shows the text's start ("3 calendari selezionati" keeps its count
    // in view), whether the text came before or after the field was made read-only.
    void readOnlyFieldShowsItsStart_data() {
        QTest::addColumn<bool>("textFirst");
        QTest::newRow("text, then read-only") << true;
        QTest::newRow("read-only, then text") << false;
    }
    void readOnlyFieldShowsItsStart() {
        QFETCH(bool, textFirst);
        QWidget window;
        window.resize(220, 120);
        auto* layout = new QVBoxLayout(&window);
        // Both orders have to be tried, because QLineEdit::setText moves the cursor to the end and
        // with it scrolls a long text out of view at the start.
        auto* field = new NeumorphicInputField("Seleziona calendario", Icons::calendar_today, &window);
        layout->addWidget(field);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString text = "12 calendari selezionati per questo veicolo";
        if (textFirst) {
            field->setText(text);
            field->setReadOnly(true);
        } else {
            field->setReadOnly(true);
            field->setText(text);
        }
        QLineEdit* edit = field->lineEdit();
        // Guards the setup: a text that fits would never scroll, and the checks below would pass
        // without showing anything.
        QVERIFY(edit->fontMetrics().horizontalAdvance(text) > edit->width());
        QCOMPARE(edit->cursorPosition(), 0);
        // The first letters are where the field starts: the caret before them stands at its left edge.
        const int caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
        QVERIFY2(caret < 12, qPrintable(QString::number(caret)));
    }

    // The round "+" of the sheets: while it holds the focus a ring in the accent follows its circle, in every theme;
    // nothing is drawn outside the circle (no square focus box) and nothing of the ring shows without the focus.
    void circleButtonFocusRingFollowsItsShape_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::newRow("white") << AppCustomTheme::white;
        QTest::newRow("grey") << AppCustomTheme::grey;
        QTest::newRow("black") << AppCustomTheme::black;
        QTest::newRow("carbon") << AppCustomTheme::carbon;
    }
    void circleButtonFocusRingFollowsItsShape() {
        QFETCH(AppCustomTheme, theme);
        _theme.provider()->setTheme(theme);
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, NeumorphicConstants::getBaseColor());
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        auto* button = new CircleIconButton(Icons::add_circle_outline, QColor(0x21, 0x96, 0xF3), 32, &window);
        button->setToolTip("Carica Documento");
        // A second widget that can take the focus, so that the plain image is grabbed in the same
        // active window with only the button's focus missing.
        auto* other = new QLineEdit(&window);
        layout->addWidget(button);
        layout->addWidget(other);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        other->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(other->hasFocus(), 30000);
        const QImage plain = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The glyph has a blue of its own, so zero accent pixels here means that those found later
        // belong to the ring.
        QCOMPARE(pixelsOf(plain, NeumorphicConstants::accentColor), 0);
        // Tab reaches it, as a user's keys would.
        QTest::keyClick(other, Qt::Key_Backtab);
        QTRY_VERIFY_WITH_TIMEOUT(button->hasFocus(), 30000);
        const QImage focused = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(focused.size(), plain.size());
        // The grab is in device pixels while circle() is in logical ones, hence the scaling: a
        // circle 40 px wide has a radius of 20 at ratio 1 and of 40 at ratio 2.
        const double ratio = focused.devicePixelRatio();
        const QPointF centre = button->circle().center() * ratio;
        const double radius = button->circle().width() / 2 * ratio;
        // Counts the changed pixels, to be held against the circumference. For a radius of 20 at
        // least int(2 * 3.14 * 20) = 125 must have changed, which a ring with wide gaps would
        // miss.
        int onRing = 0;
        for (int y = 0; y < focused.height(); ++y)
            for (int x = 0; x < focused.width(); ++x) {
                if (focused.pixel(x, y) == plain.pixel(x, y))
                    continue;
                // Half a pixel is added to measure from the pixel's centre. The extra pixel
                // allowed outside the radius leaves room for the antialiased edge.
                const double distance = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
                QVERIFY2(distance <= radius + 1, qPrintable(QString("changed at %1,%2").arg(x).arg(y)));
                // The change is the ring, near the circle's edge, not the glyph inside.
                QVERIFY2(distance >= radius - 4 * ratio, qPrintable(QString("changed at %1,%2").arg(x).arg(y)));
                ++onRing;
            }
        // Most of the way round.
        QVERIFY2(onRing >= int(2 * 3.14 * radius), qPrintable(QString::number(onRing)));
        QVERIFY(pixelsOf(focused, NeumorphicConstants::accentColor) > 0);
        _theme.provider()->setTheme(AppCustomTheme::white);
    }

    // Clicks 4, 10, 42 and 48 px into the 54 px box, and near its left and right ends, reach the field as a user's
    // would (the widget under the point takes them).
    void inputFieldTakesClicksOnItsWholeBox_data() {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("editable") << false;
        QTest::newRow("read-only, opens a picker") << true;
    }
    void inputFieldTakesClicksOnItsWholeBox() {
        QFETCH(bool, readOnly);
        FocusedField shown(FieldKind::plain);
        auto* other = new QLineEdit(&shown.window);
        shown.window.layout()->addWidget(other);
        NeumorphicInputField* field = shown.field;
        field->setText("Rossi");
        field->setReadOnly(readOnly);
        QSignalSpy tapped(field, &NeumorphicInputField::tapped);
        QVERIFY(QTest::qWaitForWindowActive(&shown.window));
        QWidget* box = field->box();
        QCOMPARE(box->height(), 54);
        const int midX = box->width() / 2;
        const int midY = box->height() / 2;
        // The last two points are equally deep: pixels run from 0 to width - 1, so width - 5 lies
        // 4 px in from the right edge as 4 does from the left.
        const QList<QPoint> points{{midX, 4}, {midX, 10}, {midX, 42}, {midX, 48}, {4, midY}, {box->width() - 5, midY}};
        int taps = 0;
        for (const QPoint& at : points) {
            // The focus is taken away before each click, so that the field can have it afterwards
            // only through that click.
            other->setFocus();
            QTRY_VERIFY_WITH_TIMEOUT(other->hasFocus(), 30000);
            const QPoint inWindow = box->mapTo(&shown.window, at);
            // childAt gives the deepest child under the point, which is where a real click would
            // land. Clicking the editor directly would not show whether the padding around it
            // passes clicks on.
            QWidget* target = shown.window.childAt(inWindow);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&shown.window, inWindow));
            QVERIFY2(field->editor()->hasFocus(), qPrintable(QString("click at %1,%2").arg(at.x()).arg(at.y())));
            // Exactly one more tap per click: one reported by both the box and the editor inside
            // it would count twice and fail here.
            QCOMPARE(tapped.count(), ++taps);
        }
        // Depends on the order of the points: the last click was at the right end, and the text
        // has five letters, so position 5 is behind the last one.
        if (!readOnly) {
            // Beside the text's end the caret goes to the end, before its start to the start.
            QCOMPARE(field->lineEdit()->cursorPosition(), 5);
        }
    }

    // The clear button is at the right end, centred, from the moment it comes: typed into, or given a text while
    // its page is hidden (coming back from another page).
    void inputFieldClearButtonAtTheRightEndAtOnce_data() {
        QTest::addColumn<bool>("whileHidden");
        QTest::newRow("typed") << false;
        QTest::newRow("set while hidden") << true;
    }
    void inputFieldClearButtonAtTheRightEndAtOnce() {
        QFETCH(bool, whileHidden);
        FocusedField shown(FieldKind::clearButtonWhileTyped);
        QVERIFY(shown.focus());
        NeumorphicInputField* field = shown.field;
        // No change has been reported yet, so the handler that adds the button has not run.
        QVERIFY(!field->suffixButton());
        if (whileHidden) {
            shown.window.hide();
            // Setting the text reports a change as typing does, so the button is created here
            // while the window is hidden.
            field->setText("Ros");
            shown.window.show();
        } else {
            QTest::keyClick(field->lineEdit(), Qt::Key_R);
        }
        // Nothing waits for events before the geometry is read: a button placed only by a later
        // layout pass would still be at its first position and fail.
        NeumorphicButton* clear = field->suffixButton();
        QVERIFY(clear);
        QWidget* box = field->box();
        const QRect at = clear->geometry();
        // QRect::right() is the last column inside the rectangle, so being less than the width
        // means the button is not cut off. The 20 px leave room for the box's padding.
        QVERIFY2(at.right() >= box->width() - 20 && at.right() < box->width(),
                 qPrintable(QString("right end %1 of %2").arg(at.right()).arg(box->width())));
        // One pixel of tolerance, since the centres of even and odd heights round differently.
        QVERIFY(std::abs(at.center().y() - box->height() / 2) <= 1);
        QVERIFY(at.left() > field->lineEdit()->geometry().left());
    }

    void inputFieldValidatesAndReportsChanges() {
        NeumorphicInputField field("Nome", Icons::person);
        field.setValidator([](const QString& t) -> std::optional<QString> {
            return t.isEmpty() ? std::optional<QString>("Campo obbligatorio") : std::nullopt;
        });
        QSignalSpy changed(&field, &NeumorphicInputField::changed);
        // The field starts empty, so the validator's message makes validate() fail and is kept as
        // errorText().
        QVERIFY(!field.validate());
        QCOMPARE(field.errorText(), std::optional<QString>("Campo obbligatorio"));
        QTest::keyClicks(field.lineEdit(), "Ada");
        // Changes are reported key by key: three letters, three signals.
        QCOMPARE(changed.count(), 3);
        QVERIFY(field.validate());

        // Going to several lines replaces the editor. The text has to carry over, and lineEdit()
        // turns null while editor() stays set.
        field.setMaxLines(3);
        QCOMPARE(field.text(), QString("Ada"));
        QVERIFY(field.editor() != nullptr && field.lineEdit() == nullptr);
    }

    void inputFieldKeepsItsHeightWhileTyped_data() {
        QTest::addColumn<FieldKind>("kind");
        QTest::newRow("plain") << FieldKind::plain;
        QTest::newRow("password with its eye") << FieldKind::password;
        QTest::newRow("filter gaining a clear button") << FieldKind::clearButtonWhileTyped;
        QTest::newRow("date with its button") << FieldKind::suffixButton;
        QTest::newRow("caller's trailing widget") << FieldKind::callersWidget;
        QTest::newRow("two lines") << FieldKind::twoLines;
    }

    void inputFieldKeepsItsHeightWhileTyped() {
        QFETCH(FieldKind, kind);
        FocusedField shown(kind);
        // A plain field in a second window gives the height that the other one-line kinds have to
        // match.
        FocusedField plain(FieldKind::plain);
        QVERIFY(QTest::qWaitForWindowExposed(&shown.window));
        NeumorphicInputField* field = shown.field;
        const int before = field->height();
        QVERIFY(before > 0);
        if (kind != FieldKind::twoLines)
            QCOMPARE(before, plain.field->height()); // a trailing part costs no height

        // Typed and not set, so that the filter's clear button arrives with the first letter, in
        // the middle of the input, where a jump in height would come from.
        QTest::keyClicks(field->editor(), "Mario Rossi");
        QCOMPARE(field->text(), QString("Mario Rossi"));
        // Lets posted layout requests take effect; measured before that, the height could be the
        // old one whatever the typing did.
        QCoreApplication::processEvents();
        QCOMPARE(field->height(), before);
        if (QWidget* trailing = field->trailingWidget()) {
            // Whole inside the field: neither cut nor spilling out.
            const QRect inField(trailing->mapTo(field, QPoint(0, 0)), trailing->size());
            QVERIFY2(field->rect().contains(inField), qPrintable(QString("%1,%2 %3x%4")
                                                                     .arg(inField.x())
                                                                     .arg(inField.y())
                                                                     .arg(inField.width())
                                                                     .arg(inField.height())));
        }

        // Emptying the field takes the clear button away again, and the height has to survive that
        // as well.
        field->setText(QString());
        QCoreApplication::processEvents();
        QCOMPARE(field->height(), before);
    }

    void multiLineFieldShowsWholeLines_data() {
        QTest::addColumn<int>("lines");
        QTest::newRow("description, two lines") << 2;
        QTest::newRow("note, four lines") << 4;
    }

    void multiLineFieldShowsWholeLines() {
        QFETCH(int, lines);
        NeumorphicInputField field("Descrizione / Note", Icons::edit);
        field.setMaxLines(lines);
        // The field stands alone with no layout to size it, so it is given the height it asks for
        // itself; that height is what the test is about.
        field.resize(320, field.sizeHint().height());
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));
        auto* edit = qobject_cast<QPlainTextEdit*>(field.editor());
        QVERIFY(edit);
        // More lines than shown: the view scrolls by whole lines, so its height is what can be seen.
        edit->setPlainText("uno\ndue\ntre\nquattro\ncinque\nsei");
        // The first block is the single word "uno", which fits on one line, so its height is that
        // of one line as laid out.
        const double line =
            edit->document()->documentLayout()->blockBoundingRect(edit->document()->firstBlock()).height();
        QVERIFY(line > 10);
        const int visible = edit->viewport()->height();
        QVERIFY2(visible >= lines * line - 1, qPrintable(QString::number(visible)));
        // The view may be at most 1 px short and must be less than 2 px over: two lines of 20 px
        // allow heights from 39 to just under 42. A larger excess would let a slice of the next
        // line show.
        QVERIFY2(visible < lines * line + 2,
                 qPrintable(QString("%1 px for %2 lines of %3").arg(visible).arg(lines).arg(line)));
    }

    void caretInTheAccentColour_data() {
        QTest::addColumn<FieldKind>("kind");
        QTest::newRow("one line") << FieldKind::plain;
        QTest::newRow("two lines") << FieldKind::twoLines;
    }

    void caretInTheAccentColour() {
        QFETCH(FieldKind, kind);
        const QColor accent = QColor::fromRgba(0xFF00C853);
        // Painting reads this global, so it is set before the field is built and put back to the
        // default at the end.
        NeumorphicConstants::accentColor = accent;
        QGuiApplication::styleHints()->setCursorFlashTime(0); // no blinking: the caret is always drawn
        FocusedField shown(kind);
        QVERIFY(shown.focus());
        QTest::keyClicks(shown.field->editor(), "abc");

        // A caret of 2 px across the line's height, and nothing else in the accent.
        const int painted = pixelsOf(shown.field->editor()->grab().toImage(), accent);
        // The bounds are the caret's width times a line height of 15 to 40 px, so 30 to 80 pixels.
        // More than that would mean that something besides the caret is painted in the accent.
        QVERIFY2(painted >= 2 * 15, qPrintable(QString::number(painted)));
        QVERIFY2(painted <= 2 * 40, qPrintable(QString::number(painted)));

        // Without the focus there is no caret at all, neither ours nor Qt's in the text colour.
        shown.field->editor()->clearFocus();
        QTRY_VERIFY_WITH_TIMEOUT(!shown.field->editor()->hasFocus(), 30000);
        QCOMPARE(pixelsOf(shown.field->editor()->grab().toImage(), accent), 0);
        NeumorphicConstants::accentColor = NeumorphicConstants::defaultAccentColor();
    }

    void switchIsControlled_data() {
        QTest::addColumn<bool>("value");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void switchIsControlled() {
        QFETCH(bool, value);
        // A click only asks: the signal carries the opposite value, while the switch keeps its own
        // until the owner sets it.
        AppNeumorphicSwitch sw(value);
        QSignalSpy asked(&sw, &AppNeumorphicSwitch::changed);
        sw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sw));
        QTest::mouseClick(&sw, Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().first().toBool(), !value);
        QCOMPARE(sw.value(), value); // the owner decides
        // As the value has not moved, the colours are still those of the start: on, an accent
        // track with a thumb in the base colour; off, an input-coloured track with an accent
        // thumb.
        QCOMPARE(sw.trackColor(), value ? NeumorphicConstants::accentColor : NeumorphicConstants::getInputColor());
        QCOMPARE(sw.thumbColor(), value ? NeumorphicConstants::getBaseColor() : NeumorphicConstants::accentColor);

        // The count stays at the one from the first click, so neither the mouse nor the Space key
        // asks for anything while the switch is disabled.
        sw.setEnabled(false);
        QTest::mouseClick(&sw, Qt::LeftButton);
        QTest::keyClick(&sw, Qt::Key_Space);
        QCOMPARE(asked.count(), 1);
    }

    // In every theme the switch's track is sunk into the page: its lower inner edge, lit by the theme's light shadow,
    // lighter than its upper one in shade, and no glare. Off, on the theme's input colour, the depth reads plainly;
    // on the accent colour the dark themes' light shadow is itself darker than the track, and only its direction
    // reads.
    void switchTrackIsSunkInEveryTheme_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<bool>("value");
        QTest::addColumn<double>("depthAtLeast"); // lit edge against the shaded one
        // The two loops give eight rows, each theme once off with a ratio of at least 1.2 and once
        // on with 1.05.
        for (AppCustomTheme theme :
             {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon})
            for (bool value : {false, true})
                QTest::addRow("%s, %s", qPrintable(AppCustomThemes::name(theme)), value ? "on" : "off")
                    << theme << value << (value ? 1.05 : 1.2);
    }

    void switchTrackIsSunkInEveryTheme() {
        QFETCH(AppCustomTheme, theme);
        QFETCH(bool, value);
        QFETCH(double, depthAtLeast);
        _theme.provider()->setTheme(theme);
        // A guard and not a last line, because a failed check returns from the function at once
        // and the theme has to be set back then too.
        const auto back = qScopeGuard([this] { _theme.provider()->setTheme(AppCustomTheme::grey); });
        AppNeumorphicSwitch sw(value);
        // The switch is never shown and has no layout, so it gets its size here before it is
        // grabbed.
        sw.resize(sw.sizeHint());
        const QImage image = sw.grab().toImage();
        // The track's end away from the thumb, in the middle of its round cap, where the thumb's shadows fall short.
        const double h = sw.switchHeight();
        const double margin = (sw.height() - h) / 2;
        // On, the thumb is at the right and the sample lies half a track height in from the left;
        // off, it lies one and a half heights in. With h = 20 and a margin of 4 that is x = 14 or
        // x = 34.
        const int x = int(value ? margin + h / 2 : margin + 1.5 * h);
        // Three samples down one column: just under the track's upper edge, in its middle and just
        // above its lower edge. With the same numbers they are at y = 5, 14 and 22.
        const QColor shaded = image.pixelColor(x, int(margin + 1));
        const QColor middle = image.pixelColor(x, int(margin + h / 2));
        const QColor lit = image.pixelColor(x, int(margin + h - 2));
        // The middle must be the bare track colour; otherwise the column runs through the thumb or
        // a shadow and the other two samples say nothing about the track.
        QCOMPARE(middle, sw.trackColor());
        const QString seen = QString("shade %1, track %2, lit %3")
                                 .arg(ColorText::toText(shaded), ColorText::toText(middle), ColorText::toText(lit));
        QVERIFY2(Contrast::lighter(lit, shaded) && Contrast::ratio(lit, shaded) >= depthAtLeast, qPrintable(seen));
        QVERIFY2(Contrast::ratio(lit, middle) <= 2.5, qPrintable(seen));
    }

    void imageButtonDepth() {
        int taps = 0;
        // At rest the button is raised to depth 2, a press sinks it to 0, and the action runs once
        // for a press and release inside it.
        NeumorphicImageButton button([&] { ++taps; }, new QLabel("foto"), "Modifica foto");
        button.resize(120, 80);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        QCOMPARE(button.toolTip(), QString("Modifica foto"));
        const QPoint centre = button.rect().center();
        QTest::mousePress(&button, Qt::LeftButton, {}, centre);
        QCOMPARE(button.depth(), 0.0);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
        QCOMPARE(button.depth(), 2.0);
        QCOMPARE(taps, 1);

        // Dragged away: cancelled, raised again, no tap.
        QTest::mousePress(&button, Qt::LeftButton, {}, centre);
        // The point is in the button's own coordinates, far outside its 120 by 80 px. Leaving
        // cancels the press at once, and the release back at the centre must not revive it.
        QTest::mouseMove(&button, QPoint(500, 500));
        QCOMPARE(button.depth(), 2.0);
        QTest::mouseRelease(&button, Qt::LeftButton, {}, centre);
        QCOMPARE(taps, 1);
    }

    void imageButtonWithoutActionNeverSinks() {
        NeumorphicImageButton button(nullptr, new QLabel("foto"), "Elimina foto");
        button.resize(120, 80);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        // With a null action the press is ignored altogether: the button stays raised and
        // unpressed while the mouse is still down.
        QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
        QCOMPARE(button.depth(), 2.0);
        QVERIFY(!button.isPressed());
        QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    }

    // A button left with its default content colour repaints its icon and label in the new theme's text colour;
    // one given its own colour keeps it.
    void buttonContentFollowsTheTheme_data() {
        QTest::addColumn<bool>("ownColour");
        QTest::newRow("default") << false;
        QTest::newRow("own colour") << true;
    }
    void buttonContentFollowsTheTheme() {
        QFETCH(bool, ownColour);
        _theme.provider()->setTheme(AppCustomTheme::white);
        const QColor oldText = NeumorphicConstants::getTextColor();
        const QColor own(0xC0, 0x10, 0x60);
        // Built under the white theme and shown before the switch to black, so the new colour can
        // only come from following the change.
        NeumorphicButton button(Icons::search, "Pagina iniziale");
        if (ownColour)
            button.setContentColor(own);
        button.show();
        QVERIFY(QTest::qWaitForWindowExposed(&button));
        _theme.provider()->setTheme(AppCustomTheme::black);
        const QColor newText = NeumorphicConstants::getTextColor();
        // Guards the premise: with equal text colours the two pixel counts below could not tell
        // the themes apart.
        QVERIFY(newText != oldText);
        const QImage shown = button.grab().toImage();
        // More than 20 exact matches means solid strokes of the icon or label in the expected
        // colour. The other count must be zero, so that no part stays in the old colour or
        // overrides the button's own.
        QVERIFY(pixelsOf(shown, ownColour ? own : newText) > 20);
        QCOMPARE(pixelsOf(shown, ownColour ? newText : oldText), 0);
        _theme.provider()->setTheme(AppCustomTheme::grey);
    }

    // The sticky action bar's surface starts at its left edge: no shadow to its left, one below it.
    void actionBarShadowNeverToTheLeft() {
        // The backdrop is filled with the base colour, so that any trace of a shadow shows as a
        // pixel that differs from it.
        QWidget backdrop;
        backdrop.setAutoFillBackground(true);
        QPalette palette = backdrop.palette();
        palette.setColor(QPalette::Window, NeumorphicConstants::getBaseColor());
        backdrop.setPalette(palette);
        backdrop.resize(400, 120);
        auto* bar = new NeumorphicContainer(&backdrop);
        bar->setDepth(2);
        bar->setColor(PaletteColor::ActionBar);
        // A corner radius of 0 keeps the left edge straight, so the first column of the bar
        // already has its full colour.
        bar->setShape(SoftShadowStyle::Shape::RoundRect, 0);
        bar->setLeftShadowClipped(true);
        bar->setGeometry(40, 20, 300, 60);
        backdrop.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backdrop));
        const QImage shown = backdrop.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // The bar spans y from 20 to 80, so row 50 runs through its middle, away from the shadow
        // below it.
        const int middle = 50;
        // Columns 0 to 39 are the strip in front of the bar, which starts at x = 40. A soft shadow
        // would tint those nearest to it first.
        for (int x = 0; x < 40; ++x)
            QCOMPARE(QColor(shown.pixel(x, middle)), NeumorphicConstants::getBaseColor());
        QCOMPARE(QColor(shown.pixel(40, middle)), bar->color());
        // The bar's own left margin holds nothing but its padding.
        QCOMPARE(bar->contentsMargins().left(), 0);
        // On the right, where the shadow is not clipped, the margin keeps room for it.
        QVERIFY(bar->contentsMargins().right() > 0);
    }

    void clipperRectangle() {
        NoLeftShadowClipper clipper;
        // The clip is flush with the left edge and reaches 50 px past the other three: a size of
        // 300 by 60 gives a rectangle from (0, -50) to (350, 110).
        QCOMPARE(clipper.getClip(QSizeF(300, 60)), QRectF(QPointF(0, -50), QPointF(350, 110)));
        // Replacing one clipper by another of the same kind is no reason to compute the clip
        // again.
        QVERIFY(!clipper.shouldReclip(NoLeftShadowClipper()));
    }
};

QTEST_MAIN(TestBasicControls)
#include "tst_basic_controls.moc"
