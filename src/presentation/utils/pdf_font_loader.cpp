/*
 * Reads a regular and a bold font file, registers their bytes with QFontDatabase and keeps both
 * the bytes and the family names it reports. One shared instance holds this state. loadFonts must
 * succeed before font() is used, since font() finds its face by the stored family name.
 */
#include "presentation/utils/pdf_font_loader.h"

#include "core/api/app_exception.h"
#include "core/api/general_exception.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>
#include <QtDebug>

PdfFontLoader* PdfFontLoader::_instance = nullptr;

// Created on first use and never deleted. No lock guards the creation, so first calls must not
// race.
PdfFontLoader& PdfFontLoader::instance() {
    if (!_instance)
        _instance = new PdfFontLoader();
    return *_instance;
}

PdfFontLoader::PdfFontLoader()
    : _regularPath(QString::fromLatin1(regularAsset)), _boldPath(QString::fromLatin1(boldAsset)) {}

// Fonts already held stay in use; new paths count only at the next load that really reads, such as
// after reset().
void PdfFontLoader::setAssetPaths(QString regular, QString bold) {
    _regularPath = std::move(regular);
    _boldPath = std::move(bold);
}

// The paths, the read count and the registrations in the font database stay as they are.
void PdfFontLoader::reset() {
    _regularFont.reset();
    _boldFont.reset();
    _regularFamily.clear();
    _boldFamily.clear();
}

QByteArray PdfFontLoader::readAsset(const QString& path, const char* what) {
    // Counted before opening, so a failed attempt counts too.
    ++_assetReads;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw GeneralException(
            QStringLiteral("cannot open %1 font %2: %3").arg(QLatin1String(what), path, file.errorString()));
    QByteArray data = file.readAll();
    if (data.isEmpty())
        throw GeneralException(QStringLiteral("%1 font %2 is empty").arg(QLatin1String(what), path));
    return data;
}

QString PdfFontLoader::registerFont(const QByteArray& data, const QString& path) {
    const int id = QFontDatabase::addApplicationFontFromData(data);
    // A negative id means Qt could not load the data.
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty())
        throw GeneralException(QStringLiteral("%1 is not a usable TrueType font").arg(path));
    return families.first();
}

void PdfFontLoader::loadFonts() {
    if (hasFonts())
        return;
    qInfo().noquote() << "Caricamento font per il PDF...";
    try {
        // Bytes are stored only after registration succeeds. If bold fails, regular stays held but
        // hasFonts() is false, so the next call reads both again: the count goes from 2 to 4.
        QByteArray regular = readAsset(_regularPath, "regular");
        _regularFamily = registerFont(regular, _regularPath);
        _regularFont = std::move(regular);
        qInfo().noquote() << "Font regular caricato:" << _regularPath;
        QByteArray bold = readAsset(_boldPath, "bold");
        _boldFamily = registerFont(bold, _boldPath);
        _boldFont = std::move(bold);
        qInfo().noquote() << "Font bold caricato:" << _boldPath;
    } catch (const AppException& error) {
        qWarning().noquote() << "Errore nel caricamento dei font per il PDF:" << error.message();
        throw GeneralException(QStringLiteral("Impossibile caricare i font per il PDF. Controllare i log."));
    }
}

QFont PdfFontLoader::font(int pixelSize, bool bold) const {
    QFont font(bold ? _boldFamily : _regularFamily);
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    // Without hinting, glyph shapes are not fitted to the screen's pixel grid, which suits output
    // that is scaled.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}
