/*
 * Exercises the Material colour picker from the inside out: first its static colour functions,
 * then the picker widget, then the dialog around it with its confirm and cancel buttons and
 * optional type drop-down. Colour ties the parts together: a tap in the picker is reported by
 * signal, the dialog takes that colour over, and the selected engagement type is the one whose
 * colour matches. The cases reach buttons by index, so they rely on the order of primaries and
 * shades. Theme and preferences store are shared between cases, so the store is emptied before
 * each one.
 */
#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/pickers/custom_material_picker.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"
#include "support/widget_theme_fixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

namespace {
// QRgb values are laid out as 0xAARRGGBB, so the leading FF makes each of these opaque. Apart from
// black they are the 500 shades of their swatches, which is why a primary is found again at shade
// index 15.
const QRgb kRed = 0xFFF44336;
const QRgb kPink = 0xFFE91E63;
const QRgb kBlue = 0xFF2196F3;
const QRgb kLightBlue = 0xFF03A9F4;
const QRgb kYellow = 0xFFFFEB3B;
const QRgb kBlueGrey = 0xFF607D8B;
const QRgb kBlack = 0xFF000000;

// Leaves the id at its default, because matching and display in these cases need only the text and
// the colour.
EngagementType type(const QString& description, const QString& color) {
    EngagementType t;
    t.description = description;
    t.color = color;
    return t;
}
} // namespace

// Qt Test runs the private slots as cases, and a slot ending in _data fills the table for the slot
// with the same name before it. The case then runs once for each row and reads its columns with
// QFETCH.
class TestColorPicker : public QObject {
    Q_OBJECT

private:
    WidgetThemeFixture _theme;

private slots:
    // Runs once before the first case, so the theme is in place before a widget is built.
    void initTestCase() { _theme.install(this); }

    // Runs before each case and each data row, so a colour stored by one case can't reach the
    // dialogs of the next.
    void init() { _theme.store()->clear(); }

    // The order matters as much as the content: later cases click primary 5 as blue and 18 as
    // black, and ties between primaries go to the earlier one.
    void primaries() {
        const auto list = CustomMaterialPicker::primaries();
        QCOMPARE(list.size(), 19);
        QCOMPARE(list.first(), kRed);
        QCOMPARE(list[17], kBlueGrey);
        QCOMPARE(list.last(), kBlack);
        QVERIFY(!list.contains(QRgb(0xFF9E9E9E))); // grey is not a primary
    }

    void shades_data() {
        QTest::addColumn<uint>("primary");
        QTest::addColumn<int>("index");
        QTest::addColumn<uint>("shade");
        // Swatch shades sit at 0, 3, ... 27; two blends lie between neighbours.
        QTest::newRow("red 50") << uint(kRed) << 0 << 0xFFFFEBEEu;
        // Worked out from red 50 (FFEBEE) and red 100 (FFCDD2): green goes from 235 to 205, a
        // third of the way is 225 (E1), and blue goes from 238 to 210, giving 228.67, which rounds
        // to 229 (E5).
        QTest::newRow("red 50-100 at 1/3") << uint(kRed) << 1 << 0xFFFFE1E5u;
        QTest::newRow("red 50-100 at 2/3") << uint(kRed) << 2 << 0xFFFFD7DBu;
        QTest::newRow("red 100") << uint(kRed) << 3 << 0xFFFFCDD2u;
        QTest::newRow("red 500") << uint(kRed) << 15 << uint(kRed);
        QTest::newRow("red 900") << uint(kRed) << 27 << 0xFFB71C1Cu;
        // Index 26 is 3 * 8 + 2, the second blend after blue 800 (1565C0) on the way to blue 900
        // (0D47A1). Its red is 21 - 8 * 2/3 = 15.67, rounded to 16 (10 in hex).
        QTest::newRow("blue 800-900 at 2/3") << uint(kBlue) << 26 << 0xFF1051ABu;
        // Black has no swatch of its own, so its shade row is grey's; black itself is not among
        // these shades.
        QTest::newRow("black shows grey 50") << uint(kBlack) << 0 << 0xFFFAFAFAu;
        QTest::newRow("black shows grey 500") << uint(kBlack) << 15 << 0xFF9E9E9Eu;
        QTest::newRow("black shows grey 900") << uint(kBlack) << 27 << 0xFF212121u;
    }

