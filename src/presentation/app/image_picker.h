#pragma once

#include <QString>

#include <functional>

class QWidget;

// The system's picker of one image file: a file dialog filtered to pictures. Tests put a backend in its place
// (they cannot answer a file dialog).
//
//     const QString file = ImagePicker::pickImage(this);   // empty when nothing was picked
//     const ImagePicker::PreparedPicture picture(file, ImagePicker::companyPicture);   // throws in the app's words
//     upload(picture.path());
namespace ImagePicker {
using Backend = std::function<QString(QWidget* parent)>;
QString pickImage(QWidget* parent);
// An empty backend restores the file dialog.
void setBackend(Backend backend);
} // namespace ImagePicker
