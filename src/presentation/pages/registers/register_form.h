#pragma once

#include "data/models/calendar.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

class AppNeumorphicSwitch;
class NeumorphicButton;
class Page;
class NeumorphicContainer;
class NetworkImage;
class QBoxLayout;
class QLabel;
class QScrollArea;
class QWidget;

// The captions of the postal address's fields, the same in every register.
namespace AddressLabels {
inline const QString address = QStringLiteral("Indirizzo");
inline const QString zip = QStringLiteral("CAP");
inline const QString city = QStringLiteral("Città");
inline const QString province = QStringLiteral("Provincia");
inline const QString country = QStringLiteral("Nazione");
} // namespace AddressLabels

// Small building blocks of the register forms: captions, labelled fields, switch rows, read-only tiles, lines and
// the sticky action bar, all in the colours of the current theme.
namespace RegisterForm {
QLabel* caption(const QString& text, QWidget* parent = nullptr);
// The bold caption above the field.
QWidget* labelled(const QString& label, QWidget* field);
// The bold label on the left, the switch (height 28) on the right.
QWidget* switchRow(const QString& label, AppNeumorphicSwitch* toggle);
// A dense two-line tile: the label bold, the value (objectName "value") at 16 in the subtitle colour at 70 %.
QWidget* infoTile(const QString& label, const QString& value);
// A section's heading: the caption at 18.
QLabel* heading(const QString& text, QWidget* parent = nullptr);
// Rows of info tiles under an inset line, top margin above; the tiles' value labels go to values in order. A row
// of one tile leaves the rest of its width empty.
QWidget* infoBlock(const QList<QStringList>& rows, int topMargin, QList<QLabel*>* values);
// The scaffold's round "Torna alla lista" (objectName "backToList"): pops the page while it is on top.
NeumorphicButton* backToListButton(Page* page);
// The scaffold's busy ring, shown while a save runs.
QWidget* busyAction(int margin = -1);
// A 2-pixel inset line.
QWidget* insetLine(Qt::Orientation orientation);
// A flat button of an icon and a bold label in one colour.
NeumorphicButton* textButton(IconData icon, const QString& text, const QColor& color);
// The raised bar in the action-bar colour with its light from below; its layout holds the buttons at the right.
NeumorphicContainer* actionBar(QBoxLayout** buttons);
// A glyph centred on its own, for missing pictures.
QWidget* iconTile(IconData icon, int size, const QColor& color);
// A scroll area over the content, margins of 16, no frame, scrolling vertically only.
QScrollArea* scroll(QWidget* content);
// What the calendar field shows for a selection.
QString calendarSummary(const QList<int>& selected, const QList<Calendar>& calendars);
// The check of a required field: the message for an empty text, else nothing.
std::optional<QString> requiredText(const QString& text);
// Sets a label's text colour; any other widget is left alone.
void paintLabel(QWidget* widget, const QColor& color);
// The photo-change icon's colour: the edit colour, or the text colour while there is none or where the edit colour
// would hardly stand out from the theme's base (the edit default is a dark grey in every theme).
QColor photoChangeColor(const std::optional<QColor>& editColor);

// Asks whether to delete the record's picture ("Conferma eliminazione", "Elimina" with the icon, "Annulla").
QCoro::Task<std::optional<bool>> askImageDeletion(QWidget* parent, const QString& message, IconData confirmIcon);

// Arranges the two columns and the action bar in the form host anew: when wide, the columns side by side (each
// scrolling, an inset line between) with the bar under the second; else one scrolling column over the bar. The old
// arrangement goes, the columns and the bar are kept. Tight leaves no spacing around the bar.
void arrangeColumns(QWidget* formHost, QWidget* column1, QWidget* column2, QWidget* bar, bool wide, bool tight);
// Shows the record's picture at the url in the frame (100 by 100, corners of 6, the glyph at 50 where there is
// none). A new url replaces the picture, the old one staying on screen until the new one has loaded.
void showPicture(NetworkImage*& picture, QWidget* frame, const QString& url, IconData fallback,
                 const QColor& fallbackColor);

} // namespace RegisterForm
