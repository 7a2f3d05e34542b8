/*
 * Asks for one image path, from the backend if one is set, otherwise from Qt's file dialog, opened
 * in the user's pictures folder.
 */
#include "presentation/app/image_picker.h"

#include <QFileDialog>
#include <QStandardPaths>

namespace {
ImagePicker::Backend& backend() {
    // Empty until setBackend fills it, which pickImage takes as the file dialog.
    static ImagePicker::Backend instance;
    return instance;
}
} // namespace

QString ImagePicker::pickImage(QWidget* parent) {
    if (backend())
        return backend()(parent);
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Seleziona immagine"), pictures,
                                        QStringLiteral("Immagini (*.png *.jpg *.jpeg *.bmp *.gif *.webp)"));
}

void ImagePicker::setBackend(Backend backend) {
    ::backend() = std::move(backend);
}
