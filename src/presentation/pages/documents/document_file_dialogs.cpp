/*
 * Asks for a file path through QFileDialog, as coroutines that let the event loop go on while the
 * dialog is open. pickFile and saveAs first look for a backend and, if one is set, return its
 * answer without suspending. Otherwise they set up a dialog and leave the waiting, the reading of
 * the choice and the deletion to chosenFile. The two backends are shared by the whole process.
 */
#include "presentation/pages/documents/document_file_dialogs.h"

#include "presentation/utils/dialog_waiter.h"
#include "presentation/utils/save_as_share_sheet.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>

namespace {
// A static inside a function is built at its first use, so a backend can be set whatever the order
// in which other statics are initialised.
DocumentFileDialogs::OpenBackend& openBackend() {
    static DocumentFileDialogs::OpenBackend backend;
    return backend;
}
DocumentFileDialogs::SaveBackend& saveBackend() {
    static DocumentFileDialogs::SaveBackend backend;
    return backend;
}

// Waits for the dialog without a nested event loop; its choice, none when cancelled or gone.
QCoro::Task<std::optional<QString>> chosenFile(QFileDialog* opened) {
    QPointer<QFileDialog> dialog(opened);
    // The selection is read after the dialog has closed, so the dialog must not delete itself on
    // closing; the deleteLater() below does it instead.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    auto wait = DialogWaiter::wait(dialog);
    const int result = co_await wait;
    std::optional<QString> chosen;
    // The dialog may be destroyed together with its parent during the wait; the QPointer is then
    // null and there is nothing to read or delete.
    if (!dialog)
        co_return chosen;
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
        chosen = files.first();
    co_return chosen;
}
} // namespace

namespace DocumentFileDialogs {

QCoro::Task<std::optional<QString>> pickFile(QWidget* parent) {
    if (openBackend()) {
        std::optional<QString> picked = openBackend()(parent);
        co_return picked;
    }
    auto* dialog = new QFileDialog(parent, QString(), SaveAsShareSheet::proposedFolder());
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    auto chosen = chosenFile(dialog);
    std::optional<QString> picked = co_await chosen;
    co_return picked;
}

QCoro::Task<std::optional<QString>> saveAs(QWidget* parent, QString title, QString proposedName) {
    if (saveBackend()) {
        std::optional<QString> path = saveBackend()(parent, title, proposedName);
        co_return path;
    }
    const QString proposed = QDir(SaveAsShareSheet::proposedFolder()).filePath(proposedName);
    auto* dialog = new QFileDialog(parent, title, proposed);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The chosen file need not exist yet, unlike in pickFile.
    dialog->setFileMode(QFileDialog::AnyFile);
    auto chosen = chosenFile(dialog);
    std::optional<QString> path = co_await chosen;
    co_return path;
}

void setOpenBackend(OpenBackend backend) {
    openBackend() = std::move(backend);
}
void setSaveBackend(SaveBackend backend) {
    saveBackend() = std::move(backend);
}

} // namespace DocumentFileDialogs
