#pragma once

#include <QString>

// A folder of this process under the system's temporary folder, readable by its owner only (a fresh random
// name, made at the first call), for files the app writes before handing them on. It goes when the app ends.
namespace PrivateTempFolder {
// The folder's path; empty when it cannot be made.
QString path();
// The folder's path when it has been made (and not removed since), else empty; makes none.
QString existingPath();
// Removes the folder and everything in it now (the app's quit path); a later path() makes a new one.
void remove();
} // namespace PrivateTempFolder
