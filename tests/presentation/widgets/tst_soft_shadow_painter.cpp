/*
 * Paints soft shadows into images and judges the pixels: against a stored picture, cached against
 * freshly drawn, one look against another, and by the contrast of each theme's colours. The tests
 * share one piece of state, the application-wide QPixmapCache. Clearing it forces the next paint
 * to start from nothing, and leaving it filled gives the painter the chance to reuse a shadow, so
 * the order of clearing and painting is part of what is tested. Most comparisons go through the
 * helpers at the top, which paint a style on a fixed page colour and reduce two pictures to one
 * number.
 */
#include "core/providers/theme_provider.h"
#include "core/theme/app_theme.h"
#include "core/theme/color_text.h"
#include "core/theme/neumorphic_constants.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/painting/soft_shadow_painter.h"
#include "support/contrast.h"
#include "support/widget_theme_fixture.h"

#include <QImage>
#include <QPainter>
#include <QPixmapCache>
#include <QTest>

#include <cstdlib>
#include <functional>

// The style travels through QVariant in the data tables, which needs this declaration at global
// scope, ahead of the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(SoftShadowStyle)

namespace {

// A surface with room for its shadows on a plain page colour.
QImage paintOnce(const SoftShadowStyle& style, const QSizeF& surface) {
    // The shadow's own reach plus 2 pixels of untouched page on each side, so that a shadow is not
    // cut by the image border.
    const double extent = SoftShadowPainter::shadowExtent(style.depth) + 2;
    // int() drops the fraction, and the + 1 makes up for it: with a margin of 10, a surface 22.4
    // wide needs 42.4 pixels and gets 43.
    QImage image(QSize(int(surface.width() + 2 * extent) + 1, int(surface.height() + 2 * extent) + 1),
                 QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels; without the fill two paintings of the same style could
    // differ by chance.
    image.fill(QColor(224, 229, 236));
    QPainter painter(&image);
    SoftShadowPainter::paint(painter, QRectF(QPointF(extent, extent), surface), style);
    // Painting is finished explicitly, because the painter's destructor would run only after the
    // return value has been set up.
    painter.end();
    return image;
}

// Empties the whole cache and then paints, so the shadow is drawn anew. Whatever the painter
// stores on the way stays behind, and a paintOnce() straight afterwards can pick it up.
QImage paintUncached(const SoftShadowStyle& style, const QSizeF& surface) {
    QPixmapCache::clear();
    return paintOnce(style, surface);
}

// Largest difference of one channel over the two pictures; pictures of different sizes differ wholly.
int largestDifference(const QImage& first, const QImage& second) {
    // The loops index both pictures by the size of the first, so unequal sizes must leave before
    // them.
    if (first.size() != second.size())
        return 255;
    // Format_ARGB32 stores each pixel as one unpremultiplied QRgb, which is what allows the scan
    // lines to be read as QRgb arrays below.
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* p = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* q = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            // Channels are compared one by one and not added up: (10, 20, 30) against (12, 15, 30)
            // counts as 5, not 7.
            largest = std::max({largest, std::abs(qRed(p[x]) - qRed(q[x])), std::abs(qGreen(p[x]) - qGreen(q[x])),
                                std::abs(qBlue(p[x]) - qBlue(q[x])), std::abs(qAlpha(p[x]) - qAlpha(q[x]))});
        }
    }
    return largest;
}

// Three looks the login page shows, side by side on the page colour.
inline QImage shadowSheet() {
    // The sheet's size, positions and styles are tied to the stored picture that the first test
    // compares with; a change to any of them needs a new picture as well.
    QImage sheet(QSize(640, 260), QImage::Format_ARGB32_Premultiplied);
    sheet.fill(QColor(224, 229, 236));
    QPainter painter(&sheet);
    SoftShadowStyle frame;
    frame.depth = 8;
    frame.color = QColor(224, 229, 236);
    frame.radius = 32;
    SoftShadowPainter::paint(painter, QRectF(30, 30, 176, 176), frame);
    // Copied from the frame, so only depth and radius change. The negative depth makes the surface
    // inset.
    SoftShadowStyle field = frame;
    field.depth = -2;
    field.radius = 12;
    // The edges lie at 250.5 and 601.5, in the middle of a pixel column on both sides.
    SoftShadowPainter::paint(painter, QRectF(250.5, 40, 351, 54), field);
    field.shape = SoftShadowStyle::Shape::Stadium;
    SoftShadowPainter::paint(painter, QRectF(250, 130, 57, 29), field);
    SoftShadowStyle knob = frame;
    knob.depth = 2;
    knob.shape = SoftShadowStyle::Shape::Circle;
    knob.lightSource = SoftShadowStyle::LightSource::Bottom;
    SoftShadowPainter::paint(painter, QRectF(340, 130, 22.4, 22.4), knob);
    // A depth of 20 is half of this surface's height of 40, so the shadow is large in relation to
    // what casts it.
    SoftShadowStyle deep = frame;
    deep.depth = 20;
    deep.radius = 6;
    SoftShadowPainter::paint(painter, QRectF(420, 150, 170, 40), deep);
    painter.end();
    return sheet;
}

