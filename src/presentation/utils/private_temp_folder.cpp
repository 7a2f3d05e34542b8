#include "presentation/utils/private_temp_folder.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace {
std::unique_ptr<QTemporaryDir>& folder() {
    static std::unique_ptr<QTemporaryDir> current;
    return current;
}
} // namespace

QString PrivateTempFolder::path() {
    // QTemporaryDir makes the folder with a random name and owner-only rights, so no other user can plant or read
    // files in it.
    if (!folder())
        folder() = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/flottaxis-XXXXXX"));
    return folder()->isValid() ? folder()->path() : QString();
}

QString PrivateTempFolder::existingPath() {
    return folder() && folder()->isValid() ? folder()->path() : QString();
}

void PrivateTempFolder::remove() {
    // Its destructor removes it with its contents.
    folder().reset();
}
