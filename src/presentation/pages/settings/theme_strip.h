#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

// The theme entries 16 apart in one row, or in rows of half as many where one row does not fit: the page never
// scrolls sideways and no entry is cut.
class ThemeStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 16;

    explicit ThemeStrip(QWidget* parent = nullptr);
    void addEntry(QWidget* entry);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int _entryWidth() const;
    void _reflow();

    QGridLayout* _grid;
    QList<QWidget*> _entries;
    int _columns = 0;
};
