#pragma once

#include <QByteArray>
#include <QFont>
#include <QString>

#include <optional>

// The two fonts the PDF exports embed, read from the compiled-in assets at the first export and kept for the rest
// of the run. They are registered with the font database from their data, so the PDF writer embeds exactly them.
class PdfFontLoader {
public:
    static constexpr const char* regularAsset = ":/assets/fonts/Roboto-Regular.ttf";
    static constexpr const char* boldAsset = ":/assets/fonts/Roboto-Bold.ttf";

    static PdfFontLoader& instance();

    // Reads both fonts unless both are held. Throws GeneralException("Impossibile caricare i font per il PDF.
    // Controllare i log.") when an asset is missing or unreadable; the causes go to the console.
    void loadFonts();

    bool hasFonts() const { return _regularFont && _boldFont; }
    const std::optional<QByteArray>& regularFont() const { return _regularFont; }
    const std::optional<QByteArray>& boldFont() const { return _boldFont; }
    // A font of the given pixel size in the loaded regular or bold face; only after loadFonts.
    QFont font(int pixelSize, bool bold = false) const;

    // Where the assets are read from (tests point them elsewhere), and how many reads were made.
    void setAssetPaths(QString regular, QString bold);
    int assetReads() const { return _assetReads; }
    // Drops the held fonts (tests).
    void reset();

private:
    PdfFontLoader();
    QByteArray readAsset(const QString& path, const char* what);
    static QString registerFont(const QByteArray& data, const QString& path);

    static PdfFontLoader* _instance;

    QString _regularPath;
    QString _boldPath;
    std::optional<QByteArray> _regularFont;
    std::optional<QByteArray> _boldFont;
    QString _regularFamily;
    QString _boldFamily;
    int _assetReads = 0;
};
