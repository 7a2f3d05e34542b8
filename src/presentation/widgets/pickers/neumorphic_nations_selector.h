#pragma once

#include "core/services/nager_date_service.h"
#include "presentation/widgets/dialogs/neumorphic_dialog.h"

#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class NeumorphicButton;
class NeumorphicInputField;
class QAbstractButton;
class QLabel;
class QStackedLayout;
class QVBoxLayout;

// Loads the countries of the public-holiday service and lets the user pick one through a search box. It never
// closes with a result: a tap on a country closes the dialog, then hands the country to onCountrySelected.
class NeumorphicNationsSelector : public NeumorphicDialog<bool> {
    Q_OBJECT
public:
    enum class View { Loading, Error, Empty, List };
    Q_ENUM(View)

    explicit NeumorphicNationsSelector(std::function<void(const NagerCountry&)> onCountrySelected,
                                       QWidget* parent = nullptr);

    // Kept: the name holds the filter (case ignored on both sides), sorted by name code unit by code unit.
    static QList<NagerCountry> filtered(const QList<NagerCountry>& countries, const QString& filter);

    View view() const { return _view; }
    QString errorText() const;
    QString filterText() const { return _filterText; }
    void setFilterText(const QString& text);
    // The names listed now, in order.
    QStringList shownNames() const;
    QList<QAbstractButton*> rowButtons() const { return _rowButtons; }
    NeumorphicInputField* searchBox() const { return _search; }
    // The button that closes the dialog in a view: "Chiudi", or the close icon of the list's header.
    QAbstractButton* closeButton(View view) const { return _closeButtons[int(view)]; }

    // Escape closes the dialog in every view.
    void reject() override;

signals:
    // The request ended (with countries or with a failure).
    void loaded();

private:
    static QCoro::Task<void> load(QPointer<NeumorphicNationsSelector> self);
    NeumorphicButton* makeCloseButton(QWidget* page, View view);
    void showCountries(QList<NagerCountry> countries);
    void showError(const QString& text);
    void rebuildRows();
    void choose(const NagerCountry& country);

    std::function<void(const NagerCountry&)> _onCountrySelected;
    View _view = View::Loading;
    QList<NagerCountry> _countries;
    QString _filterText;
    QStackedLayout* _stack;
    QWidget* _loadingPage;
    QWidget* _errorPage;
    QLabel* _errorLabel;
    QWidget* _emptyPage;
    QWidget* _listPage;
    QVBoxLayout* _rows = nullptr;
    NeumorphicInputField* _search = nullptr;
    std::array<QAbstractButton*, 4> _closeButtons{};
    QList<QAbstractButton*> _rowButtons;
    QList<NagerCountry> _shown;
};
