#pragma once

#include "presentation/utils/share_sheet.h"

#include <QString>
#include <QUrl>

#include <functional>

// The desktop's nearest form: a save-as dialog proposing the file's name, then the folder it went to is opened.
class SaveAsShareSheet : public ShareSheet {
public:
    // Shows a folder in the desktop's file manager; the system's opener unless a test gives another.
    using FolderOpener = std::function<void(const QUrl& folder)>;
    explicit SaveAsShareSheet(FolderOpener openFolder = {});

    QCoro::Task<> shareFiles(QStringList files, QString text, QString subject, QRect anchor, QWidget* parent) override;

    // The folder proposed for the copy: the documents folder, or home.
    static QString proposedFolder();

private:
    FolderOpener _openFolder;
};
