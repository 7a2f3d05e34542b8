#pragma once

#include <QString>
#include <QtGlobal>

namespace ImagePicker {

// What a picture is made into before it is uploaded: at most maxWidth pixels wide, a JPEG of the quality.
struct PictureSize {
    int maxWidth;
    int quality;
};
inline constexpr PictureSize companyPicture{1024, 80};
// The width the image store keeps of an operator's or a vehicle's photo.
inline constexpr PictureSize registerPicture{500, 80};

// The largest prepared picture sent: what the service's 32 MB upload body holds once Base64-encoded. The picked
// file's own size does not matter: only what is uploaded and what decoding it costs.
inline constexpr qint64 maxUploadBytes = 24LL << 20;
// The most pixels a decoding may make: the stored ones for formats that cannot scale while decoding, the scaled
// ones for a JPEG.
inline constexpr qint64 maxWholePixels = 40'000'000;

// The picked file scaled and re-encoded as a JPEG in the app's private temporary folder, removed again when this
// goes. Throws UserFacingException with the app's words when the file is no picture, is damaged (it decodes with
// errors or only in part), would cost more than maxWholePixels to decode or comes out larger than maxUploadBytes;
// nothing larger than the decoding is ever held in memory.
class PreparedPicture {
public:
    PreparedPicture(const QString& file, PictureSize size);
    ~PreparedPicture();
    PreparedPicture(const PreparedPicture&) = delete;
    PreparedPicture& operator=(const PreparedPicture&) = delete;

    QString path() const { return _path; }

private:
    QString _path;
};
} // namespace ImagePicker
