#pragma once

#include <QWidget>

class QAbstractButton;
class QLabel;
class ThemeProvider;

// The export control: a round 56 px accent button with a save icon that opens upwards to "Esporta PDF" and
// "Esporta Excel" (its icon turns into a cross while open). It keeps its bottom-right corner where it is when it
// opens or closes.
class StatisticsSpeedDial : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsSpeedDial(ThemeProvider& theme, QWidget* parent = nullptr);

    bool isOpen() const { return _open; }
    void setOpen(bool open);
    QAbstractButton* mainButton() const;
    QAbstractButton* pdfButton() const;
    QAbstractButton* excelButton() const;
    // The actions' labels, "Esporta PDF" and "Esporta Excel", each a chip of its own.
    const QList<QLabel*>& labels() const { return _labels; }
    QSize sizeHint() const override;

signals:
    void pdfRequested();
    void excelRequested();

private:
    QWidget* makeAction(const QString& label, char32_t icon, const QColor& color, QAbstractButton** button);
    void applyTheme();

    bool _open = false;
    QWidget* _actions;
    QAbstractButton* _pdf = nullptr;
    QAbstractButton* _excel = nullptr;
    QList<QLabel*> _labels;
};
