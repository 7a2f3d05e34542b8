#include "presentation/pages/settings/settings_page.h"

#include "core/api/app_exception.h"
#include "core/providers/theme_provider.h"
#include "core/services/connectivity_service.h"
#include "core/services/installation_settings.h"
#include "core/services/preferences_store.h"
#include "core/services/settings_service.h"
#include "core/theme/color_preferences.h"
#include "core/theme/color_text.h"
#include "core/theme/neumorphic_constants.h"
#include "data/repositories/app_version_repository.h"
#include "data/repositories/company_repository.h"
#include "data/repositories/employee_repository.h"
#include "data/repositories/engagement_type_repository.h"
#include "presentation/app/app_context.h"
#include "presentation/app/credential_store.h"
#include "presentation/app/navigator.h"
#include "presentation/app/notices.h"
#include "presentation/app/page_factory.h"
#include "presentation/app/url_opener.h"
#include "presentation/pages/settings/busy_dialog.h"
#include "presentation/pages/settings/settings_choice_dialog.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/pages/shell/main_scaffold.h"
#include "presentation/widgets/controls/base_color_widget.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_switch.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_alert.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"
#include "presentation/widgets/painting/theme_colors.h"
#include "presentation/widgets/pickers/neumorphic_color_picker_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

namespace {
constexpr IconData settingsOutlined{0xe8b8};
constexpr IconData circle{0xef4a};
constexpr IconData textFields{0xe262};
constexpr IconData home{0xe88a};
constexpr IconData menuIcon{0xe5d2};
constexpr IconData dragIndicator{0xe945};
constexpr IconData timer{0xe425};
constexpr IconData opacityIcon{0xe91c};
constexpr IconData category{0xe574};
constexpr IconData arrowForward{0xe5e1};
constexpr IconData checkCircle{0xe86c};
constexpr IconData cancelIcon{0xe5c9};
constexpr IconData swapVert{0xe8d5};
constexpr IconData download{0xf090};
constexpr IconData openInNew{0xe89e};
constexpr IconData language{0xe894};
constexpr IconData privacy{0xe8e8};
constexpr IconData description{0xe873};
constexpr IconData restore{0xe8b3};
constexpr IconData warning{0xe002};
constexpr IconData personOff{0xe510};
constexpr IconData syncIcon{0xe627};
constexpr IconData unfoldMore{0xe5d7};

const QColor orange = QColor::fromRgba(0xFFFF9800);
const QColor red = QColor::fromRgba(0xFFF44336);
const QColor lastAdminColor = QColor::fromRgba(0xFFFD6328);

const QString lastLoggedInNumberKey = QStringLiteral("last_logged_in_number");
const QString lastUsedCompanyIdKey = QStringLiteral("last_used_company_id");

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// An icon in the theme's icon colour, redrawn on every theme change.
QLabel* iconLabel(IconData icon, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    ThemeColors::bindIcon(label, icon, ContentColor::Icon, size);
    return label;
}

// The value beside a slider: bold 14 in the icon colour.
QLabel* valueLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    QFont font = label->font();
    font.setPixelSize(14);
    font.setBold(true);
    label->setFont(font);
    ThemeColors::bindText(label, ContentColor::Icon);
    return label;
}

Page::FailureNotice quiet() {
    Page::FailureNotice notice;
    notice.silent = true;
    return notice;
}

QString themePreview(AppCustomTheme theme) {
    switch (theme) {
    case AppCustomTheme::white:
        return QStringLiteral(":/assets/images/style_white.png");
    case AppCustomTheme::grey:
        return QStringLiteral(":/assets/images/style_grey.png");
    case AppCustomTheme::black:
        return QStringLiteral(":/assets/images/style_black.png");
    case AppCustomTheme::carbon:
        return QStringLiteral(":/assets/images/style_carbon.png");
    }
    return {};
}

// A theme's picture: a thin edge that shows on every background (the black picture on the black theme too), and a
// ring in the accent colour around it while its theme is the current one.
class ThemePreview : public QWidget {
public:
    static constexpr int ringRoom = 5;

    ThemePreview(const QPixmap& picture, QWidget* parent) : QWidget(parent), _picture(picture) {
        setFixedSize(picture.width() + 2 * ringRoom, picture.height() + 2 * ringRoom);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setCurrent(bool current) {
        _current = current;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF image = QRectF(rect()).adjusted(ringRoom, ringRoom, -ringRoom, -ringRoom);
        painter.drawPixmap(image.topLeft(), _picture);
        QColor edge = NeumorphicConstants::getTextColor();
        edge.setAlphaF(0.3);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(edge, 1));
        painter.drawRoundedRect(image.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
        if (_current) {
            painter.setPen(QPen(NeumorphicConstants::accentColor, 3));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 15, 15);
        }
    }

private:
    QPixmap _picture;
    bool _current = false;
};

// The theme entries 16 apart in one row, or in rows of half as many where one row does not fit: the page never
// scrolls sideways and no entry is cut.
class ThemeStrip : public QWidget {
public:
    static constexpr int spacing = 16;

    explicit ThemeStrip(QWidget* parent = nullptr) : QWidget(parent) {
        _grid = new QGridLayout(this);
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setSpacing(spacing);
    }
    void addEntry(QWidget* entry) {
        _entries.append(entry);
        setMinimumWidth(entryWidth());
        _columns = 0;
        reflow();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        reflow();
    }

private:
    int entryWidth() const {
        int widest = 0;
        for (QWidget* entry : _entries)
            widest = std::max(widest, entry->sizeHint().width());
        return widest;
    }
    void reflow() {
        int columns = int(_entries.size());
        while (columns > 1 && columns * entryWidth() + (columns - 1) * spacing > width())
            columns = (columns + 1) / 2;
        if (columns == _columns)
            return;
        _columns = columns;
        for (QWidget* entry : _entries)
            _grid->removeWidget(entry);
        for (int column = 0; column <= int(_entries.size()); ++column)
            _grid->setColumnStretch(column, 0);
        for (int i = 0; i < _entries.size(); ++i)
            _grid->addWidget(_entries[i], i / columns, i % columns);
        _grid->setColumnStretch(columns, 1);
    }

    QGridLayout* _grid;
    QList<QWidget*> _entries;
    int _columns = 0;
};