// The look from which the data tables start. Its colour equals the page colour in paintOnce(), so
// the surface merges with the page and the shadows make the difference.
SoftShadowStyle raised() {
    SoftShadowStyle style;
    style.depth = 8;
    style.color = QColor(224, 229, 236);
    style.radius = 32;
    return style;
}

} // namespace

// QTest feeds each row of a function ending in _data to the test of the same name. A test that
// depends on the cache clears it itself, so none relies on what an earlier one left there.
class TestSoftShadowPainter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { _themes.install(this); }

    void theShadowsLookAsTheyAlwaysHave();
    void aCachedShadowLooksAsAFreshlyDrawnOne_data();
    void aCachedShadowLooksAsAFreshlyDrawnOne();
    void anyChangeOfLookDrawsANewShadow_data();
    void anyChangeOfLookDrawsANewShadow();
    void aThemeChangeRepaintsAContainerWithTheNewShadows();
    void everyThemesShadowsShowOnItsSurfaces_data();
    void everyThemesShadowsShowOnItsSurfaces();

private:
    // Installed once and shared by the whole run, so a theme set in one test stays in force for
    // those after it.
    WidgetThemeFixture _themes;
};

void TestSoftShadowPainter::theShadowsLookAsTheyAlwaysHave() {
    // The picture was drawn with the straightforward blur this one replaced; a blur that slips by a row or a column
    // at the edges moves the shadows' values by more than the antialiasing of another Qt version would.
    const QString path = QFINDTESTDATA("data/soft_shadows.png");
    // QFINDTESTDATA gives an empty string when it finds nothing; stopping here reports that
    // instead of a mismatch with a null image.
    QVERIFY(!path.isEmpty());
    const QImage expected = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPixmapCache::clear();
    const QImage drawn = shadowSheet();
    // Checked ahead of the pixels, so that a wrong size is reported as such and not as a
    // difference of 255.
    QCOMPARE(drawn.size(), expected.size());
    QVERIFY2(largestDifference(drawn, expected) <= 2, qPrintable(QString::number(largestDifference(drawn, expected))));
}

void TestSoftShadowPainter::aCachedShadowLooksAsAFreshlyDrawnOne_data() {
    QTest::addColumn<SoftShadowStyle>("style");
    QTest::addColumn<QSizeF>("surface");
    SoftShadowStyle style = raised();
    QTest::newRow("raised round rectangle (the login icon's frame)") << style << QSizeF(176, 176);
    style.depth = -2;
    style.radius = 12;
    QTest::newRow("inset field, odd width") << style << QSizeF(351, 54);
    style.shape = SoftShadowStyle::Shape::Stadium;
    QTest::newRow("inset stadium (a switch's track)") << style << QSizeF(56, 28);
    // Starts again from raised(), since the edits above add up in the same variable and the radius
    // of 12 would otherwise carry over.
    style = raised();
    style.depth = 2;
    style.shape = SoftShadowStyle::Shape::Circle;
    QTest::newRow("small raised circle, fractional size") << style << QSizeF(22.4, 22.4);
    style = raised();
    style.lightSource = SoftShadowStyle::LightSource::Bottom;
    style.surface = SoftShadowStyle::Surface::Concave;
    QTest::newRow("light from below, concave") << style << QSizeF(120, 48);
    style = raised();
    style.depth = 30;
    QTest::newRow("deep, wider blur than the surface") << style << QSizeF(20, 300);
    style.depth = -30;
    QTest::newRow("deep inset") << style << QSizeF(300, 20);
}

