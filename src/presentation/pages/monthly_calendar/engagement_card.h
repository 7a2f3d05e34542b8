#pragma once

#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/vehicle.h"
#include "presentation/widgets/controls/accessible_control.h"

#include <QList>
#include <QWidget>

class NeumorphicButton;
class QLabel;
class QVBoxLayout;

// One engagement in the single-day view: a raised soft card of coloured bands (times, title, destination,
// note, operators, vehicles) with the telephone and map buttons over its top-right corner. A tap elsewhere on
// the card asks for the editor, as Space, Return and Enter do once Tab reached it; Up and Down go to the card
// before or after it. To assistive technology it is a button named by its title and times, its other bands said
// after.
class EngagementCard : public QWidget, public AccessibleControl {
    Q_OBJECT
public:
    static constexpr int buttonEdge = 4;
    static constexpr int mapBesidePhone = 50;

    EngagementCard(const Engagement& engagement, const QList<Employee>& employees, const QList<Vehicle>& vehicles,
                   bool forceDarkText, QWidget* parent = nullptr);

    int engagementId() const { return _engagement.id; }
    QList<QLabel*> bands() const { return _bands; }
    QStringList bandTexts() const;
    NeumorphicButton* phoneButton() const { return _phone; }
    NeumorphicButton* mapButton() const { return _map; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    QString accessibleLabel() const override;
    void accessibleActivate() override { emit tapped(_engagement.id); }

signals:
    void tapped(int engagementId);
    void phoneRequested(const QString& number);
    void mapRequested(const QString& link);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QLabel* _band(const QString& html, const QColor& fill, const QColor& text, bool bold, bool italic);
    void _placeButtons();
    void _fitButtonsIntoFirstBand();
    void _roundBands();

    Engagement _engagement;
    QVBoxLayout* _column;
    QList<QLabel*> _bands;
    // The band of the title; the one before it holds the times, when there are any.
    int _titleBand = 0;
    NeumorphicButton* _phone = nullptr;
    NeumorphicButton* _map = nullptr;
    // What the first band keeps free at its right for the buttons over it.
    int _firstBandReach = 0;
};
