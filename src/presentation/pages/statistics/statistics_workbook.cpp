/*
 * Writes the statistics as a one-sheet XLSX file through libxlsxwriter. Both entry points pass the
 * data to one writer, which opens the workbook, makes the cell formats, fills the sheet from top
 * to bottom and closes the workbook, and only the close puts the file on disk. One entry point
 * reads the finished scratch file back into memory and deletes it; the other restricts its
 * permissions and renames it to the final name. Errors travel back as lxw_error codes, the first
 * one winning, and end as an empty result plus a console warning.
 */
#include "presentation/pages/statistics/statistics_workbook.h"

#include "core/utils/owner_only_files.h"
#include "presentation/pages/statistics/statistics_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// The pointers are borrowed: the workbook owns its formats and frees them on closing, so none may
// be used after workbook_close.
struct Formats {
    lxw_format* title;
    lxw_format* view;
    lxw_format* generated;
    lxw_format* header;
    lxw_format* cell;
};

Formats addFormats(lxw_workbook* workbook) {
    Formats f{};
    f.title = workbook_add_format(workbook);
    format_set_bold(f.title);
    format_set_align(f.title, LXW_ALIGN_CENTER);
    format_set_font_size(f.title, 16);
    f.view = workbook_add_format(workbook);
    format_set_align(f.view, LXW_ALIGN_CENTER);
    f.generated = workbook_add_format(workbook);
    format_set_align(f.generated, LXW_ALIGN_CENTER);
    format_set_italic(f.generated);
    format_set_font_size(f.generated, 10);
    f.header = workbook_add_format(workbook);
    format_set_bold(f.header);
    format_set_border(f.header, LXW_BORDER_THIN);
    f.cell = workbook_add_format(workbook);
    format_set_border(f.cell, LXW_BORDER_THIN);
    return f;
}

// The hours as the number that roundToHalf writes.
double roundedHours(double hours) {
    // Doubling, rounding and halving gives steps of 0.5: 7.3 becomes 14.6, then 15, then 7.5,
    // while 7.2 ends at 7. Ties go away from zero, so 7.25 also gives 7.5.
    return std::round(hours * 2) / 2;
}

lxw_error writeSheet(lxw_worksheet* sheet, const Formats& f, const StatisticsExportData& data) {
    // At least two headers are needed, because libxlsxwriter refuses to merge a single cell.
    const lxw_col_t lastMerged = lxw_col_t(data.headers.size() - 1); // C with three headers
    lxw_error error = LXW_NO_ERROR;
    // Keeps the first failure and lets the later writes run, so the code returned names the
    // earliest cause.
    const auto check = [&error](lxw_error result) {
        if (error == LXW_NO_ERROR)
            error = result;
    };
    check(worksheet_merge_range(sheet, 0, 0, 0, lastMerged, data.workbookTitle().toUtf8().constData(), f.title));
    check(worksheet_merge_range(sheet, 1, 0, 1, lastMerged, data.viewLine().toUtf8().constData(), f.view));
    check(worksheet_merge_range(sheet, 2, 0, 2, lastMerged, data.generationLine().toUtf8().constData(), f.generated));
    // Two spaces make this a real cell; libxlsxwriter skips an empty string that has no format.
    check(worksheet_write_string(sheet, 3, 0, "  ", nullptr));

    // Library rows and columns count from 0, so row 4 is row 5 in the sheet and columns 0 to 2 are
    // A to C. value() gives an empty string for a header that is absent.
    check(worksheet_merge_range(sheet, 4, 0, 4, 2, data.headers.value(0).toUtf8().constData(), f.header));
    check(worksheet_write_string(sheet, 4, 3, data.headers.value(1).toUtf8().constData(), f.header));
    check(worksheet_write_string(sheet, 4, 4, data.headers.value(2).toUtf8().constData(), f.header));

    // Records start right under the header: three of them fill indexes 5 to 7, shown as rows 6 to
    // 8. With no records the sheet ends at its header.
    lxw_row_t row = 5;
    for (const StatisticsRow& record : data.rows) {
        const QByteArray name = record.exportName(data.entity).toUtf8();
        check(worksheet_merge_range(sheet, row, 0, row, 2, name.constData(), f.cell));
        check(worksheet_write_number(sheet, row, 3, record.totalEngagements, f.cell));
        check(worksheet_write_number(sheet, row, 4, roundedHours(record.totalHours), f.cell));
        ++row;
    }
    return error;
}

