#include "presentation/utils/private_temp_folder.h"

#include <QDir>
#include <QTemporaryDir>

QString PrivateTempFolder::path() {
    // QTemporaryDir makes the folder with a random name and owner-only rights, so no other user can plant or read
    // files in it.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/flottaxis-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}
