/*
 * Builds the dialog in which a user with several company accounts picks one, and hands back that
 * account's employee record. pick() creates the dialog and returns the task that completes with
 * the choice. The constructor lays out one scrolling row per account, and a click on a row closes
 * the dialog with the employee at the row's index in _accounts. logoBlock() draws the company logo
 * with the user's photo over its corner and records both pictures in the row's entry of _rows. The
 * cancel button has to exist before _loadSettings() runs, because that method colours it.
 */
#include "presentation/widgets/pickers/neumorphic_company_selector.h"

#include "core/api/api_client.h"
#include "core/providers/theme_provider.h"
#include "core/theme/button_color_preferences.h"
#include "core/theme/neumorphic_constants.h"
#include "core/utils/visible_text.h"
#include "presentation/widgets/controls/network_image.h"
#include "presentation/widgets/controls/neumorphic_button.h"
#include "presentation/widgets/controls/neumorphic_container.h"
#include "presentation/widgets/controls/neumorphic_text.h"
#include "presentation/widgets/dialogs/dialog_elements.h"
#include "presentation/widgets/painting/material_icons.h"
#include "presentation/widgets/pickers/picker_elements.h"
#include "presentation/widgets/pickers/row_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// The logo is a square with sides of 50. The block around it is 4 larger each way, which leaves
// room for the photo to stick out past the logo's bottom right corner.
const int kLogo = 50;
const int kOverhang = 4;
// Radii of the ring and of the photo inside it: 14 and 12 leave a ring 2 wide.
const int kOuterRadius = 14;
const int kInnerRadius = 12;

// A glyph centred on a plain or round background; the fallback views of the pictures.
class IconTile : public QWidget {
public:
    // Both colours are functions called at each paint, so a tile takes a new theme's colours at
    // its next repaint. iconColor may be null, which leaves the bare background; background is
    // called without a check and must be set.
    IconTile(IconData icon, int size, std::function<QColor()> iconColor, std::function<QColor()> background, bool round,
             QWidget* parent)
        : QWidget(parent), _icon(icon), _size(size), _iconColor(std::move(iconColor)),
          _background(std::move(background)), _round(round) {
        // Leaves the area outside the circle or the rounded corners unpainted, so what lies behind
        // shows there.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_background());
        if (_round)
            painter.drawEllipse(QRectF(rect()));
        else
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
        if (_iconColor)
            MaterialIcons::paint(painter, rect(), _icon, _iconColor(), _size);
    }

private:
    IconData _icon;
    int _size;
    std::function<QColor()> _iconColor;
    std::function<QColor()> _background;
    bool _round;
};

// The base-coloured ring that frames the user's photo.
class PhotoFrame : public QWidget {
public:
    explicit PhotoFrame(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_TranslucentBackground); }

protected:
    // Fills the whole circle, not just an outline: the photo is laid over its middle, and the part
    // left uncovered is the ring.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(NeumorphicConstants::getBaseColor());
        painter.drawEllipse(QRectF(rect()));
    }
};

// The digits are alpha, red, green and blue: FF is fully opaque, and EE sets each channel to 238.
QColor grey200() {
    return QColor::fromRgba(0xFFEEEEEE);
}
QColor materialGrey() {
    return QColor::fromRgba(0xFF9E9E9E);
}

} // namespace

NeumorphicCompanySelector::NeumorphicCompanySelector(QList<CompanyAccount> accounts, QWidget* parent)
    : NeumorphicDialog<Employee>(parent), _accounts(std::move(accounts)) {
    setPanelWidth(400);
    auto* column = panelLayout();
    column->setSpacing(12);
    auto* title = DialogElements::title(QStringLiteral("Seleziona Azienda"), panel());
    column->addWidget(title);

    // Set by scrollArea(). The rows and their layout belong on this inner widget, not on the area
    // itself.
    QWidget* list = nullptr;
    auto* area = PickerElements::scrollArea(panel(), &list);
    // The height stays 300 whatever the number of accounts; a longer list scrolls and does not
    // stretch the dialog.
    area->setFixedHeight(300);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(2);
    for (int i = 0; i < _accounts.size(); ++i) {
        const auto& account = _accounts[i];
        auto* button = new RowButton(ShadowColor::Light, list);
        auto* content = new QHBoxLayout(button);
        content->setContentsMargins(20, 16, 20, 16);
        content->setSpacing(12);
        // The two pictures are null until logoBlock() fills them in, which happens before the row
        // is appended to _rows.
        Row row{button, nullptr, nullptr};
        content->addWidget(logoBlock(account, button, row));
        auto* text = new QVBoxLayout();
        text->setSpacing(2);
        auto* company = PickerElements::label(companyLine(account.company), button, 16, true);
        auto* user =
            PickerElements::label(userLine(account.employee), button, 14, false, PickerElements::TextRole::Subtitle);
        // The labels let the mouse through, so a press on the text reaches the row button beneath
        // it. The logo block and the chevron do the same.
        for (auto* l : {company, user})
            l->setAttribute(Qt::WA_TransparentForMouseEvents);
        text->addWidget(company);
        text->addWidget(user);
        content->addLayout(text, 1);
        auto* chevron = new IconTile(
            Icons::chevron_right, 24, [] { return NeumorphicConstants::getIconColor(); },
            [] { return QColor(Qt::transparent); }, false, button);
        chevron->setFixedSize(24, 24);
        chevron->setAttribute(Qt::WA_TransparentForMouseEvents);
        content->addWidget(chevron);
        // The index is captured by value and stays right because _accounts is not changed after
        // construction.
        connect(button, &QAbstractButton::clicked, this, [this, i] { closeWith(_accounts[i].employee); });
        rows->addWidget(button);
        _rows.append(row);
    }
    // Takes up the spare height, so a few rows stay together at the top.
    rows->addStretch(1);
    column->addWidget(area);

    _cancel = DialogElements::button(Icons::close, QStringLiteral("Annulla"), panel());
    connect(_cancel, &QAbstractButton::clicked, this, [this] { dismiss(); });
    column->addWidget(_cancel, 0, Qt::AlignHCenter);
    _loadSettings();
}