// The workbook written by libxlsxwriter to filePath, its temporary files beside it.
lxw_error writeWorkbook(const StatisticsExportData& data, const QString& filePath) {
    const QByteArray path = QFile::encodeName(filePath);
    QByteArray tmpdir = QFile::encodeName(QFileInfo(filePath).absolutePath());
    lxw_workbook_options options{};
    options.tmpdir = tmpdir.data();
    lxw_workbook* workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook)
        return LXW_ERROR_CREATING_XLSX_FILE;
    // libxlsxwriter starts with no sheet at all, so the one sheet is the statistics sheet.
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, data.sheetName().toUtf8().constData());
    // The sheet is null when the library rejects its name, for instance one over 31 characters.
    // The workbook must still be closed then, so the failure is held as a code instead of
    // returning here.
    lxw_error error = sheet ? writeSheet(sheet, addFormats(workbook), data) : LXW_ERROR_PARAMETER_VALIDATION;
    // Closing writes the file and frees the workbook, whatever happened before. A file can
    // therefore exist even after an error, which is why the callers remove it.
    const lxw_error closed = workbook_close(workbook);
    return error == LXW_NO_ERROR ? closed : error;
}

} // namespace

QByteArray StatisticsWorkbook::encode(const StatisticsExportData& data, const QString& scratchPath) {
    QFile::remove(scratchPath);
    const lxw_error error = writeWorkbook(data, scratchPath);
    QByteArray bytes;
    if (error == LXW_NO_ERROR) {
        QFile file(scratchPath);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    } else {
        qWarning().noquote() << "Workbook not written at" << scratchPath << ":" << lxw_strerror(error);
    }
    QFile::remove(scratchPath);
    return bytes;
}

std::optional<QString> StatisticsWorkbook::writeFile(const StatisticsExportData& data, const QString& folder) {
    // An empty path would make QDir mean the current directory, so it is turned away first.
    if (folder.isEmpty()) {
        qWarning().noquote() << "No private temporary folder for the workbook";
        return std::nullopt;
    }
    const QDir dir(folder);
    // The scratch name is fixed, so two writes into the same folder must not overlap.
    const QString scratch = dir.filePath(QStringLiteral(".workbook.xlsx.part"));
    const QString path = dir.filePath(data.workbookFileName());
    // The writer's own file beside the final name takes that name in one rename: the bytes are written once, and
    // nothing half-written ever shows under the workbook's name. It is a file for the share sheet in a temporary
    // folder, so it is not synced to disk.
    QFile::remove(scratch);
    const lxw_error error = writeWorkbook(data, scratch);
    // The size is also 0 when the file does not exist.
    if (error != LXW_NO_ERROR || QFileInfo(scratch).size() == 0) {
        qWarning().noquote() << "Workbook not written:" << lxw_strerror(error);
        QFile::remove(scratch);
        return std::nullopt;
    }
    // Permissions are narrowed before the rename, so the final name never shows a file with wider
    // access. On POSIX std::rename replaces an existing target, which QFile::rename refuses to do.
    if (!OwnerOnlyFiles::restrictFile(scratch) ||
        std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(path).constData()) != 0) {
        qWarning().noquote() << "Workbook not saved as" << path << ":" << std::strerror(errno);
        QFile::remove(scratch);
        return std::nullopt;
    }
    return path;
}
