#pragma once

#include "data/models/calendar.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QAbstractButton>
#include <QCoro/QCoroTask>
#include <QList>
#include <QWidget>

#include <functional>

class AppContext;
class AppNeumorphicSwitch;
class QLabel;
class QVBoxLayout;

// One choice of the calendar list: a soft button with a round mark and the label. A chosen tile is pressed in and
// tinted with the accent colour, its mark filled around a white check and its label bold.
class FilterRadioTile : public QAbstractButton {
    Q_OBJECT
public:
    FilterRadioTile(const QString& label, int value, bool chosen, QWidget* parent = nullptr);
    int value() const { return _value; }
    bool isChosen() const { return _chosen; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _value;
    bool _chosen;
};

// What the two filter drawers build alike.
namespace FilterDrawerParts {
inline constexpr IconData personSearch{0xf106};
// The drawer's scrolling column on the base colour; the column's layout is given back.
QVBoxLayout* scrollingColumn(QWidget* drawer);
// The header band in the input colour with the title.
QWidget* header(const QString& title);
// The raised panel with the icon, the label and the only-active switch at its right end.
QWidget* activePanel(IconData icon, const QString& label, bool value, const std::function<void(bool)>& onChanged,
                     AppNeumorphicSwitch** switchOut = nullptr);
QWidget* divider();
QLabel* sectionTitle();
// The company's calendars through the repository (the cache when the service cannot be reached).
QCoro::Task<QList<Calendar>> readCalendars(AppContext& context, int companyId);
} // namespace FilterDrawerParts
