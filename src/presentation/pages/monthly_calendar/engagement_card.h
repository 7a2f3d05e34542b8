#pragma once

#include "data/models/employee.h"
#include "data/models/engagement.h"
#include "data/models/vehicle.h"

#include <QList>
#include <QWidget>

class NeumorphicButton;
class QLabel;
class QVBoxLayout;

// One engagement in the single-day view: a raised soft card of coloured bands (times, title, destination,
// note, operators, vehicles) with the telephone and map buttons over its top-right corner. A tap elsewhere on
// the card asks for the editor.
class EngagementCard : public QWidget {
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

signals:
    void tapped(int engagementId);
    void phoneRequested(const QString& number);
    void mapRequested(const QString& link);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* _band(const QString& html, const QColor& fill, const QColor& text, bool bold, bool italic);
    void _placeButtons();
    void _fitButtonsIntoFirstBand();
    void _roundBands();

    Engagement _engagement;
    QVBoxLayout* _column;
    QList<QLabel*> _bands;
    NeumorphicButton* _phone = nullptr;
    NeumorphicButton* _map = nullptr;
    // What the first band keeps free at its right for the buttons over it.
    int _firstBandReach = 0;
};
