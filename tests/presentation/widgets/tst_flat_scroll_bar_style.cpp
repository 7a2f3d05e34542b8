#include "core/providers/theme_provider.h"
#include "core/theme/app_theme.h"
#include "presentation/application_theme_binder.h"
#include "support/contrast.h"
#include "support/widget_theme_fixture.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>

Q_DECLARE_METATYPE(AppCustomTheme)
Q_DECLARE_METATYPE(Qt::Orientation)

namespace {

// The style's option for the bar as it stands.
QStyleOptionSlider optionOf(const QScrollBar& bar) {
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = bar.sliderPosition();
    option.sliderValue = bar.value();
    option.pageStep = bar.pageStep();
    option.singleStep = bar.singleStep();
    option.subControls = QStyle::SC_All;
    return option;
}

QRect styled(const QScrollBar& bar, QStyle::SubControl part) {
    const QStyleOptionSlider option = optionOf(bar);
    return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, part, &bar);
}

struct Painted {
    QImage image;
    QColor track;
    QRect thumb; // the painted thumb's bounds: what differs from the track
};

// The bar as it shows now; the track's colour is read on the bar's edge line just past the arrow at its start, where
// no thumb lies.
Painted paintedOf(QScrollBar& bar) {
    Painted painted;
    painted.image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect groove = styled(bar, QStyle::SC_ScrollBarGroove);
    const bool horizontal = bar.orientation() == Qt::Horizontal;
    painted.track = painted.image.pixelColor(horizontal ? QPoint(groove.left() + 1, 0) : QPoint(0, groove.top() + 1));
    for (int y = groove.top(); y <= groove.bottom(); ++y)
        for (int x = groove.left(); x <= groove.right(); ++x)
            if (painted.image.pixelColor(x, y) != painted.track)
                painted.thumb |= QRect(x, y, 1, 1);
    return painted;
}

} // namespace

// The app's scroll bars: the thumb is drawn where the style's geometry puts it (so a press on what the user sees
// grabs it), stands out from its track in every theme, and follows the value.
class TestFlatScrollBarStyle : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        _fixture.install(this);
        _binder = new ApplicationThemeBinder(*_fixture.provider(), this);
    }

    void thumbWhereItIsGrabbed_data() {
        QTest::addColumn<AppCustomTheme>("theme");
        QTest::addColumn<Qt::Orientation>("orientation");
        for (const auto& [name, theme] : {std::pair{"white", AppCustomTheme::white},
                                          {"grey", AppCustomTheme::grey},
                                          {"black", AppCustomTheme::black},
                                          {"carbon", AppCustomTheme::carbon}}) {
            QTest::addRow("%s, upright", name) << theme << Qt::Vertical;
            QTest::addRow("%s, across", name) << theme << Qt::Horizontal;
        }
    }

    void thumbWhereItIsGrabbed() {
        QFETCH(AppCustomTheme, theme);
        QFETCH(Qt::Orientation, orientation);
        _fixture.provider()->setTheme(theme);
        QScrollBar bar(orientation);
        bar.resize(orientation == Qt::Vertical ? QSize(16, 320) : QSize(320, 16));
        bar.setRange(0, 100);
        bar.setPageStep(25);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));

        for (const int value : {0, 50, 100}) {
            bar.setValue(value);
            const Painted painted = paintedOf(bar);
            const QRect slider = styled(bar, QStyle::SC_ScrollBarSlider);
            QVERIFY2(!painted.thumb.isEmpty(), "no thumb painted");
            // Inside the style's thumb, and as long as it along the bar (its ends are rounded, a pixel each way).
            QVERIFY2(slider.contains(painted.thumb), qPrintable(QStringLiteral("value %1").arg(value)));
            const int paintedLength = orientation == Qt::Vertical ? painted.thumb.height() : painted.thumb.width();
            const int styledLength = orientation == Qt::Vertical ? slider.height() : slider.width();
            QVERIFY2(paintedLength >= styledLength - 4,
                     qPrintable(QStringLiteral("%1 of %2 px painted").arg(paintedLength).arg(styledLength)));
            // A non-text control against what lies beside it.
            const QColor thumb = painted.image.pixelColor(painted.thumb.center());
            QVERIFY2(Contrast::ratio(thumb, painted.track) >= 3.0,
                     qPrintable(QStringLiteral("thumb %1 on track %2: %3:1")
                                    .arg(thumb.name(), painted.track.name())
                                    .arg(Contrast::ratio(thumb, painted.track), 0, 'f', 2)));
        }

        // A drag from the painted thumb's middle moves the value.
        bar.setValue(0);
        const QPoint from = paintedOf(bar).thumb.center();
        const QPoint to = from + (orientation == Qt::Vertical ? QPoint(0, 80) : QPoint(80, 0));
        QTest::mousePress(&bar, Qt::LeftButton, {}, from);
        QTest::mouseMove(&bar, to);
        QTest::mouseRelease(&bar, Qt::LeftButton, {}, to);
        QVERIFY2(bar.value() > 20, qPrintable(QString::number(bar.value())));
    }

private:
    WidgetThemeFixture _fixture;
    ApplicationThemeBinder* _binder = nullptr;
};

QTEST_MAIN(TestFlatScrollBarStyle)
#include "tst_flat_scroll_bar_style.moc"
