/*
 * Copies the first of the given files to a place the user picks in a save dialog, then opens that
 * place on the desktop. The coroutine is suspended while the dialog shows, so what it needs
 * afterwards lives in its own frame or is guarded by a QPointer. No files or a cancelled dialog
 * end it without effect.
 */
#include "presentation/utils/share_sheet.h"

#include "core/api/app_exception.h"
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

QCoro::Task<> SaveAsShareSheet::shareFiles(QStringList files, QString text, QString subject, QRect anchor,
                                           QWidget* parent) {
    Q_UNUSED(text);
    Q_UNUSED(anchor);
    if (files.isEmpty())
        co_return;
    const QString source = files.first();
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // The documents location may be unset or name a folder that does not exist; home is proposed
    // then.
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QFileInfo sourceInfo(source);
    auto dialog = QPointer<QFileDialog>(new QFileDialog(parent, subject, QDir(folder).filePath(sourceInfo.fileName())));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    const QString suffix = sourceInfo.suffix();
    if (!suffix.isEmpty()) {
        dialog->setDefaultSuffix(suffix);
        dialog->setNameFilter(suffix.toUpper() + QStringLiteral(" (*.") + suffix + u')');
    }
    auto wait = DialogWaiter::wait(dialog);
    const int result = co_await wait;
    // The parent may have taken the dialog with it during the wait, and there is no choice left to
    // read.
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
    QSaveFile out(target);
    // The checks run in order and stop at the first failure; without a successful commit() the
    // target is not replaced.
    if (!out.open(QIODevice::WriteOnly) || out.write(in.readAll()) < 0 || !out.commit())
        throw GeneralException(QStringLiteral("Impossibile salvare ") + target + QStringLiteral(": ") +
                               out.errorString());
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(target).absolutePath()));
}