    void shades() {
        QFETCH(uint, primary);
        QFETCH(int, index);
        QFETCH(uint, shade);
        const auto list = CustomMaterialPicker::getMaterialColorShades(primary);
        // Ten swatch shades plus two blends in each of the nine gaps between them: 10 + 9 * 2 =
        // 28.
        QCOMPARE(list.size(), 28);
        // Comparing hex text makes a failure print readable colours instead of large decimal
        // numbers.
        QCOMPARE(QString::number(list[index], 16), QString::number(shade, 16));
    }

    // A checkedShade of -1 means that the colour is not one of the shades on show, so no shade
    // carries the check mark even though a primary is still found.
    void primaryLookup_data() {
        QTest::addColumn<uint>("color");
        QTest::addColumn<uint>("primary");
        QTest::addColumn<int>("checkedShade");
        QTest::newRow("a blend of red") << 0xFFFFE1E5u << uint(kRed) << 1;
        QTest::newRow("pink 500") << uint(kPink) << uint(kPink) << 15;
        QTest::newRow("grey 500 finds black") << 0xFF9E9E9Eu << uint(kBlack) << 15;
        // The expected colour comes from blend() itself, so this row checks that the lookup builds
        // its blends the same way, without depending on how the result is rounded.
        QTest::newRow("a grey blend finds black")
            << CustomMaterialPicker::blend(0xFFFAFAFA, 0xFFF5F5F5, 1.0 / 3.0) << uint(kBlack) << 1;
        QTest::newRow("black by distance, no check") << uint(kBlack) << uint(kBlack) << -1;
        // The alpha counts in the exact match: half-transparent red equals no opaque shade, so the
        // search falls back to the nearest primary.
        QTest::newRow("translucent red: nearest, no check") << 0x80F44336u << uint(kRed) << -1;
        QTest::newRow("near blue") << 0xFF2297F2u << uint(kBlue) << -1;
        // Summing the channel differences, this colour is 2 + 9 + 16 = 27 from light blue (03A9F4)
        // and 1 + 10 + 16 = 27 from cyan (00BCD4). The earlier primary in the list has to win.
        QTest::newRow("tie: light blue before cyan") << 0xFF01B2E4u << uint(kLightBlue) << -1;
        // Halfway between yellow (FFEB3B) and amber (FFC107): green is 21 and blue is 26 away from
        // both.
        QTest::newRow("tie: yellow before amber") << 0xFFFFD621u << uint(kYellow) << -1;
    }

    void primaryLookup() {
        QFETCH(uint, color);
        QFETCH(uint, primary);
        QFETCH(int, checkedShade);
        // The static lookup and a picker built on the same colour must agree, so both are checked
        // against one row.
        QCOMPARE(QString::number(CustomMaterialPicker::findPrimaryFromShade(color), 16), QString::number(primary, 16));
        CustomMaterialPicker picker(QColor::fromRgba(color));
        QCOMPARE(picker.mainColor(), QRgb(primary));
        QCOMPARE(picker.checkedPrimaryIndex(), int(CustomMaterialPicker::primaries().indexOf(primary)));
        QCOMPARE(picker.checkedShadeIndex(), checkedShade);
    }

    // isLight() decides whether the check mark on a colour is drawn black or white.
    void checkMarkBrightness() {
        QVERIFY(CustomMaterialPicker::isLight(0xFFFFFFFF));
        QVERIFY(CustomMaterialPicker::isLight(0xFFFFEB3B)); // yellow: black mark
        QVERIFY(!CustomMaterialPicker::isLight(kBlack));
        QVERIFY(!CustomMaterialPicker::isLight(kBlue)); // blue 500: white mark
        QVERIFY(!CustomMaterialPicker::isLight(kRed));
    }