QPixmap roundedPreview(const QString& path, int size) {
    QPixmap source(path);
    QPixmap result(size, size);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size, size), 12, 12);
    painter.setClipPath(clip);
    if (!source.isNull()) {
        const QPixmap scaled = source.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    } else {
        painter.fillRect(QRect(0, 0, size, size), QColor(0x9E, 0x9E, 0x9E));
    }
    return result;
}
} // namespace

// ---- tile ----

SettingsTile::SettingsTile(QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _panel = new NeumorphicContainer(this);
    _panel->setDepth(3);
    _panel->setPadding(14);
    outer->addWidget(_panel);
    _grid = new QGridLayout(_panel);
    _grid->setHorizontalSpacing(markSpacing);
    _grid->setVerticalSpacing(10);
    _swatch = new NeumorphicContainer(_panel);
    _swatch->setDepth(-2);
    _swatch->setShape(SoftShadowStyle::Shape::RoundRect, 6);
    _swatch->setFixedSize(markSize, markSize);
    _icon = new QLabel(_panel);
    _icon->setFixedSize(markSize, markSize);
    _grid->addWidget(_swatch, 0, 0, Qt::AlignVCenter);
    _grid->addWidget(_icon, 0, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    _title = new QLabel(_panel);
    _title->setWordWrap(true);
    QFont font = _title->font();
    font.setPixelSize(16);
    font.setBold(true);
    _title->setFont(font);
    ThemeColors::bindText(_title, ContentColor::Text);
    _subtitle = new QLabel(_panel);
    _subtitle->setWordWrap(true);
    QFont small = _subtitle->font();
    small.setPixelSize(14);
    _subtitle->setFont(small);
    // Centred beside a taller trailing control, title and subtitle kept together.
    texts->addStretch(1);
    texts->addWidget(_title);
    texts->addWidget(_subtitle);
    texts->addStretch(1);
    _grid->addLayout(texts, 0, 1);
    _grid->setColumnStretch(1, 1);
    connect(&ThemeProvider::instance(), &ThemeProvider::changed, this, &SettingsTile::_applyColors);
    _placeTrailing();
}

QString SettingsTile::title() const {
    return _title->text();
}

QString SettingsTile::subtitle() const {
    return _subtitleText;
}

void SettingsTile::setTrailing(QWidget* trailing) {
    _trailing = trailing;
    trailing->setParent(_panel);
    _trailingBelow = false;
    _grid->addWidget(trailing, 0, 2, Qt::AlignVCenter);
    _placeTrailing();
}

int SettingsTile::_chromeWidth() const {
    const QMargins panel = _panel->contentsMargins();
    const QMargins grid = _grid->contentsMargins();
    return panel.left() + panel.right() + grid.left() + grid.right();
}

void SettingsTile::_placeTrailing() {
    const int trailingWidth = _trailing ? _trailing->sizeHint().expandedTo(_trailing->minimumSize()).width() : 0;
    const int markColumn = markSize + markSpacing;
    // Narrow enough for the control under the texts, never so narrow that it is cut.
    setMinimumWidth(_chromeWidth() + markColumn + std::max(trailingWidth, minTextWidth / 2));
    if (!_trailing)
        return;
    const int textRoom = width() - _chromeWidth() - markColumn - markSpacing - trailingWidth;
    const bool below = textRoom < minTextWidth;
    if (below == _trailingBelow)
        return;
    _trailingBelow = below;
    _grid->removeWidget(_trailing);
    if (below)
        _grid->addWidget(_trailing, 1, 1, Qt::AlignRight);
    else
        _grid->addWidget(_trailing, 0, 2, Qt::AlignVCenter);
}

void SettingsTile::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeTrailing();
}

void SettingsTile::setMark(IconData icon, std::optional<QColor> iconColor) {
    _markIcon = icon;
    _iconColor = iconColor;
    const bool swatch = icon == circle && iconColor.has_value();
    _swatch->setVisible(swatch);
    _icon->setVisible(!swatch);
    _applyColors();
}

void SettingsTile::setSubtitle(const QString& text, std::optional<QColor> color) {
    _subtitleText = text;
    // Addresses have no spaces: a break is allowed after each of their separators, so a long one wraps too.
    QString shown = text;
    if (!text.contains(QLatin1Char(' ')))
        for (const QString& separator : {QStringLiteral("/"), QStringLiteral("-"), QStringLiteral(".")})
            shown.replace(separator, separator + QChar(0x200B));
    _subtitle->setText(shown);
    QFont font = _subtitle->font();
    font.setBold(color.has_value());
    _subtitle->setFont(font);
    _subtitleColor = color;
    _applyColors();
}

void SettingsTile::_applyColors() {
    _markColor = _iconColor.value_or(NeumorphicConstants::getIconColor());
    if (_markIcon == circle && _iconColor)
        _swatch->setColor(PaletteColor::Custom, _markColor);
    else
        _icon->setPixmap(MaterialIcons::icon(_markIcon, _markColor, 28).pixmap(28, 28));
    setTextColor(_subtitle, _subtitleColor.value_or(NeumorphicConstants::getSubtitleColor()));
}

void SettingsTile::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _onTap();
}

// ---- page ----

SettingsPage::SettingsPage(AppContext& context, Employee employee, QWidget* parent)
    : Page(context, parent), _employee(std::move(employee)) {
    _isAdmin = _employee.isAdmin.value_or(false);
    for (const auto& key : ColorPreferences::colorKeys())
        _colors.insert(key.base, QColor::fromRgba(key.light));
    _accentColor = NeumorphicConstants::accentColor;
    _buildScreen();
    // Every change of the theme or the accent reloads the colours for the mode then current.
    connect(&context.theme(), &ThemeProvider::changed, this, [this] {
        _refreshThemeChoice();
        _applyThemeColors();
        run(_loadColorSettings(), quiet());
    });
}

SettingsPage::~SettingsPage() = default;

void SettingsPage::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    if (_started)
        return;
    _started = true;
    qDebug().noquote() << "Settings: company" << _employee.companyId << "creator"
                       << _employee.companyCreator.value_or(false);
    run(_loadAllSettings(), quiet());
    run(_loadAppVersions(), quiet());
    run(_loadColorSettings(), quiet());
}

QStringList SettingsPage::sectionTitles() const {
    QStringList titles;
    for (const QLabel* label : _sections)
        titles.append(label->text());
    return titles;
}

std::unique_ptr<GoogleDriveService> SettingsPage::_makeDriveService() {
    auto config = GoogleDriveService::Config::fromInstallation();
    AppContext* appContext = &context();
    return std::make_unique<GoogleDriveService>(
        config, [appContext](const QUrl& url) { return appContext->urlOpener().open(url); });
}