void TestSoftShadowPainter::aCachedShadowLooksAsAFreshlyDrawnOne() {
    QFETCH(SoftShadowStyle, style);
    QFETCH(QSizeF, surface);
    // The order matters: the first call empties the cache and leaves its own shadow there, the
    // second may then reuse it. The other way round, the first picture could come from an earlier
    // row's shadow.
    const QImage fresh = paintUncached(style, surface);
    const QImage cached = paintOnce(style, surface);
    // No tolerance, unlike the stored picture: both paintings come from the same process, with the
    // same style at the same place.
    QCOMPARE(largestDifference(fresh, cached), 0);
    // A shadow at all: the page around the surface is darker on one side and lighter on the other.
    const QImage flat = paintUncached(
        [&] {
            SoftShadowStyle none = style;
            none.depth = 0;
            return none;
        }(),
        surface);
    QVERIFY(largestDifference(fresh, flat) > 8);
}

void TestSoftShadowPainter::anyChangeOfLookDrawsANewShadow_data() {
    QTest::addColumn<SoftShadowStyle>("changed");
    // Each row begins with a fresh raised() and applies one change, so a setting that the cache
    // fails to tell apart shows up under its own name.
    const auto row = [](const char* name, const std::function<void(SoftShadowStyle&)>& change) {
        SoftShadowStyle style = raised();
        change(style);
        QTest::newRow(name) << style;
    };
    row("surface colour (a theme change)", [](SoftShadowStyle& s) { s.color = QColor(44, 47, 51); });
    row("light shadow colour", [](SoftShadowStyle& s) { s.lightShadow = QColor(90, 90, 90); });
    row("dark shadow colour", [](SoftShadowStyle& s) { s.darkShadow = QColor(0, 0, 160); });
    row("intensity", [](SoftShadowStyle& s) { s.intensity = 0.3; });
    row("depth", [](SoftShadowStyle& s) { s.depth = 5; });
    // The same amount as raised() with the opposite sign, which catches a cache that looks only at
    // the size of the depth.
    row("inset", [](SoftShadowStyle& s) { s.depth = -8; });
    row("radius", [](SoftShadowStyle& s) { s.radius = 4; });
    row("shape", [](SoftShadowStyle& s) { s.shape = SoftShadowStyle::Shape::Circle; });
    row("light source", [](SoftShadowStyle& s) { s.lightSource = SoftShadowStyle::LightSource::Bottom; });
}

void TestSoftShadowPainter::anyChangeOfLookDrawsANewShadow() {
    QFETCH(SoftShadowStyle, changed);
    const QSizeF surface(176, 176);
    const QImage before = paintUncached(raised(), surface);
    // With the first look's shadow in the cache, the changed look must not reuse it.
    const QImage after = paintOnce(changed, surface);
    QVERIFY(largestDifference(before, after) > 0);
    // Being different from the first look is not enough: the picture painted over a filled cache
    // must equal one painted from an empty cache.
    QCOMPARE(largestDifference(after, paintUncached(changed, surface)), 0);
}

void TestSoftShadowPainter::aThemeChangeRepaintsAContainerWithTheNewShadows() {
    _themes.provider()->setTheme(AppCustomTheme::grey);
    NeumorphicContainer container;
    container.setDepth(8);
    container.setShape(SoftShadowStyle::Shape::RoundRect, 32);
    container.setFixedSize(240, 240);
    // Cleared once before the grey picture and not before the carbon one, so the carbon picture is
    // taken while the cache may still hold grey shadows.
    QPixmapCache::clear();
    const QImage grey = container.grab().toImage();
    _themes.provider()->setTheme(AppCustomTheme::carbon);
    // No event loop runs between the theme change and this grab, so the container must already
    // know the new theme by now.
    const QImage carbon = container.grab().toImage();
    QPixmapCache::clear();
    const QImage carbonFresh = container.grab().toImage();
    // Put back ahead of the checks, because a failing QVERIFY or QCOMPARE returns from the
    // function at once.
    _themes.provider()->setTheme(AppCustomTheme::grey);
    QVERIFY(largestDifference(grey, carbon) > 8);
    QCOMPARE(largestDifference(carbon, carbonFresh), 0);
}