// Returns a block of 54 by 54, to be placed by the caller, and writes the logo and the photo into
// row. The button pointer in row is left as it was.
QWidget* NeumorphicCompanySelector::logoBlock(const CompanyAccount& account, QWidget* parent, Row& row) {
    auto* block = new QWidget(parent);
    block->setAttribute(Qt::WA_TransparentForMouseEvents);
    block->setFixedSize(kLogo + kOverhang, kLogo + kOverhang);

    const auto& company = account.company;
    auto* logo = new NetworkImage(
        ApiClient::getImageUrl(QStringLiteral("companies/%1").arg(company.id), company.imageExtension), block);
    logo->setCornerRadius(8);
    // The logo fills 0 to 50 both ways, which leaves a strip of 4 free on the right and at the
    // bottom.
    logo->setGeometry(0, 0, kLogo, kLogo);
    // The tile's grey shows while the logo loads; the building icon when there is none.
    logo->setLoadingView(new IconTile(Icons::business, 28, nullptr, grey200, false, nullptr));
    logo->setFallbackView(new IconTile(Icons::business, 28, materialGrey, grey200, false, nullptr));
    row.logo = logo;

    // The frame's side is 28 and it starts at 50 + 4 - 28 = 26, so it ends at 54, the block's
    // edge. The order of creation matters: later siblings lie on top, so the ring covers the logo
    // and the photo covers the ring.
    const int frameSide = 2 * kOuterRadius;
    auto* frame = new PhotoFrame(block);
    frame->setGeometry(kLogo + kOverhang - frameSide, kLogo + kOverhang - frameSide, frameSide, frameSide);
    const auto& employee = account.employee;
    // The inset is 14 - 12 = 2. The photo starts at 26 + 2 = 28 and is 24 wide, which centres it
    // in the frame.
    const int inset = kOuterRadius - kInnerRadius;
    const QRect inner(frame->x() + inset, frame->y() + inset, 2 * kInnerRadius, 2 * kInnerRadius);
    // A missing extension and an empty one both mean that there is no photo. The URL then stays
    // empty, and the branch below relies on that to choose the person icon.
    const QString photoUrl =
        employee.imageExtension && !employee.imageExtension->isEmpty()
            ? ApiClient::getImageUrl(QStringLiteral("employees/%1").arg(employee.id), employee.imageExtension)
            : QString();
    auto* photo = new NetworkImage(photoUrl, block);
    photo->setCircular(true);
    photo->setGeometry(inner);
    auto base = [] { return NeumorphicConstants::getBaseColor(); };
    if (photoUrl.isEmpty()) {
        photo->setFallbackView(new IconTile(
            Icons::person, 16, [] { return NeumorphicConstants::getIconColor(); }, base, true, nullptr));
    } else {
        // A photo that cannot be loaded leaves the circle in the base colour.
        photo->setLoadingView(new IconTile(Icons::person, 16, nullptr, base, true, nullptr));
        photo->setFallbackView(new IconTile(Icons::person, 16, nullptr, base, true, nullptr));
    }
    row.photo = photo;
    return block;
}

// The default text is for an absent name only; a name that is present but empty still goes through
// VisibleText::of.
QString NeumorphicCompanySelector::companyLine(const Company& company) {
    return company.companyName ? VisibleText::of(*company.companyName) : QStringLiteral("Azienda Sconosciuta");
}

// The parts are collected before they are joined, so an absent one leaves no stray blank: "A" and
// "B" give "A B", and "B" alone gives "B". A part that is present but empty still brings its
// blank.
QString NeumorphicCompanySelector::userLine(const Employee& employee) {
    QStringList parts;
    if (employee.name)
        parts << *employee.name;
    if (employee.surname)
        parts << *employee.surname;
    return QStringLiteral("Utente: ") + VisibleText::of(parts.join(QLatin1Char(' ')));
}

// Asks for the cancel key alone, as this dialog has no other coloured button.
void NeumorphicCompanySelector::_loadSettings() {
    _buttonColors = ButtonTextColors::load({ButtonColorPreferences::btnTextColorCancel});
    _cancel->setContentColor(cancelButtonColor());
}

QColor NeumorphicCompanySelector::cancelButtonColor() const {
    return _buttonColors.cancel();
}

// Not a coroutine itself: the dialog is built during the call, and the task returned is the one
// from showAsync().
QCoro::Task<std::optional<Employee>> NeumorphicCompanySelector::pick(QWidget* parent, QList<CompanyAccount> accounts) {
    auto* dialog = new NeumorphicCompanySelector(std::move(accounts), parent);
    return dialog->showAsync();
}
