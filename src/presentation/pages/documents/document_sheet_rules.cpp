#include "presentation/pages/documents/document_sheet_rules.h"

#include <QStringList>

#include <algorithm>

namespace DocumentSheetRules {

TypeIcon documentIcon(const std::optional<QString>& extension) {
    const QString ext = extension.value_or(QString()).toLower();
    static const QStringList pictures{"jpg", "jpeg", "png", "gif", "webp", "bmp"};
    static const QStringList texts{"doc", "docx", "odt", "txt", "rtf"};
    static const QStringList tables{"xls", "xlsx", "ods", "csv"};
    static const QStringList mails{"msg", "msgx", "eml"};
    static const QStringList databases{"sql", "mysql", "sqlite", "db"};
    if (ext == QLatin1String("pdf"))
        return {Icons::picture_as_pdf, QColor(0xF4, 0x43, 0x36)};
    if (pictures.contains(ext))
        return {Icons::photo, QColor(0x9C, 0x27, 0xB0)};
    if (texts.contains(ext))
        return {Icons::description, QColor(0x15, 0x65, 0xC0)};
    if (tables.contains(ext))
        return {Icons::table_chart, QColor(0x2E, 0x7D, 0x32)};
    if (mails.contains(ext))
        return {Icons::email, QColor(0xEF, 0x6C, 0x00)};
    if (databases.contains(ext))
        return {Icons::storage, QColor(0x28, 0x35, 0x93)};
    return {Icons::insert_drive_file, QColor(0x60, 0x7D, 0x8B)};
}

std::optional<QString> mimeType(const QString& extension) {
    const QString ext = extension.toLower();
    if (ext == QLatin1String("pdf"))
        return QStringLiteral("application/pdf");
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg"))
        return QStringLiteral("image/jpeg");
    if (ext == QLatin1String("png"))
        return QStringLiteral("image/png");
    return std::nullopt;
}

QString extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? fileName : fileName.mid(dot + 1);
}

namespace {
bool asciiLetterOrDigit(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}
} // namespace

QString localFileName(const QString& name, const std::optional<QString>& extension, int maxBytes) {
    QString kept;
    for (const QChar c : name) {
        if (asciiLetterOrDigit(c) || c == u'_' || c == u'.' || c == u'-' || c.isSpace())
            kept += c;
    }
    kept = kept.trimmed();
    // "." and ".." would name the folder itself or the one above it.
    if (kept.isEmpty() || kept.count(u'.') == kept.size())
        kept = QStringLiteral("document");
    QString cleanExtension;
    if (extension) {
        for (const QChar c : *extension) {
            if (asciiLetterOrDigit(c))
                cleanExtension += c;
        }
    }
    // The file system takes names of so many bytes: the name gives way, the extension the desktop goes by stays.
    maxBytes = std::max(maxBytes, 16);
    cleanExtension.truncate(maxBytes / 2);
    QString suffix = extension ? u'.' + cleanExtension : QString();
    // A name that already ends with its extension ("x.sh" of a "sh") keeps it once, spelt as the name spells it.
    if (!cleanExtension.isEmpty() && kept.endsWith(suffix, Qt::CaseInsensitive)) {
        suffix = kept.right(suffix.size());
        kept.chop(suffix.size());
    }
    const int room = maxBytes - int(suffix.size());
    while (kept.toUtf8().size() > room)
        kept.chop(1);
    kept = kept.trimmed();
    if (kept.isEmpty() || kept.count(u'.') == kept.size())
        kept = QStringLiteral("document");
    QString written = kept + suffix;
    // A trailing dot or blank hides the extension the desktop goes by ("payload.exe." is opened as an .exe on
    // Windows and as a file of no type here), so the copy never ends in one.
    while (!written.isEmpty() && (written.back() == u'.' || written.back().isSpace()))
        written.chop(1);
    return written.isEmpty() ? QStringLiteral("document") : written;
}

QString saveAsName(const QString& name, const std::optional<QString>& extension) {
    const QString suffix = u'.' + (extension ? *extension : QStringLiteral("bin"));
    if (suffix.size() > 1 && name.endsWith(suffix, Qt::CaseInsensitive))
        return name;
    return name + suffix;
}

bool mayRunPrograms(const QString& fileName) {
    // Programs, scripts, installers and launchers of the desktops the app runs on.
    static const QStringList kinds{
        "exe", "msi", "msp",      "bat",     "cmd", "com", "scr", "pif", "cpl", "msc", "ps1",     "psm1", "vbs", "vbe",
        "js",  "jse", "wsf",      "wsh",     "hta", "lnk", "reg", "inf", "jar", "sh",  "bash",    "zsh",  "csh", "ksh",
        "run", "bin", "appimage", "desktop", "deb", "rpm", "py",  "pl",  "rb",  "php", "command", "app",  "pkg", "dmg"};
    QString name = fileName;
    while (!name.isEmpty() && (name.back() == u'.' || name.back().isSpace()))
        name.chop(1);
    // The last extension is the one the desktop opens by; an inner one ("fattura.exe.pdf") is how a program is
    // passed off as a paper, so it asks too.
    QStringList parts = name.split(u'.');
    parts.removeFirst();
    for (const QString& part : parts) {
        const QString ext = part.toLower();
        if (kinds.contains(ext))
            return true;
    }
    return false;
}

std::optional<QString> descriptionLine(const std::optional<QString>& description) {
    if (!description || description->isEmpty())
        return std::nullopt;
    if (description->size() > 100)
        return description->left(100) + QStringLiteral("...");
    return *description;
}

QString dateText(const std::optional<QDateTime>& date) {
    return date && date->isValid() ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

std::optional<QString> releaseText(const std::optional<QDateTime>& date) {
    if (!date)
        return std::nullopt;
    return QStringLiteral("Rilascio: ") + dateText(date);
}

std::optional<QString> expiryText(const std::optional<QDateTime>& date) {
    if (!date)
        return std::nullopt;
    return QStringLiteral("Scadenza: ") + dateText(date);
}

QString uploadStandingText(const QList<RecordChange::Write>& done, const QString& why) {
    const bool record = done.contains(RecordChange::Write::create);
    const bool file = done.contains(RecordChange::Write::file);
    QString stands;
    if (record && file)
        stands = QStringLiteral("Documento salvato, ma il file caricato su Google Drive non è stato collegato");
    else if (record)
        stands = QStringLiteral("Documento salvato, ma il file non è stato caricato");
    else
        stands = QStringLiteral("Documento non salvato, ma il file è rimasto su Google Drive");
    return stands + QStringLiteral(": ") + why;
}

} // namespace DocumentSheetRules