// ---- building ----

QLabel* SettingsPage::_buildSectionTitle(const QString& text) {
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(18);
    font.setBold(true);
    label->setFont(font);
    label->setContentsMargins(0, 16, 0, 4);
    ThemeColors::bindText(label, ContentColor::Text);
    _sections.append(label);
    _list->addWidget(label);
    return label;
}

SettingsTile* SettingsPage::_buildNeumorphicTile(IconData icon, const QString& title, const QString& subtitle,
                                                 std::optional<QColor> iconColor, std::optional<QColor> subtitleColor,
                                                 QWidget* trailing, std::function<void()> onTap) {
    auto* tile = new SettingsTile();
    tile->_title->setText(title);
    tile->setMark(icon, iconColor);
    tile->setSubtitle(subtitle, subtitleColor);
    if (trailing)
        tile->setTrailing(trailing);
    tile->_onTap = std::move(onTap);
    if (tile->_onTap)
        tile->setCursor(Qt::PointingHandCursor);
    _tiles.insert(title, tile);
    _tileOrder.append(title);
    _list->addWidget(tile);
    return tile;
}

NeumorphicButton* SettingsPage::_buildChoiceButton() {
    auto* button = new NeumorphicButton(std::nullopt, QString());
    button->setFixedWidth(180);
    button->setBold(true);
    button->setDepth(3);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(0, 0, 16, 0);
    row->addStretch();
    row->addWidget(iconLabel(Icons::arrow_drop_down, 20, button));
    return button;
}

QWidget* SettingsPage::_buildThemeChoice() {
    auto* box = new QWidget();
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* heading = new QLabel(QStringLiteral("Seleziona un tema"), box);
    QFont font = heading->font();
    font.setPixelSize(16);
    font.setBold(true);
    heading->setFont(font);
    ThemeColors::bindText(heading, ContentColor::Text);
    layout->addWidget(heading);
    auto* strip = new ThemeStrip(box);
    const QList<QPair<AppCustomTheme, QString>> entries{{AppCustomTheme::white, QStringLiteral("White")},
                                                        {AppCustomTheme::grey, QStringLiteral("Grey")},
                                                        {AppCustomTheme::black, QStringLiteral("Black")},
                                                        {AppCustomTheme::carbon, QStringLiteral("Carbon")}};
    for (const auto& [theme, label] : entries) {
        auto* option = new QWidget(strip);
        auto* column = new QVBoxLayout(option);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        auto* button = new NeumorphicButton(std::nullopt, QString(), option);
        // Room between the picture and the button's edge, where the pressed-in shadow shows.
        button->setFixedSize(112, 112);
        auto* imageLayout = new QVBoxLayout(button);
        imageLayout->setContentsMargins(0, 0, 0, 0);
        auto* image = new ThemePreview(roundedPreview(themePreview(theme), 80), button);
        imageLayout->addWidget(image, 0, Qt::AlignCenter);
        auto* name = new QLabel(label, option);
        name->setAlignment(Qt::AlignCenter);
        column->addWidget(button, 0, Qt::AlignCenter);
        column->addWidget(name);
        strip->addEntry(option);
        _themeButtons.insert(int(theme), button);
        _themePreviews.insert(int(theme), image);
        _themeLabels.insert(int(theme), name);
        const AppCustomTheme chosen = theme;
        connect(button, &QAbstractButton::clicked, this, [this, chosen] { context().theme().setTheme(chosen); });
    }
    layout->addWidget(strip);
    return box;
}

void SettingsPage::_refreshThemeChoice() {
    const AppCustomTheme current = context().theme().customTheme();
    for (auto it = _themeButtons.begin(); it != _themeButtons.end(); ++it) {
        const bool isCurrent = it.key() == int(current);
        it.value()->setDepth(isCurrent ? -3 : 3);
        static_cast<ThemePreview*>(_themePreviews.value(it.key()))->setCurrent(isCurrent);
        QLabel* label = _themeLabels.value(it.key());
        QFont font = label->font();
        font.setBold(isCurrent);
        label->setFont(font);
        setTextColor(label, isCurrent ? NeumorphicConstants::accentColor : NeumorphicConstants::getTextColor());
    }
}

QWidget* SettingsPage::_buildStoragePanel() {
    auto* panel = new NeumorphicContainer();
    panel->setDepth(3);
    panel->setPadding(14);
    auto* row = new QHBoxLayout(panel);
    row->setSpacing(16);
    row->addWidget(iconLabel(Icons::cloud, 28, panel));
    _storageBox = new QComboBox(panel);
    _storageBox->setFrame(false);
    _storageBox->addItem(QStringLiteral("Nessuno"), 0);
    _storageBox->addItem(QIcon(QStringLiteral(":/assets/icons/google_drive_logo.png")), QStringLiteral("Google Drive"),
                         1);
    _storageBox->setEnabled(_isAdmin);
    row->addWidget(_storageBox, 1);
    _reconnectButton = new NeumorphicButton(syncIcon, QString(), panel);
    _reconnectButton->setToolTip(QStringLiteral("Ricollega Account Google"));
    _reconnectButton->setPadding(8, 6);
    _reconnectButton->setVisible(false);
    row->addWidget(_reconnectButton);
    connect(_storageBox, &QComboBox::activated, this,
            [this](int index) { _updateStorageDrive(_storageBox->itemData(index).toInt()); });
    connect(_reconnectButton, &QAbstractButton::clicked, this, [this] { run(_handleReconnectGoogleDrive()); });
    _list->addWidget(panel);
    return panel;
}

