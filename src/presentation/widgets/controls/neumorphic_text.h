/*
 * Keeps a text with its look and reports a height that depends on the width, so a layout can give
 * wrapped text more lines.
 */
#pragma once

#include <QWidget>

// An embossed label: text lifted off the surface by a light and a dark edge.
class NeumorphicText : public QWidget {
    Q_OBJECT
public:
    explicit NeumorphicText(const QString& text, QWidget* parent = nullptr);

    QString text() const { return _text; }
    void setText(const QString& text);
    void setDepth(double depth);
    void setPixelSize(int size);
    void setBold(bool bold);
    void setAlignment(Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Starts from the widget's own font, so the family is kept while _pixelSize and _bold set size
    // and weight.
    QFont textFont() const;

    QString _text;
    double _depth = 2;
    int _pixelSize = 20;
    bool _bold = true;
    Qt::Alignment _alignment = Qt::AlignCenter;
};
