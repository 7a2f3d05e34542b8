#pragma once

#include <QFileDevice>
#include <QString>

// The app's own folders and files are readable by their owner only (0700 folders, 0600 files): they hold the
// company's addresses, phone numbers and, after an automatic login, a password hash.
class OwnerOnlyFiles {
public:
    static constexpr QFileDevice::Permissions filePermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    static constexpr QFileDevice::Permissions folderPermissions =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

    // Creates the folder with its missing parents; the folder itself (not its parents, which may be the user's
    // own) is made owner-only, also when it was there already. False when it cannot be created.
    static bool makeFolder(const QString& path);
    // Makes an existing file owner-only; false when it is missing or its mode cannot be changed.
    static bool restrictFile(const QString& path);
    // For a file being written (a QSaveFile before its commit, so that the file never shows with a wider mode).
    static bool restrictFile(QFileDevice& file);

    // At start: the config and data folders, and the files the app keeps in them, are made owner-only again in
    // case an older version (or a copy by hand) left them readable by others.
    static void mendAppFolders();
};