// Each of a theme's light shadows, as the painter lays it on each surface the controls stand on. A raised panel is
// lit above and shaded below, outside its edges, and the two differ enough for the panel to stand out; an inset one
// has its upper inner edge in shade, set off from the surface (the dark themes' inset light is a lesser shade, so
// that the groove darkens all round). Nowhere is the lit edge a glare.
void TestSoftShadowPainter::everyThemesShadowsShowOnItsSurfaces_data() {
    QTest::addColumn<SoftShadowStyle>("style");
    for (AppCustomTheme theme :
         {AppCustomTheme::white, AppCustomTheme::grey, AppCustomTheme::black, AppCustomTheme::carbon}) {
        // Fetches the theme's data directly, without switching the provider, so the shared fixture
        // is left alone.
        const ThemeData t = AppTheme::forCustomTheme(theme);
        const QList<std::pair<const char*, QColor>> surfaces{{"base", NeumorphicConstants::getBaseColor(t)},
                                                             {"input", NeumorphicConstants::getInputColor(t)},
                                                             {"toolbar", NeumorphicConstants::getToolbarColor(t)}};
        // The last value is the depth. Its sign makes the row raised or inset, and the test picks
        // its checks by it. Four themes, three shadows and three surfaces give 36 rows.
        const QList<std::tuple<const char*, std::optional<QColor>, double>> shadows{
            {"raised", NeumorphicConstants::getShadowLightColor(t), 2},
            {"raised, adjusted", NeumorphicConstants::getAdjustedShadowLightColor(t), 2},
            {"inset", NeumorphicConstants::getShadowLightColorInset(t), -2}};
        for (const auto& [what, light, depth] : shadows)
            for (const auto& [where, surface] : surfaces) {
                SoftShadowStyle style;
                style.depth = depth;
                style.color = surface;
                style.lightShadow = light;
                style.radius = 8;
                QTest::addRow("%s: %s on %s", qPrintable(AppCustomThemes::name(theme)), what, where) << style;
            }
    }
}

void TestSoftShadowPainter::everyThemesShadowsShowOnItsSurfaces() {
    QFETCH(SoftShadowStyle, style);
    const bool raisedPanel = style.depth > 0;
    const double extent = SoftShadowPainter::shadowExtent(style.depth) + 2;
    const QRectF surface(QPointF(extent, extent), QSizeF(80, 40));
    QImage page(QSize(int(surface.width() + 2 * extent), int(surface.height() + 2 * extent)),
                QImage::Format_ARGB32_Premultiplied);
    // The page has the surface's own colour, so a sampled pixel that differs from it owes that to
    // the shadow.
    page.fill(style.color);
    QPixmapCache::clear();
    {
        // The block ends the painter before the pixels are read.
        QPainter painter(&page);
        SoftShadowPainter::paint(painter, surface, style);
    }
    const int x = int(surface.center().x());
    // Raised panels are sampled 2 pixels outside their edges, inset ones just inside. With a
    // margin of 10 the surface runs from 10 to 50: raised reads light at 8 and shade at 52, inset
    // reads light at 48 and shade at 11.
    const QColor lit = page.pixelColor(x, int(raisedPanel ? surface.top() - 2 : surface.bottom() - 2));
    const QColor shaded = page.pixelColor(x, int(raisedPanel ? surface.bottom() + 2 : surface.top() + 1));
    const QColor plain = page.pixelColor(surface.center().toPoint());
    // The centre must keep the exact surface colour, since the checks below use it as their
    // reference.
    QCOMPARE(plain, style.color);
    const QString seen = QString("shade %1, surface %2, lit %3")
                             .arg(ColorText::toText(shaded), ColorText::toText(plain), ColorText::toText(lit));
    if (raisedPanel)
        QVERIFY2(Contrast::lighter(lit, shaded) && Contrast::ratio(lit, shaded) >= 1.2, qPrintable(seen));
    else
        QVERIFY2(Contrast::lighter(plain, shaded) && Contrast::ratio(shaded, plain) >= 1.05, qPrintable(seen));
    QVERIFY2(Contrast::ratio(lit, plain) <= 2.5, qPrintable(seen));
}

// Supplies main() with the application object that pixmaps and widgets need. The moc include after
// it is required because a class with Q_OBJECT is defined in a source file.
QTEST_MAIN(TestSoftShadowPainter)
#include "tst_soft_shadow_painter.moc"
