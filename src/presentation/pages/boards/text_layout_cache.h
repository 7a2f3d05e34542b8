#pragma once

#include <QFont>
#include <QHash>
#include <QStaticText>
#include <QString>

// Every text a board draws is laid out once per text, style and width and kept, so that a scrolled frame lays out
// nothing anew. The cache forgets everything when it grows past its bound.
class TextLayoutCache {
public:
    // The fixed text styles of the boards.
    enum class Style {
        cardTitle,     // small body, bold
        cardLine,      // small body
        cardNote,      // small body, italic
        employeeTitle, // 12 px bold
        employeeLine,  // 11 px
        employeeNote,  // 11 px italic
        badge,         // 10 px medium
        headerName,    // medium title
        dateLabel,     // small body (bold and italic variants below)
        dateLabelBold,
        dateLabelItalic,
        dateLabelBoldItalic,
        defaultText,
        defaultBold,
        defaultItalic,
        defaultBoldItalic,
        separatorLabel, // small body, bold
        count
    };

    static QFont font(Style style);
    // The boards' one cache, on the UI thread: a board opened again draws the texts it laid out before. A board that
    // goes leaves at most keptAfterABoard layouts behind (keepAtMost), so a page left holds little memory.
    static TextLayoutCache& shared();

    // One line, cut with an ellipsis to the width (a text with a line break shows its first line and the ellipsis).
    const QStaticText& elided(const QString& text, Style style, double width);
    // Up to maxLines lines of the width, the last one cut with an ellipsis; centred when asked.
    const QStaticText& wrapped(const QString& text, Style style, double width, int maxLines = 0, bool centred = false);
    // Names: broken only between words, up to maxLines lines (0: no limit); a word wider than the line and the last
    // line of a text that goes on are cut with an ellipsis, so a name never breaks inside a word.
    const QStaticText& wrappedWords(const QString& text, Style style, double width, int maxLines, bool centred = false);
    // The height of the text laid out on as many lines as it takes within the width.
    double wrappedHeight(const QString& text, Style style, double width);
    // Whether the text fits on one line of the width.
    bool fitsOnOneLine(const QString& text, Style style, double width);
    // The natural width of a one-line text.
    double naturalWidth(const QString& text, Style style);

    // How many layouts were made since the cache was created (tests and benchmarks watch it).
    qint64 layoutsMade() const { return _layoutsMade; }
    int size() const { return int(_entries.size()); }
    void clear() { _entries.clear(); }
    // Lets every layout go when there are more than the given count.
    void keepAtMost(int entries) {
        if (size() > entries)
            clear();
    }

    static constexpr int maxEntries = 60000;
    static constexpr int keptAfterABoard = 8192;

private:
    struct Key {
        QString text;
        int style;
        int width; // quarter pixels
        int mode;
        bool operator==(const Key& other) const {
            return style == other.style && width == other.width && mode == other.mode && text == other.text;
        }
    };
    friend size_t qHash(const Key& key, size_t seed) {
        return qHashMulti(seed, key.text, key.style, key.width, key.mode);
    }
    struct Entry {
        QStaticText text;
        double value = 0;
    };

    Entry& _lookup(const Key& key, bool& created);

    QHash<Key, Entry> _entries;
    qint64 _layoutsMade = 0;
};
