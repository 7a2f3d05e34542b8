/*
 * Keeps the list of gallery entries, prepares the process for them and puts one on a page to be
 * grabbed. The entries add themselves while static objects are initialised, before main runs; a
 * Setup must then exist before backdrop() renders any of them.
 */
#include "gallery.h"

#include "presentation/pages/shell/menu_model.h"
#include "presentation/widgets/controls/accessible_control.h"
#include "presentation/widgets/controls/neumorphic_animations.h"
#include "presentation/widgets/dialogs/neumorphic_confirm_code.h"

#include <QApplication>
#include <QVBoxLayout>

QList<Gallery::Entry>& Gallery::entries() {
    // Made on first use, since the order in which different files' static objects are initialised
    // is not fixed.
    static QList<Entry> list;
    return list;
}

bool Gallery::add(const QString& name, Render render) {
    entries().append({name, std::move(render)});
    return true;
}

Gallery::Setup::Setup() : _store(_temp.filePath("preferences.json")) {
    // The process-wide instances point at this object's members, so it must outlive every widget
    // that uses them.
    PreferencesStore::setInstance(&_store);
    _provider = std::make_unique<ThemeProvider>(&_store);
    ThemeProvider::setInstance(_provider.get());
    _binder = std::make_unique<ApplicationThemeBinder>(*_provider);
    // Deterministic pictures: no animations, a fixed code, fresh preferences.
    NeumorphicAnimations::setEnabled(false);
    NeumorphicConfirmCode::setCodeSource([](int length) { return QStringLiteral("04712").left(length); });
    // As the app does at start: a frame built before any entry installed them would show an empty menu bar.
    MenuModel::installMenus();
    Accessibility::install();
    QFont font = QApplication::font();
    font.setFamily(QStringLiteral("DejaVu Sans"));
    QApplication::setFont(font);
}

void Gallery::Setup::setTheme(AppCustomTheme theme) {
    _provider->setTheme(theme);
    _binder->apply();
}

QWidget* Gallery::backdrop(const Entry& entry, AppCustomTheme theme) {
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page);
    QWidget* widget = entry.render(theme);
    // A dialog fills the page to its edges; other widgets get 24 pixels around them.
    const int margin = widget->inherits("QDialog") ? 0 : 24;
    layout->setContentsMargins(margin, margin, margin, margin);
    widget->setParent(page);
    layout->addWidget(widget);
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->show();
    page->adjustSize();
    QApplication::processEvents();
    return page;
}
