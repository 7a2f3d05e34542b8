#pragma once

#include <QPixmap>
#include <QWidget>

// A theme's picture: a thin edge that shows on every background (the black picture on the black theme too), and a
// ring in the accent colour around it while its theme is the current one.
class ThemePreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int ringRoom = 5;

    ThemePreview(const QPixmap& picture, QWidget* parent);
    void setCurrent(bool current);

    // The picture at the path cut to a square of the given size with rounded corners; grey where it is missing.
    static QPixmap rounded(const QString& path, int size);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap _picture;
    bool _current = false;
};
