#include "core/providers/theme_provider.h"
#include "core/services/preferences_store.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_image_button.h"
#include "presentation/widgets/controls/neumorphic_input_field.h"
#include "presentation/widgets/controls/neumorphic_switch.h"
#include "presentation/widgets/painting/no_left_shadow_clipper.h"
#include "support/widget_theme_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class TestBasicControls : public QObject {
    Q_OBJECT

private:
    WidgetThemeFixture _theme;

private slots:
    void initTestCase() { _theme.install(this); }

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

    void inputFieldSuffixButtonDepthAndColour() {
        NeumorphicInputField field("Data", Icons::calendar_today);
        field.setSuffixIconData(Icons::calendar_today);
        QSignalSpy pressed(&field, &NeumorphicInputField::suffixPressed);
        field.show();
        QVERIFY(QTest::qWaitForWindowExposed(&field));

        QCOMPARE(field.suffixButton()->depth(), 0.0);
        QColor half = NeumorphicConstants::getIconColor();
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

    void inputFieldValidatesAndReportsChanges() {
        NeumorphicInputField field("Nome", Icons::person);
        field.setValidator([](const QString& t) -> std::optional<QString> {
            return t.isEmpty() ? std::optional<QString>("Campo obbligatorio") : std::nullopt;
        });
        QSignalSpy changed(&field, &NeumorphicInputField::changed);
        QVERIFY(!field.validate());
        QCOMPARE(field.errorText(), std::optional<QString>("Campo obbligatorio"));
        QTest::keyClicks(field.lineEdit(), "Ada");
        QCOMPARE(changed.count(), 3);
        QVERIFY(field.validate());

        field.setMaxLines(3);
        QCOMPARE(field.text(), QString("Ada"));
        QVERIFY(field.editor() != nullptr && field.lineEdit() == nullptr);
    }

    void switchIsControlled_data() {
        QTest::addColumn<bool>("value");
        QTest::newRow("off") << false;
        QTest::newRow("on") << true;
    }

    void switchIsControlled() {
        QFETCH(bool, value);
        AppNeumorphicSwitch sw(value);
        QSignalSpy asked(&sw, &AppNeumorphicSwitch::changed);
        sw.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sw));
        QTest::mouseClick(&sw, Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        QCOMPARE(asked.first().first().toBool(), !value);
        QCOMPARE(sw.value(), value); // the owner decides
        QCOMPARE(sw.trackColor(), value ? NeumorphicConstants::accentColor : NeumorphicConstants::getInputColor());
        QCOMPARE(sw.thumbColor(), value ? NeumorphicConstants::getBaseColor() : NeumorphicConstants::accentColor);

        sw.setEnabled(false);
        QTest::mouseClick(&sw, Qt::LeftButton);
        QTest::keyClick(&sw, Qt::Key_Space);
        QCOMPARE(asked.count(), 1);
    }

    void switchLightShadowPerTheme_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<quint32>("light");
        QTest::newRow("white") << AppCustomTheme::white << 0xFFFFFFFFu;
        QTest::newRow("grey") << AppCustomTheme::grey << 0xFFFFFFFFu;
        QTest::newRow("black") << AppCustomTheme::black << 0xFF4B4D52u;
        QTest::newRow("carbon") << AppCustomTheme::carbon << 0x77FFFFFFu;
    }

    void switchLightShadowPerTheme() {
        QFETCH(AppCustomTheme, theme);
        _theme.provider()->setTheme(theme);
        AppNeumorphicSwitch sw(true);
        QTEST(sw.lightShadowColor().rgba(), "light");
        _theme.provider()->setTheme(AppCustomTheme::grey);
    }

    void imageButtonDepth() {
        int taps = 0;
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
        QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
        QCOMPARE(button.depth(), 2.0);
        QVERIFY(!button.isPressed());
        QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
    }

    void clipperRectangle() {
        NoLeftShadowClipper clipper;
        QCOMPARE(clipper.getClip(QSizeF(300, 60)), QRectF(QPointF(0, -50), QPointF(350, 110)));
        QVERIFY(!clipper.shouldReclip(NoLeftShadowClipper()));
    }
};

QTEST_MAIN(TestBasicControls)
#include "tst_basic_controls.moc"
