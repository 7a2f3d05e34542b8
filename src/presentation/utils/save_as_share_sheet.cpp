/*
 * Saves a copy of the first file handed to it: a save dialog proposes a folder and the file's own
 * name, the chosen target is written, and its folder is then passed to the opener. The work is one
 * coroutine that suspends while the dialog is up. Cancelling ends it quietly, while a file that
 * cannot be read or written ends it with a GeneralException, before any folder is opened.
 */
#include "presentation/utils/save_as_share_sheet.h"

#include "core/api/general_exception.h"
#include "core/utils/owner_only_files.h"
#include "presentation/utils/dialog_waiter.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

SaveAsShareSheet::SaveAsShareSheet(FolderOpener openFolder) : _openFolder(std::move(openFolder)) {
    if (!_openFolder)
        _openFolder = [](const QUrl& folder) { QDesktopServices::openUrl(folder); };
}

QString SaveAsShareSheet::proposedFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QCoro::Task<> SaveAsShareSheet::shareFiles(QStringList files, QString text, QString subject, QRect anchor,
                                           QWidget* parent) {
    Q_UNUSED(text);
    Q_UNUSED(anchor);
    if (files.isEmpty())
        co_return;
    const QString source = files.first();
    const QString folder = proposedFolder();
    const QFileInfo sourceInfo(source);
    auto dialog = QPointer<QFileDialog>(new QFileDialog(parent, subject, QDir(folder).filePath(sourceInfo.fileName())));
    // The dialog must outlive its own closing, because the chosen path is read from it after the
    // wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QString suffix = sourceInfo.suffix();
    // For a source named report.pdf the filter reads "PDF (*.pdf)", and a typed name without a
    // suffix gets .pdf.
    if (!suffix.isEmpty()) {
        dialog->setDefaultSuffix(suffix);
        dialog->setNameFilter(suffix.toUpper() + QStringLiteral(" (*.") + suffix + u')');
    }
    auto wait = DialogWaiter::wait(dialog);
    const int result = co_await wait;
    // Null when the dialog was destroyed during the wait, for example together with its parent.
    if (!dialog)
        co_return;
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return;
    const QString target = chosen.first();

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        throw GeneralException(QStringLiteral("Impossibile leggere ") + source + QStringLiteral(": ") +
                               in.errorString());
    // The company's figures stay the user's own wherever they are saved.
    QSaveFile out(target);
    const bool opened = out.open(QIODevice::WriteOnly);
    if (opened)
        OwnerOnlyFiles::restrictFile(out);
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failure
    // at either earlier step leaves an existing target as it was.
    if (!opened || out.write(in.readAll()) < 0 || !out.commit())
        throw GeneralException(QStringLiteral("Impossibile salvare ") + target + QStringLiteral(": ") +
                               out.errorString());
    const QUrl shown = QUrl::fromLocalFile(QFileInfo(target).absolutePath());
    _openFolder(shown);
}