void SettingsPage::_buildScreen() {
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // A list that scrolls down only: every tile fits the width.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new BaseColorWidget(scroll);
    _list = new QVBoxLayout(content);
    _list->setContentsMargins(16, 16, 16, 16);
    _list->setSpacing(12);

    const auto makeSwitch = [this](std::function<void(bool)> onChange) {
        auto* control = new AppNeumorphicSwitch(false);
        control->setSwitchHeight(28);
        connect(control, &AppNeumorphicSwitch::changed, this, [control, onChange](bool on) {
            control->setValue(on);
            onChange(on);
        });
        return control;
    };
    const auto colorTile = [this](IconData icon, const QString& title, const QString& subtitle, const QString& key) {
        _tileOfKey.insert(key, title);
        _buildNeumorphicTile(icon, title, subtitle, _colors.value(key), std::nullopt, nullptr,
                             [this, key] { run(_pickColor(key), quiet()); });
    };

    // Aspetto
    _buildSectionTitle(QStringLiteral("Aspetto"));
    _list->addWidget(_buildThemeChoice());
    _forceDarkSwitch = makeSwitch([this](bool on) {
        _forceDarkText = on;
        run(SettingsService::setForceDarkText(on), quiet());
    });
    _buildNeumorphicTile(textFields, QStringLiteral("Testo interventi sempre scuro"),
                         QStringLiteral("Forza il testo nero negli interventi per una migliore leggibilità."),
                         std::nullopt, std::nullopt, _forceDarkSwitch, {});
    if (_isAdmin) {
        _defaultPageButton = _buildChoiceButton();
        connect(_defaultPageButton, &QAbstractButton::clicked, this,
                [this] { run(_showDefaultPagePicker(), quiet()); });
        _buildNeumorphicTile(home, QStringLiteral("Pagina iniziale"),
                             QStringLiteral("Scegli la pagina da mostrare dopo il login."), std::nullopt, std::nullopt,
                             _defaultPageButton, {});
        _menuTypeButton = _buildChoiceButton();
        connect(_menuTypeButton, &QAbstractButton::clicked, this, [this] { run(_showMenuTypePicker(), quiet()); });
        _buildNeumorphicTile(menuIcon, QStringLiteral("Tipo Menu"), QStringLiteral("Scegli lo stile del menu."),
                             std::nullopt, std::nullopt, _menuTypeButton, {});
        _dragSwitch = makeSwitch([this](bool on) {
            _dragAndDropEnabled = on;
            run(SettingsService::setDragAndDropEnabled(on), quiet());
        });
        _buildNeumorphicTile(dragIndicator, QStringLiteral("Abilita trascinamento"),
                             QStringLiteral("Consenti di spostare gli interventi trascinandoli."), std::nullopt,
                             std::nullopt, _dragSwitch, {});
        auto* timeout = new QWidget();
        timeout->setFixedWidth(130);
        auto* timeoutRow = new QHBoxLayout(timeout);
        timeoutRow->setContentsMargins(0, 0, 0, 0);
        _timeoutLabel = valueLabel(timeout);
        _timeoutSlider = new QSlider(Qt::Horizontal, timeout);
        // Tenths of a second: the slider runs continuously, the stored value is rounded.
        _timeoutSlider->setRange(50, 300);
        timeoutRow->addWidget(_timeoutLabel);
        timeoutRow->addWidget(_timeoutSlider, 1);
        connect(_timeoutSlider, &QSlider::valueChanged, this, [this](int tenths) {
            if (!_settingStorageBox)
                _onTimeoutSliderMoved(tenths / 10.0);
        });
        _buildNeumorphicTile(timer, QStringLiteral("Timeout Risposta API"),
                             QStringLiteral("Tempo massimo di attesa per le chiamate al server."), std::nullopt,
                             std::nullopt, timeout, {});

        // Colori Intervento
        _buildSectionTitle(QStringLiteral("Colori Intervento"));
        colorTile(circle, QStringLiteral("Colore di default per nuovi interventi"),
                  QStringLiteral("Tocca per modificare il colore suggerito."),
                  ColorPreferences::defaultEngagementColor);
        auto* opacityBox = new QWidget();
        opacityBox->setFixedWidth(130);
        auto* opacityRow = new QHBoxLayout(opacityBox);
        opacityRow->setContentsMargins(0, 0, 0, 0);
        _opacityLabel = valueLabel(opacityBox);
        _opacitySlider = new QSlider(Qt::Horizontal, opacityBox);
        _opacitySlider->setRange(0, 1000);
        opacityRow->addWidget(_opacityLabel);
        opacityRow->addWidget(_opacitySlider, 1);
        connect(_opacitySlider, &QSlider::valueChanged, this, [this](int value) {
            if (!_settingStorageBox)
                _updateEngagementBackgroundOpacity(value / 1000.0);
        });
        _buildNeumorphicTile(
            opacityIcon, QStringLiteral("Trasparenza sfondo orario"),
            QStringLiteral("Imposta la trasparenza dello sfondo negli intervalli orari dei calendari."), std::nullopt,
            std::nullopt, opacityBox, {});
        _buildNeumorphicTile(category, QStringLiteral("Gestione Tipologie Intervento"),
                             QStringLiteral("Configura le tipologie di intervento e i colori associati."), std::nullopt,
                             std::nullopt, iconLabel(arrowForward, 24, nullptr), [this] {
                                 // Nothing comes back from the register.
                                 auto pushed =
                                     navigator().push(PageFactory::engagementTypeListPage(context(), _employee));
                                 Q_UNUSED(pushed);
                             });
    }

    // Stile Griglia Calendari
    _buildSectionTitle(QStringLiteral("Stile Griglia Calendari"));
    auto* note =
        new QLabel(QStringLiteral("Questi colori si applicano alle griglie dei calendari veicoli e operatori."));
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    note->setWordWrap(true);
    setTextColor(note, QColor(0x9E, 0x9E, 0x9E));
    _list->addWidget(note);
    colorTile(circle, QStringLiteral("Colore giorni festivi"), QStringLiteral("Sfondo per Sabato e Domenica."),
              ColorPreferences::defaultHolidayColor);
    colorTile(circle, QStringLiteral("Colore giorno corrente"), QStringLiteral("Sfondo per il giorno di oggi."),
              ColorPreferences::defaultTodayColor);
    colorTile(circle, QStringLiteral("Colore sfondo feriali"), QStringLiteral("Sfondo per i giorni feriali."),
              ColorPreferences::defaultNormalRowColor);
    colorTile(circle, QStringLiteral("Colore sfondo feriali (alternato)"),
              QStringLiteral("Sfondo alternato per i giorni feriali."), ColorPreferences::defaultAlternateRowColor);
    colorTile(circle, QStringLiteral("Colore divisore mese"), QStringLiteral("Riga che separa i mesi."),
              ColorPreferences::defaultMonthSeparatorColor);
    colorTile(circle, QStringLiteral("Colore risorsa non attiva"),
              QStringLiteral("Sfondo per veicoli/operatori non attivi."), ColorPreferences::defaultInactiveColor);
    colorTile(circle, QStringLiteral("Colore linee griglia"),
              QStringLiteral("Colore delle linee divisorie della griglia."), ColorPreferences::defaultGridLineColor);
    _scrollbarSwitch = makeSwitch([this](bool on) {
        _alwaysShowScrollbars = on;
        run(SettingsService::setAlwaysShowScrollbars(on), quiet());
    });
    _buildNeumorphicTile(swapVert, QStringLiteral("Scrollbars sempre visibili"),
                         QStringLiteral("Mostra sempre le barre di scorrimento verticale e orizzontale nelle griglie "
                                        "dei calendari."),
                         std::nullopt, std::nullopt, _scrollbarSwitch, {});

    // Colori pulsanti
    _buildSectionTitle(QStringLiteral("Colori pulsanti"));
    colorTile(checkCircle, QStringLiteral("Conferma/Salva/Seleziona"),
              QStringLiteral("Colore testo pulsante conferma, salva e seleziona."),
              ColorPreferences::btnTextColorConfirm);
    colorTile(Icons::delete_, QStringLiteral("Elimina"), QStringLiteral("Colore testo pulsante elimina."),
              ColorPreferences::btnTextColorDelete);
    colorTile(Icons::edit, QStringLiteral("Modifica"), QStringLiteral("Colore testo pulsante modifica."),
              ColorPreferences::btnTextColorEdit);
    colorTile(cancelIcon, QStringLiteral("Annulla/Indietro"),
              QStringLiteral("Colore testo pulsante annulla e indietro."), ColorPreferences::btnTextColorCancel);
    colorTile(Icons::content_copy, QStringLiteral("Duplica"), QStringLiteral("Colore testo pulsante duplica."),
              ColorPreferences::btnTextColorDuplicate);
    _buildNeumorphicTile(Icons::palette, QStringLiteral("Colore Generico Selettori"),
                         QStringLiteral("Colore generico per selettori, switch, combo, ecc."), _accentColor,
                         std::nullopt, nullptr, [this] { run(_showAccentColorPicker(), quiet()); });

    // Info App
    const QString site = context().installation().productWebSite;
    _buildSectionTitle(QStringLiteral("Info App"));
    _buildNeumorphicTile(Icons::info, QStringLiteral("Versione Installata"), _currentVersion, std::nullopt,
                         std::nullopt, nullptr, {});
    const auto linkTile = [this](IconData icon, const QString& title, const QString& subtitle, const QString& address) {
        _buildNeumorphicTile(icon, title, subtitle, std::nullopt, std::nullopt, iconLabel(openInNew, 22, nullptr),
                             [this, address] { _launchURL(address); });
    };
    linkTile(language, QStringLiteral("Sito Web"), site, site);
    linkTile(download, QStringLiteral("Versione Scaricabile"), _latestVersion, site + QStringLiteral("/download/"));
    linkTile(privacy, QStringLiteral("Privacy Policy"), site + QStringLiteral("/privacy/"),
             site + QStringLiteral("/privacy/"));
    linkTile(description, QStringLiteral("Termini e Condizioni"), site + QStringLiteral("/termini-e-condizioni/"),
             site + QStringLiteral("/termini-e-condizioni/"));

    // Storage Drive
    _buildSectionTitle(QStringLiteral("Storage Drive"));
    _buildStoragePanel();

    // Azioni
    _buildSectionTitle(QStringLiteral("Azioni"));
    _buildNeumorphicTile(restore, QStringLiteral("Ripristina impostazioni"),
                         QStringLiteral("Ripristina tutti i colori ai valori predefiniti."), orange, std::nullopt,
                         nullptr, [this] { run(_showResetConfirmationDialog(), quiet()); });
    if (_employee.companyId > 1) {
        if (_employee.companyCreator.value_or(false))
            _buildNeumorphicTile(warning, QStringLiteral("Elimina Azienda"),
                                 QStringLiteral("Elimina definitivamente l'azienda e tutti i suoi dati."), red, red,
                                 nullptr, [this] { run(_deleteAccountOrCompany(true)); });
        else
            _buildNeumorphicTile(personOff, QStringLiteral("Elimina Account"),
                                 QStringLiteral("Elimina definitivamente il tuo account."), red, red, nullptr,
                                 [this] { run(_deleteAccountOrCompany(false)); });
    }
    _list->addStretch();
    scroll->setWidget(content);

    _scaffold = new MainScaffold(context(), _employee, scroll, QStringLiteral("Impostazioni"), settingsOutlined, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_scaffold);
    _refreshThemeChoice();
    _applyThemeColors();
    _refreshTiles();
}