    void pickerTaps() {
        CustomMaterialPicker picker(QColor::fromRgba(kRed));
        QList<QColor> shadesTapped, primariesTapped;
        connect(&picker, &CustomMaterialPicker::colorChanged, this, [&](const QColor& c) { shadesTapped << c; });
        connect(&picker, &CustomMaterialPicker::primaryChanged, this, [&](const QColor& c) { primariesTapped << c; });
        // A shade tap only reports; the check stays until the owner sets the colour.
        QTest::mouseClick(picker.shadeButtons()[4], Qt::LeftButton);
        QCOMPARE(shadesTapped.size(), 1);
        QCOMPARE(picker.checkedShadeIndex(), 15);
        picker.setColor(shadesTapped.first());
        QCOMPARE(picker.checkedShadeIndex(), 4);
        // A primary tap shows its shades and reports the primary.
        QTest::mouseClick(picker.primaryButtons()[5], Qt::LeftButton);
        QCOMPARE(primariesTapped, QList<QColor>{QColor::fromRgba(kBlue)});
        QCOMPARE(picker.mainColor(), kBlue);
        // The picker now shows blue's shades, but its colour is still the red blend set above.
        // That colour is not in the new row, so nothing is checked.
        QCOMPARE(picker.checkedShadeIndex(), -1);
    }

