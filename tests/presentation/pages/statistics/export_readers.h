/*
 * Each reader starts an external program, waits for it and parses or returns what it wrote to
 * standard output, so a test sees the exported file as an independent tool does. Workbook does its
 * reading in the constructor: it pulls the XML parts out of the archive and streams each one into
 * plain lists and a hash keyed by cell reference. Cells keep raw indexes, and text() and style()
 * turn them into strings and formats when asked. The PDF functions hand back the tool's report as
 * text for the caller to search.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <optional>

// Readers of the exported files through the standard tools: unzip for the workbook's XML parts, poppler's
// pdftotext, pdffonts and pdfinfo for the PDF.
namespace ExportReaders {

// Blocks for up to 60 seconds. Standard error is not part of the result, so a tool that only
// reports an error yields an empty array.
inline QByteArray run(const QString& program, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    if (exitCode)
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return process.readAllStandardOutput();
}

inline QByteArray zipPart(const QString& file, const QString& part) {
    return run(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
}

inline QStringList zipParts(const QString& file) {
    QStringList parts;
    // The listing has one path per line, and splitting after the last newline leaves an empty
    // piece, which is dropped.
    for (const QByteArray& line : run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file}).split('\n'))
        if (!line.isEmpty())
            parts << QString::fromUtf8(line);
    return parts;
}

struct CellStyle {
    bool bold = false;
    bool italic = false;
    double size = 0;
    bool centred = false;
    bool bordered = false; // thin on all four sides
    // Compares all five members, with size matched exactly and no tolerance.
    bool operator==(const CellStyle&) const = default;
};

struct Cell {
    QString type; // "s" shared string, "n" or empty for numbers
    QString value;
    // Zero-based position in the cellXfs list of the styles part; a cell without the attribute
    // gets 0.
    int style = 0;
};

// The first sheet of a workbook with its shared strings and styles resolved.
class Workbook {
public:
    // The order of the three read calls is free, because cells are matched with strings and styles
    // only on query. A part that yields no output ends its loop at once and leaves its list empty.
    explicit Workbook(const QString& file) {
        for (QXmlStreamReader xml(zipPart(file, QStringLiteral("xl/workbook.xml"))); !xml.atEnd();)
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"sheet")
                sheetNames << xml.attributes().value(QLatin1String("name")).toString();
        readStrings(zipPart(file, QStringLiteral("xl/sharedStrings.xml")));
        readStyles(zipPart(file, QStringLiteral("xl/styles.xml")));
        readSheet(zipPart(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    }

    QStringList sheetNames;
    QStringList merges;
    QHash<QString, Cell> cells;
    // References in document order, which the hash does not keep.
    QStringList cellOrder;

    bool has(const QString& ref) const { return cells.contains(ref); }
    // For type "s" the stored value is an index: "3" returns the fourth shared string, and an
    // index past the end returns an empty string. A number cell also gives an empty string, so use
    // number() for it.
    QString text(const QString& ref) const {
        const Cell c = cells.value(ref);
        if (c.type == u"s")
            return _strings.value(c.value.toInt());
        if (c.type == u"inlineStr" || c.type == u"str")
            return c.value;
        return {};
    }
    // The number of a number cell; nothing for text or blank cells.
    std::optional<QString> number(const QString& ref) const {
        const Cell c = cells.value(ref);
        if (!cells.contains(ref) || (!c.type.isEmpty() && c.type != u"n") || c.value.isEmpty())
            return std::nullopt;
        // Returned as written in the XML, not converted to double, so a caller can check the exact
        // digits.
        return c.value;
    }
    // A reference with no cell reads as style 0 and so returns the first format; has() tells the
    // two cases apart.
    CellStyle style(const QString& ref) const { return _xfs.value(cells.value(ref).style); }
    // Counts the row elements present, not the highest row number: a sheet holding only rows 1 and
    // 5 gives 2.
    int rowCount() const { return _rows; }

private:
    void readStrings(const QByteArray& data) {
        QString current;
        bool in = false;
        for (QXmlStreamReader xml(data); !xml.atEnd();) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement && xml.name() == u"si") {
                current.clear();
                in = true;
            } else if (token == QXmlStreamReader::StartElement && xml.name() == u"t" && in) {
                // Rich text splits one string over several runs, so the pieces are joined: "Total
                // " and "sum" become the single entry "Total sum".
                current += xml.readElementText();
            } else if (token == QXmlStreamReader::EndElement && xml.name() == u"si") {
                // Appended even when empty, since skipping an entry would shift the index of every
                // later string.
                _strings << current;
                in = false;
            }
        }
    }

    void readStyles(const QByteArray& data) {
        struct Font {
            bool bold = false, italic = false;
            double size = 0;
        };
        QList<Font> fonts;
        QList<bool> borders;
        struct Xf {
            int font = 0, border = 0;
            bool centred = false;
        };
        QList<Xf> xfs;
        // The list being read. The same element names occur elsewhere, such as xf in cellStyleXfs
        // or font in differential formats, and counting those would shift the indexes that cells
        // use.
        QString section;
        int thinSides = 0;
        for (QXmlStreamReader xml(data); !xml.atEnd();) {
            const auto token = xml.readNext();
            const auto name = xml.name();
            if (token == QXmlStreamReader::StartElement) {
                if (name == u"fonts" || name == u"borders" || name == u"cellXfs" || name == u"cellStyleXfs")
                    section = name.toString();
                else if (section == u"fonts" && name == u"font")
                    fonts.append(Font{});
                else if (section == u"fonts" && name == u"b")
                    fonts.last().bold = true;
                else if (section == u"fonts" && name == u"i")
                    fonts.last().italic = true;
                else if (section == u"fonts" && name == u"sz")
                    fonts.last().size = xml.attributes().value(QLatin1String("val")).toDouble();
                else if (section == u"borders" && name == u"border")
                    thinSides = 0;
                else if (section == u"borders" &&
                         (name == u"left" || name == u"right" || name == u"top" || name == u"bottom") &&
                         xml.attributes().value(QLatin1String("style")) == u"thin")
                    ++thinSides;
                else if (section == u"cellXfs" && name == u"xf")
                    xfs.append({xml.attributes().value(QLatin1String("fontId")).toInt(),
                                xml.attributes().value(QLatin1String("borderId")).toInt(), false});
                else if (section == u"cellXfs" && name == u"alignment")
                    xfs.last().centred = xml.attributes().value(QLatin1String("horizontal")) == u"center";
            } else if (token == QXmlStreamReader::EndElement) {
                // Decided at the closing tag, once the sides have been counted: three thin sides
                // and one medium give 3, so the border is not counted as full.
                if (section == u"borders" && name == u"border")
                    borders.append(thinSides == 4);
                if (name == section)
                    section.clear();
            }
        }
        // Resolved after the whole part is read, so the order of its lists does not matter. One
        // entry per xf keeps positions equal to the cells' style indexes; an unknown font or
        // border index falls back to plain defaults.
        for (const Xf& xf : xfs) {
            const Font f = fonts.value(xf.font);
            _xfs.append({f.bold, f.italic, f.size, xf.centred, borders.value(xf.border)});
        }
    }

    void readSheet(const QByteArray& data) {
        QString ref;
        for (QXmlStreamReader xml(data); !xml.atEnd();) {
            const auto token = xml.readNext();
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == u"row") {
                ++_rows;
            } else if (xml.name() == u"c") {
                ref = xml.attributes().value(QLatin1String("r")).toString();
                cells[ref] = Cell{xml.attributes().value(QLatin1String("t")).toString(),
                                  {},
                                  xml.attributes().value(QLatin1String("s")).toInt()};
                cellOrder << ref;
            } else if (xml.name() == u"v" || (xml.name() == u"t" && !ref.isEmpty())) {
                cells[ref].value = xml.readElementText();
            } else if (xml.name() == u"mergeCell") {
                merges << xml.attributes().value(QLatin1String("ref")).toString();
            }
        }
    }

    QStringList _strings;
    QList<CellStyle> _xfs;
    int _rows = 0;
};

inline QString pdfText(const QString& file) {
    // The final "-" sends the text to standard output, where run() collects it; -layout keeps the
    // page's columns side by side.
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}));
}

inline QString pdfFonts(const QString& file) {
    return QString::fromUtf8(run(QStringLiteral("pdffonts"), {file}));
}

inline QString pdfInfo(const QString& file) {
    return QString::fromUtf8(run(QStringLiteral("pdfinfo"), {file}));
}

} // namespace ExportReaders