// The choice buttons keep the default content colour, which follows the theme by itself.
void SettingsPage::_applyThemeColors() {
    _reconnectButton->setContentColor(NeumorphicConstants::accentColor);
}

// Puts the state into the controls.
void SettingsPage::_refreshTiles() {
    for (auto it = _tileOfKey.begin(); it != _tileOfKey.end(); ++it) {
        SettingsTile* tile = _tiles.value(it.value());
        IconData icon = circle;
        if (it.key() == ColorPreferences::btnTextColorConfirm)
            icon = checkCircle;
        else if (it.key() == ColorPreferences::btnTextColorDelete)
            icon = Icons::delete_;
        else if (it.key() == ColorPreferences::btnTextColorEdit)
            icon = Icons::edit;
        else if (it.key() == ColorPreferences::btnTextColorCancel)
            icon = cancelIcon;
        else if (it.key() == ColorPreferences::btnTextColorDuplicate)
            icon = Icons::content_copy;
        tile->setMark(icon, _colors.value(it.key()));
    }
    _tiles.value(QStringLiteral("Colore Generico Selettori"))->setMark(Icons::palette, _accentColor);
    _applyBehaviour();
    _tiles.value(QStringLiteral("Versione Installata"))->setSubtitle(_currentVersion);
    const bool update = SettingsRules::isUpdateAvailable(_currentVersion, _latestVersion);
    _tiles.value(QStringLiteral("Versione Scaricabile"))
        ->setSubtitle(_latestVersion, update ? std::optional<QColor>(red) : std::nullopt);
}

