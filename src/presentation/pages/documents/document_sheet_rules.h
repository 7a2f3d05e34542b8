#pragma once

#include "data/record_change_result.h"
#include "presentation/widgets/painting/material_icons.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The rules of the document sheets that need no widget: type icons, media types, names of picked, opened and
// saved files, and the texts of a row.
namespace DocumentSheetRules {

struct TypeIcon {
    IconData icon;
    QColor color;
};
// By the lower-cased extension; anything unknown (or none) is the generic file.
TypeIcon documentIcon(const std::optional<QString>& extension);
// "application/pdf", "image/jpeg", "image/png"; none for any other extension.
std::optional<QString> mimeType(const QString& extension);

// The text after the last "." of a picked file's name, case kept; the whole name when it holds no ".".
QString extensionOf(const QString& fileName);

// The name of the local copy of a document: the name without anything but ASCII letters and digits, "_", blanks,
// "." and "-", trimmed ("document" when nothing usable is left), then "." and the extension cleaned to ASCII
// letters and digits when the record has one and the name does not already end with it (case ignored); trailing
// dots and blanks are dropped, so an empty extension adds nothing. A name longer than maxBytes (in UTF-8, what the
// folder's file system takes) is cut, its extension kept.
QString localFileName(const QString& name, const std::optional<QString>& extension, int maxBytes = 255);
// What the save-as dialog proposes: the raw name, "." and the extension ("bin" when there is none), unless the name
// already ends with them (case ignored).
QString saveAsName(const QString& name, const std::optional<QString>& extension);
// Whether the desktop may run the file of this name as a program instead of showing it: its last extension, or
// one before it, is a program's, a script's or a launcher's.
bool mayRunPrograms(const QString& fileName);

// The description line of a row: none when absent or empty, cut to 100 characters and "..." when longer.
std::optional<QString> descriptionLine(const std::optional<QString>& description);
// "Rilascio: dd/MM/yyyy" and "Scadenza: dd/MM/yyyy", each only when the date is there.
std::optional<QString> releaseText(const std::optional<QDateTime>& date);
std::optional<QString> expiryText(const std::optional<QDateTime>& date);
// "dd/MM/yyyy", or the empty text.
QString dateText(const std::optional<QDateTime>& date);

// The notice of an upload that failed with writes standing (done, not empty): what was saved, what was not, and
// why. The record may stand without its file, or with a file on the drive that it does not name; or the file alone.
QString uploadStandingText(const QList<RecordChange::Write>& done, const QString& why);

} // namespace DocumentSheetRules
