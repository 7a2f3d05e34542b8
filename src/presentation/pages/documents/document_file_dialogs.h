#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The system's file dialogs of the document sheets: pick one file of any type to upload, and choose where to
// save a document that no application opens. Tests put backends in their place (they cannot answer a file
// dialog); a backend answers at once.
namespace DocumentFileDialogs {
// The picked file's path; none when cancelled.
using OpenBackend = std::function<std::optional<QString>(QWidget* parent)>;
// The chosen path; none when cancelled.
using SaveBackend =
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& proposedName)>;

QCoro::Task<std::optional<QString>> pickFile(QWidget* parent);
QCoro::Task<std::optional<QString>> saveAs(QWidget* parent, QString title, QString proposedName);

// Empty backends restore the dialogs.
void setOpenBackend(OpenBackend backend);
void setSaveBackend(SaveBackend backend);
} // namespace DocumentFileDialogs