void SettingsPage::_applyBehaviour() {
    _settingStorageBox = true;
    _forceDarkSwitch->setValue(_forceDarkText);
    _scrollbarSwitch->setValue(_alwaysShowScrollbars);
    if (_isAdmin) {
        _dragSwitch->setValue(_dragAndDropEnabled);
        _timeoutSlider->setValue(_apiTimeout * 10);
        _timeoutLabel->setText(QString::number(_apiTimeout) + QStringLiteral(" s"));
        _defaultPageButton->setText(SettingsRules::defaultPageLabel(_defaultPage));
        _menuTypeButton->setText(SettingsRules::menuTypeLabel(_menuType));
        _opacitySlider->setValue(int(std::lround(_engagementBackgroundOpacity * 1000)));
        _opacityLabel->setText(SettingsRules::opacityLabel(_engagementBackgroundOpacity));
    }
    _storageBox->setCurrentIndex(_storageService == 1 ? 1 : 0);
    _reconnectButton->setVisible(_isAdmin && _storageService == 1);
    _settingStorageBox = false;
}

// ---- loads ----

QCoro::Task<> SettingsPage::_loadAllSettings() {
    auto alive = guard();
    auto colors = _loadColorSettings();
    co_await colors;
    if (!alive)
        co_return;
    auto timeoutRead = SettingsService::getApiTimeout();
    const qint64 timeout = co_await timeoutRead;
    if (!alive)
        co_return;
    _apiTimeout = int(timeout);
    auto dragRead = SettingsService::getDragAndDropEnabled();
    const bool drag = co_await dragRead;
    if (!alive)
        co_return;
    _dragAndDropEnabled = drag;
    auto darkRead = SettingsService::getForceDarkText();
    const bool dark = co_await darkRead;
    if (!alive)
        co_return;
    _forceDarkText = dark;
    auto pageRead = SettingsService::getDefaultPage();
    const QString page = co_await pageRead;
    if (!alive)
        co_return;
    _defaultPage = page;
    auto menuRead = SettingsService::getMenuType();
    const QString menuType = co_await menuRead;
    if (!alive)
        co_return;
    _menuType = menuType;
    _engagementBackgroundOpacity = ColorPreferences::readEngagementBackgroundOpacity(context().preferences());
    auto scrollRead = SettingsService::getAlwaysShowScrollbars();
    const bool scrollbars = co_await scrollRead;
    if (!alive)
        co_return;
    _alwaysShowScrollbars = scrollbars;
    _refreshTiles();
    run(_loadEngagementTypes(), quiet());
    run(_loadStorageDriveSetting(), quiet());
}

QCoro::Task<> SettingsPage::_loadColorSettings() {
    PreferencesStore& store = context().preferences();
    const AppCustomTheme theme = context().theme().customTheme();
    store.remove(QStringLiteral("defaultHeaderColor_light"));
    store.remove(QStringLiteral("defaultHeaderColor_dark"));
    for (const auto& key : ColorPreferences::colorKeys())
        _colors.insert(key.base, ColorPreferences::readColor(store, key.base, theme));
    _accentColor = NeumorphicConstants::accentColor;
    _refreshTiles();
    co_return;
}

QCoro::Task<> SettingsPage::_loadAppVersions() {
    auto alive = guard();
    _currentVersion = QStringLiteral("Versione ") + QCoreApplication::applicationVersion();
    _refreshTiles();
    auto repos = context().repositories();
    auto versions = repos.make<AppVersionRepository>();
    std::exception_ptr failure;
    AppVersion latest;
    try {
        auto read = versions.getLatestVersion();
        latest = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        qWarning().noquote() << "Errore caricamento versione: " + failureText(failure);
        _latestVersion = QStringLiteral("Errore caricamento");
    } else {
        QString date = latest.versionDate;
        const QDateTime parsed = QDateTime::fromString(latest.versionDate, Qt::ISODateWithMs);
        const QDateTime parsedPlain =
            parsed.isValid() ? parsed : QDateTime::fromString(latest.versionDate, Qt::ISODate);
        if (parsedPlain.isValid())
            date = parsedPlain.toString(QStringLiteral("dd/MM/yyyy"));
        _latestVersion = QStringLiteral("Versione ") + latest.versionNumber + QStringLiteral(" del ") + date;
    }
    _refreshTiles();
}

QCoro::Task<> SettingsPage::_loadEngagementTypes() {
    auto alive = guard();
    auto repos = context().repositories();
    auto types = repos.make<EngagementTypeRepository>();
    const int companyId = _employee.companyId;
    std::exception_ptr failure;
    QList<EngagementType> list;
    try {
        auto read = types.getEngagementTypesByCompany(companyId);
        list = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        qWarning().noquote() << "Errore caricamento tipologie intervento in settings: " + failureText(failure);
        co_return;
    }
    _engagementTypes = list;
}

QCoro::Task<> SettingsPage::_loadStorageDriveSetting() {
    auto alive = guard();
    auto repos = context().repositories();
    auto companies = repos.make<CompanyRepository>();
    const int companyId = _employee.companyId;
    std::exception_ptr failure;
    Company company;
    try {
        auto read = companies.getCompanyById(companyId);
        company = co_await read;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        qWarning().noquote() << "Errore caricamento Storage Drive setting: " + failureText(failure);
        _loaded = true;
        co_return;
    }
    _company = company;
    _storageService = company.storageService.value_or(0);
    _applyBehaviour();
    _loaded = true;
}

// ---- colours ----

void SettingsPage::_saveColorSetting(const QString& keyBase, const QColor& color) {
    const AppCustomTheme theme = context().theme().customTheme();
    context().preferences().setString(ColorPreferences::key(keyBase, theme), ColorText::toText(color));
}

QCoro::Task<> SettingsPage::_pickColor(QString keyBase) {
    auto alive = guard();
    std::optional<QList<EngagementType>> types;
    if (keyBase == ColorPreferences::defaultEngagementColor)
        types = _engagementTypes;
    const QColor initial = _colors.value(keyBase);
    QWidget* parent = window();
    auto pick = NeumorphicColorPickerDialog::pick(parent, initial, types);
    const std::optional<QColor> chosen = co_await pick;
    if (!alive || !chosen)
        co_return;
    QColor opaque = *chosen;
    opaque.setAlpha(255);
    _colors.insert(keyBase, opaque);
    _refreshTiles();
    _saveColorSetting(keyBase, opaque);
}

QCoro::Task<> SettingsPage::_showAccentColorPicker() {
    auto alive = guard();
    const QColor initial = _accentColor;
    QWidget* parent = window();
    auto pick = NeumorphicColorPickerDialog::pick(parent, initial);
    const std::optional<QColor> chosen = co_await pick;
    if (!alive || !chosen)
        co_return;
    _accentColor = *chosen;
    context().theme().updateAccentColor(*chosen);
}

