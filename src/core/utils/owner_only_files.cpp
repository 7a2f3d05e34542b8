/*
 * Sets owner-only modes on folders and files. The calls for one folder or file report whether that
 * worked. The sweep of the config and data folders carries on past failures.
 */
#include "core/utils/owner_only_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

bool OwnerOnlyFiles::makeFolder(const QString& path) {
    if (path.isEmpty() || !QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, folderPermissions);
}

bool OwnerOnlyFiles::restrictFile(const QString& path) {
    // Without the isFile check a folder would lose the execute bit needed to enter it.
    return QFileInfo(path).isFile() && QFile::setPermissions(path, filePermissions);
}

bool OwnerOnlyFiles::restrictFile(QFileDevice& file) {
    return file.setPermissions(filePermissions);
}

void OwnerOnlyFiles::mendAppFolders() {
    const QStringList folders{QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                              QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)};
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        QFile::setPermissions(folder, folderPermissions);
        // Subfolders are not entered, and links are skipped because setting permissions would
        // change their target.
        QDirIterator files(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
        while (files.hasNext())
            QFile::setPermissions(files.next(), filePermissions);
    }
}