    void dialogResults() {
        {
            NeumorphicColorPickerDialog dialog(QColor::fromRgba(kRed));
            dialog.open();
            QVERIFY(!dialog.typeBox());
            QTest::mouseClick(dialog.picker()->shadeButtons()[20], Qt::LeftButton);
            QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(),
                     std::optional<QColor>(QColor::fromRgba(CustomMaterialPicker::getMaterialColorShades(kRed)[20])));
        }
        {
            // Cancel gives nothing even after a change.
            NeumorphicColorPickerDialog dialog(QColor::fromRgba(kRed));
            dialog.open();
            QTest::mouseClick(dialog.picker()->primaryButtons()[5], Qt::LeftButton);
            QCOMPARE(dialog.pickerColor(), QColor::fromRgba(kBlue));
            // Unlike the bare picker, the dialog hands the reported primary back as the new
            // colour, so blue 500 is checked at once at index 15.
            QCOMPARE(dialog.picker()->checkedShadeIndex(), 15);
            QTest::mouseClick(dialog.cancelButton(), Qt::LeftButton);
            QVERIFY(dialog.isClosed());
            QCOMPARE(dialog.result(), std::nullopt);
        }
        {
            NeumorphicColorPickerDialog dialog(QColor::fromRgba(kRed));
            // The dialog must be larger than its panel, or the point (2, 2) would not fall on the
            // barrier around it.
            dialog.resize(800, 900);
            dialog.open();
            QTest::mouseClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));
            QVERIFY(dialog.isClosed());
            QCOMPARE(dialog.result(), std::nullopt);
        }
        {
            // Black: the tapped colour itself; the picker stays on black with grey's shades.
            NeumorphicColorPickerDialog dialog(QColor::fromRgba(kRed));
            dialog.open();
            // Primary 18 is the last of the 19, which is black.
            QTest::mouseClick(dialog.picker()->primaryButtons()[18], Qt::LeftButton);
            QCOMPARE(dialog.pickerColor(), QColor::fromRgba(kBlack));
            QCOMPARE(dialog.picker()->mainColor(), kBlack);
            QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
            QCOMPARE(dialog.result(), std::optional<QColor>(QColor::fromRgba(kBlack)));
        }
    }

    void engagementTypes() {
        const QList<EngagementType> types{type("Trasporto", "#43a047"), type("Manutenzione", "#F44336"),
                                          type("Doppione", "F44336")};
        // Two entries describe the same red, and the answer is the first, index 1. The description
        // plays no part in the match.
        QCOMPARE(NeumorphicColorPickerDialog::matchingType(types, QColor::fromRgba(kRed)), std::optional<int>(1));
        QCOMPARE(NeumorphicColorPickerDialog::matchingType(types, QColor::fromRgba(kBlue)), std::nullopt);
        // An unreadable colour met first ends the search.
        const QList<EngagementType> broken{type("Rotto", "#xyz"), type("Rosso", "#F44336")};
        // The second entry would match red, so an empty result shows that the search gives up at
        // the first entry instead of skipping it.
        QCOMPARE(NeumorphicColorPickerDialog::matchingType(broken, QColor::fromRgba(kRed)), std::nullopt);

        NeumorphicColorPickerDialog dialog(QColor::fromRgba(kRed), types);
        dialog.open();
        QVERIFY(dialog.typeBox());
        QCOMPARE(dialog.typeBox()->count(), 3);
        // The selection is derived from the starting colour: red matches the second type, so the
        // box opens on it without a pick.
        QCOMPARE(dialog.selectedTypeIndex(), std::optional<int>(1));
        QCOMPARE(dialog.typeBox()->currentText(), QStringLiteral("Manutenzione"));

        // A shade that matches no type falls back to the hint.
        QTest::mouseClick(dialog.picker()->shadeButtons()[0], Qt::LeftButton);
        QCOMPARE(dialog.selectedTypeIndex(), std::nullopt);
        QCOMPARE(dialog.typeBox()->currentIndex(), -1);
        QCOMPARE(dialog.typeBox()->placeholderText(), QStringLiteral("Scegli tipologia..."));

        // Picking a type takes its colour; the picker follows to green.
        emit dialog.typeBox()->activated(0);
        QCOMPARE(dialog.pickerColor(), QColor::fromRgba(0xFF43A047));
        // 43A047 is green 600, so the picker's main colour becomes green 500 while the dialog
        // keeps the exact colour of the type.
        QCOMPARE(dialog.picker()->mainColor(), QRgb(0xFF4CAF50));
        QCOMPARE(dialog.selectedTypeIndex(), std::optional<int>(0));
        QTest::mouseClick(dialog.confirmButton(), Qt::LeftButton);
        QCOMPARE(dialog.result(), std::optional<QColor>(QColor::fromRgba(0xFF43A047)));

        // An empty list of types counts as no types at all: the drop-down is not created and
        // typeBox() is null.
        NeumorphicColorPickerDialog none(QColor::fromRgba(kBlue), QList<EngagementType>{});
        QVERIFY(!none.typeBox());
        // Blue matches none of the types, so the box exists but starts on its hint.
        NeumorphicColorPickerDialog hint(QColor::fromRgba(kBlue), types);
        QCOMPARE(hint.typeBox()->currentIndex(), -1);
    }

    // The type drop-down reads as one: it shows an arrow in the text colour, and a click opens its list, from
    // which a click takes a type.
    void typeDropDownShowsArrowAndOpens_data() {
        QTest::addColumn<int>("theme");
        QTest::newRow("white") << int(AppCustomTheme::white);
        QTest::newRow("carbon") << int(AppCustomTheme::carbon);
    }

    void typeDropDownShowsArrowAndOpens() {
        QFETCH(int, theme);
        const AppCustomTheme before = _theme.provider()->customTheme();
        // A failing QVERIFY or QCOMPARE returns from the function at once, so the guard is what
        // puts the shared theme back in that case too.
        auto restore = qScopeGuard([&] { _theme.provider()->setTheme(before); });
        _theme.provider()->setTheme(AppCustomTheme(theme));
        QList<EngagementType> types;
        // Neither colour is the red the dialog starts with, so no type is selected until the list
        // is used.
        for (auto [id, color] : {std::pair{1, "#43a047"}, std::pair{2, "#1e88e5"}}) {
            // This local hides the type() helper above, so its fields are filled in one by one.
            EngagementType type;
            type.id = id;
            type.description = QStringLiteral("Tipo %1").arg(id);
            type.color = color;
            types.append(type);
        }
        NeumorphicColorPickerDialog dialog(QColor::fromRgba(kRed), types);
        dialog.resize(600, 900);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QComboBox* box = dialog.typeBox();
        QVERIFY(box);

        // QComboBox::initStyleOption() is protected, so the option is filled from the widget's
        // general state and the field that matters for the layout is set by hand.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = false;
        const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, box);
        QVERIFY(!arrow.isEmpty());
        QVERIFY(arrow.right() >= box->width() - 40); // at the right end, where a user looks for it
        // The image starts out in the base colour, and DrawChildren without DrawWindowBackground
        // leaves it there, so translucent parts of the box blend with the same base that the
        // expected colour is computed on.
        QImage image(box->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(NeumorphicConstants::getBaseColor());
        box->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The text colour as it lands on the base colour (it may be translucent).
        const QColor ink = NeumorphicConstants::getTextColor();
        const QColor base = NeumorphicConstants::getBaseColor();
        const double a = ink.alphaF();
        // Each channel is ink * a + base * (1 - a). For example, black at half opacity on a base
        // channel of 0.8 gives 0 * 0.5 + 0.8 * 0.5 = 0.4.
        const QColor text =
            QColor::fromRgbF(ink.redF() * a + base.redF() * (1 - a), ink.greenF() * a + base.greenF() * (1 - a),
                             ink.blueF() * a + base.blueF() * (1 - a));
        int inked = 0;
        // QRect::bottom() and right() name the last row and column inside the rectangle, hence <=
        // in both loops.
        for (int y = arrow.top(); y <= arrow.bottom(); ++y)
            for (int x = arrow.left(); x <= arrow.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // A pixel counts as ink when its three channel differences add up to less than 60,
                // which leaves room for smoothed edges: (15, 15, 15) off is 45 and counts, (20,
                // 20, 20) off is 60 and does not.
                if (std::abs(c.red() - text.red()) + std::abs(c.green() - text.green()) +
                        std::abs(c.blue() - text.blue()) <
                    60)
                    ++inked;
            }
        // Asks for a visible shape instead of a few stray pixels, and prints the count when it
        // falls short.
        QVERIFY2(inked >= 15, qPrintable(QStringLiteral("%1 arrow pixels").arg(inked)));

        QTest::mouseClick(box, Qt::LeftButton, {}, arrow.center());
        // The list may need some turns of the event loop to appear, so the check is repeated until
        // it holds or the time runs out.
        QTRY_VERIFY_WITH_TIMEOUT(box->view()->isVisible(), 30000);
        QAbstractItemView* list = box->view();
        // The list ignores a release right after it opened (the end of the opening click) until the pointer moves
        // away from where it pressed, as it does on its way to a row.
        const QRect first = list->visualRect(list->model()->index(0, 0));
        // The position is given in viewport and in global coordinates, and no button is held, so
        // it reads as plain hovering.
        QMouseEvent move(QEvent::MouseMove, first.center(), list->viewport()->mapToGlobal(first.center()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &move);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        QTRY_VERIFY_WITH_TIMEOUT(!list->isVisible(), 30000);
        // Index 0 can only come from the click, since the dialog began with no matching type.
        QCOMPARE(dialog.selectedTypeIndex(), std::optional<int>(0));
        QCOMPARE(dialog.pickerColor(), QColor::fromRgba(0xFF43A047));
    }

    void buttonColoursAndDiagnostics() {
        QCOMPARE(NeumorphicColorPickerDialog::diagnosticText(QColor::fromRgba(0xFF0A1B2C)),
                 QStringLiteral("Color(0xFF0A1B2C)"));
        {
            NeumorphicColorPickerDialog dialog(QColor::fromRgba(kRed));
            // With an empty store the dialog uses its default colours. They differ from the
            // fallbacks below, so the two paths can be told apart.
            QCOMPARE(dialog.confirmButtonColor(), QColor::fromRgba(0xFF495AB9));
            QCOMPARE(dialog.cancelButtonColor(), QColor::fromRgba(0xFF6E6E6E));
        }
        // The strict parse stops at an unreadable text: both keep their fallbacks.
        _theme.store()->setString("btnTextColorConfirm_light", "blue");
        _theme.store()->setString("btnTextColorCancel_light", "#123456");
        NeumorphicColorPickerDialog dialog(QColor::fromRgba(kRed));
        QCOMPARE(dialog.confirmButtonColor(), NeumorphicConstants::accentColor);
        QCOMPARE(dialog.cancelButtonColor(), QColor::fromRgba(0xFF607D8B));
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc include below
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestColorPicker)
#include "tst_color_picker.moc"