void SettingsPage::_updateEngagementBackgroundOpacity(double value) {
    _engagementBackgroundOpacity = value;
    if (_opacityLabel)
        _opacityLabel->setText(SettingsRules::opacityLabel(value));
    context().preferences().setDouble(ColorPreferences::engagementBackgroundOpacity, value);
}

// ---- behaviour ----

void SettingsPage::_onTimeoutSliderMoved(double value) {
    const int seconds = SettingsRules::roundedTimeout(value);
    _apiTimeout = seconds;
    _applyBehaviour();
    run(SettingsService::setApiTimeout(seconds), quiet());
}

QCoro::Task<> SettingsPage::_showDefaultPagePicker() {
    auto alive = guard();
    auto* dialog =
        new SettingsChoiceDialog(QStringLiteral("Seleziona Pagina Iniziale"), SettingsRules::pageOptions(),
                                 _defaultPage, _colors.value(ColorPreferences::btnTextColorCancel), window());
    auto shown = dialog->showAsync();
    const std::optional<QString> chosen = co_await shown;
    if (!alive || !chosen)
        co_return;
    _defaultPage = *chosen;
    _applyBehaviour();
    run(SettingsService::setDefaultPage(*chosen), quiet());
}

QCoro::Task<> SettingsPage::_showMenuTypePicker() {
    auto alive = guard();
    auto* dialog = new SettingsChoiceDialog(QStringLiteral("Seleziona Tipo Menu"), SettingsRules::menuTypeOptions(),
                                            _menuType, _colors.value(ColorPreferences::btnTextColorCancel), window());
    auto shown = dialog->showAsync();
    const std::optional<QString> chosen = co_await shown;
    if (!alive || !chosen)
        co_return;
    _menuType = *chosen;
    _applyBehaviour();
    run(SettingsService::setMenuType(*chosen), quiet());
}

QCoro::Task<> SettingsPage::_showResetConfirmationDialog() {
    auto alive = guard();
    NeumorphicConfirmAlert::Options options;
    options.title = QStringLiteral("Ripristina Impostazioni");
    options.message = QStringLiteral("Vuoi ripristinare i colori di default? L'azione è irreversibile.");
    options.confirmText = QStringLiteral("Ripristina");
    options.cancelText = QStringLiteral("Annulla");
    options.confirmIcon = restore;
    options.confirmTextColor = orange;
    options.cancelTextColor = _colors.value(ColorPreferences::btnTextColorCancel);
    QWidget* parent = window();
    auto ask = NeumorphicConfirmAlert::ask(parent, options);
    const std::optional<bool> answer = co_await ask;
    if (!alive || !answer.value_or(false))
        co_return;
    auto reset = _resetToDefaults();
    co_await reset;
}

QCoro::Task<> SettingsPage::_resetToDefaults() {
    auto alive = guard();
    PreferencesStore& store = context().preferences();
    ThemeProvider& theme = context().theme();
    const AppCustomTheme current = theme.customTheme();
    const bool dark = AppCustomThemes::isDark(current);
    store.remove(ColorPreferences::customAccentColor);
    const QColor accent = QColor::fromRgba(ColorPreferences::defaultAccentColor);
    NeumorphicConstants::accentColor = accent;
    theme.updateAccentColor(accent);
    for (const auto& key : ColorPreferences::colorKeys())
        store.remove(ColorPreferences::key(key.base, current));
    auto timeout = SettingsService::setApiTimeout(15);
    co_await timeout;
    auto drag = SettingsService::setDragAndDropEnabled(true);
    co_await drag;
    auto darkText = SettingsService::setForceDarkText(false);
    co_await darkText;
    const QString dashboard = QStringLiteral("dashboard");
    auto page = SettingsService::setDefaultPage(dashboard);
    co_await page;
    const QString standard = QStringLiteral("standard");
    auto menuType = SettingsService::setMenuType(standard);
    co_await menuType;
    auto saturday = SettingsService::setHolidayShowSaturday(true);
    co_await saturday;
    auto sunday = SettingsService::setHolidayShowSunday(true);
    co_await sunday;
    auto easter = SettingsService::setHolidayShowEaster(true);
    co_await easter;
    store.remove(ColorPreferences::engagementBackgroundOpacity);
    auto scrollbars = SettingsService::setAlwaysShowScrollbars(false);
    co_await scrollbars;
    if (!alive)
        co_return;
    for (const auto& key : ColorPreferences::colorKeys())
        _colors.insert(key.base, QColor::fromRgba(dark ? key.dark : key.light));
    _accentColor = accent;
    _apiTimeout = 15;
    _dragAndDropEnabled = true;
    _forceDarkText = false;
    _defaultPage = dashboard;
    _menuType = standard;
    _engagementBackgroundOpacity = ColorPreferences::defaultEngagementBackgroundOpacity;
    _alwaysShowScrollbars = false;
    _refreshTiles();
    notices().show(QStringLiteral("Tutte le impostazioni sono state ripristinate."), Notices::green());
}

// ---- storage, links, deletion ----

void SettingsPage::_launchURL(const QString& address) {
    const QUrl url(address);
    if (!context().urlOpener().open(url))
        notices().show(QStringLiteral("Impossibile aprire il link: ") + url.toString());
}

void SettingsPage::_updateStorageDrive(std::optional<int> value) {
    if (!value || !_company)
        return;
    _storageService = *value;
    _applyBehaviour();
    Company::Changes changes;
    changes.storageService = *value;
    changes.isGoogleDriveActive = *value == 1;
    run(_storeStorageDrive(*value, _company->copyWith(changes)), quiet());
}

QCoro::Task<> SettingsPage::_storeStorageDrive(int value, Company copy) {
    auto alive = guard();
    auto repos = context().repositories();
    auto companies = repos.make<CompanyRepository>();
    std::exception_ptr failure;
    try {
        auto update = companies.updateCompany(copy);
        co_await update;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    if (failure) {
        _storageService = _company ? _company->storageService.value_or(0) : 0;
        _applyBehaviour();
        notices().show(QStringLiteral("Errore salvataggio impostazione: ") + failureText(failure), Notices::red());
        co_return;
    }
    _company = copy;
    notices().show(QStringLiteral("Storage Drive impostato su ") +
                   (value == 1 ? QStringLiteral("Google Drive") : QStringLiteral("Nessuno")));
}

QCoro::Task<> SettingsPage::_handleReconnectGoogleDrive() {
    auto alive = guard();
    if (!_company)
        co_return;
    NeumorphicConfirmAlert::Options options;
    options.title = QStringLiteral("Ricollega o Cambia Account");
    options.message = QStringLiteral(
        "Stai per ricollegare l'account Google Drive.\n\nATTENZIONE: Se cambi account Google, i documenti caricati in "
        "precedenza potrebbero non essere più accessibili tramite l'app.\n\nVuoi procedere?");
    options.confirmText = QStringLiteral("Procedi");
    options.cancelText = QStringLiteral("Annulla");
    options.confirmIcon = warning;
    options.confirmTextColor = orange;
    QWidget* parent = window();
    auto ask = NeumorphicConfirmAlert::ask(parent, options);
    const std::optional<bool> answer = co_await ask;
    if (!alive || !answer.value_or(false))
        co_return;
    // The drive login ends by its own time-out, and the busy dialog with it.
    QPointer<BusyDialog> busy = BusyDialog::open(this);
    std::exception_ptr failure;
    try {
        std::unique_ptr<GoogleDriveService> drive = _makeDriveService();
        auto login = drive->loginAndSetupDrive();
        const std::optional<GoogleDriveService::LoginResult> result = co_await login;
        BusyDialog::finish(busy);
        if (!alive)
            co_return;
        if (!result || !result->contains(GoogleDriveService::kFolderId))
            co_return;
        Company::Changes changes;
        changes.googleDriveId = result->value(GoogleDriveService::kFolderId);
        changes.googleDriveToken = result->value(GoogleDriveService::kRefreshToken);
        changes.isGoogleDriveActive = true;
        changes.storageService = 1;
        const Company copy = _company->copyWith(changes);
        auto repos = context().repositories();
        auto companies = repos.make<CompanyRepository>();
        auto update = companies.updateCompany(copy);
        co_await update;
        if (!alive)
            co_return;
        _company = copy;
        _storageService = 1;
        _applyBehaviour();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive)
        co_return;
    BusyDialog::finish(busy);
    if (failure) {
        notices().show(QStringLiteral("Errore collegamento: ") + failureText(failure), Notices::red());
        co_return;
    }
    if (_storageService != 1)
        co_return;
    const QString title = QStringLiteral("Account Collegato");
    const QString message = QStringLiteral("L'account Google Drive è stato collegato con successo.");
    const QString button = QStringLiteral("Ottimo");
    auto inform = NeumorphicConfirmAlert::inform(parent, title, message, button);
    co_await inform;
}

QCoro::Task<> SettingsPage::_deleteAccountOrCompany(bool company) {
    auto alive = guard();
    if (context().connectivity().isOffline()) {
        notices().show(company ? QStringLiteral("Sei offline. Impossibile eliminare l'azienda.")
                               : QStringLiteral("Sei offline. Impossibile eliminare l'account."),
                       Notices::orange());
        co_return;
    }
    const int companyId = _employee.companyId;
    const int employeeId = _employee.id;
    if (!company && _employee.isAdmin.value_or(false)) {
        // The last administrator of the company may not go.
        auto repos = context().repositories();
        auto employees = repos.make<EmployeeRepository>();
        auto read = employees.getEmployeesByCompany(companyId);
        const QList<Employee> list = co_await read;
        if (!alive)
            co_return;
        const bool otherAdmin = std::any_of(list.begin(), list.end(), [employeeId](const Employee& e) {
            return e.id != employeeId && e.isAdmin.value_or(false) && e.isActive.value_or(false) &&
                   !e.isDeleted.value_or(false);
        });
        if (!otherAdmin) {
            notices().show(QStringLiteral("Non è possibile eliminare l'ultimo amministratore."), lastAdminColor);
            co_return;
        }
    }
    NeumorphicConfirmCode::Options options;
    options.title = company ? QStringLiteral("Elimina Azienda") : QStringLiteral("Elimina Account");
    options.message =
        company ? QStringLiteral("ATTENZIONE: L'azienda verrà eliminata. Di conseguenza tutti i dati relativi "
                                 "all'azienda saranno eliminati definitivamente.\nQuesta azione è irreversibile.")
                : QStringLiteral("ATTENZIONE: Il tuo account verrà eliminato definitivamente.\nQuesta azione è "
                                 "irreversibile.");
    options.confirmColor = red;
    options.codeLength = 5;
    options.onConfirm = [] {};
    QWidget* parent = window();
    auto ask = NeumorphicConfirmCode::ask(parent, options);
    const std::optional<bool> answer = co_await ask;
    if (!alive || !answer.value_or(false))
        co_return;

    QPointer<BusyDialog> busy = BusyDialog::open(this);
    AppContext& appContext = context();
    std::exception_ptr failure;
    try {
        auto repos = appContext.repositories();
        if (company) {
            auto companies = repos.make<CompanyRepository>();
            auto remove = companies.softDeleteCompany(companyId);
            co_await remove;
        } else {
            auto employees = repos.make<EmployeeRepository>();
            const std::optional<QString> extension = _employee.imageExtension;
            auto remove = employees.softDeleteEmployee(employeeId, extension);
            co_await remove;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        BusyDialog::finish(busy);
        if (!alive)
            co_return;
        notices().show(QStringLiteral("Errore durante l'eliminazione: ") + failureText(failure), Notices::red());
        co_return;
    }
    // The record is gone: forget the remembered login whatever happens to the page.
    try {
        appContext.preferences().remove(lastLoggedInNumberKey);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Errore rimozione login ricordato:" << error.what();
    }
    const QString passwordKey = CredentialStore::savedPasswordKey;
    auto forget = appContext.credentials().remove(passwordKey);
    co_await forget;
    try {
        appContext.preferences().remove(lastUsedCompanyIdKey);
    } catch (const std::exception& error) {
        qWarning().noquote() << "Errore rimozione login ricordato:" << error.what();
    }
    BusyDialog::finish(busy);
    // The session belongs to a deleted record: the login page follows also when this page was closed meanwhile.
    if (!appContext.hasWindow())
        co_return;
    const QString done =
        company ? QStringLiteral("Azienda eliminata con successo.") : QStringLiteral("Account eliminato con successo.");
    appContext.clearSession();
    appContext.navigator().replaceAll(PageFactory::loginPage(appContext));
    appContext.notices().show(done);
}
