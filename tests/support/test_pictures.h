#pragma once

#include <QColor>
#include <QString>

class TestDataService;

// Pictures placed straight into the stand-in service's image store, as an upload would leave them.
namespace TestPictures {
// Writes a small JPEG (a colour field with a letter) as images/<folder>/<id>.jpg; gives its file path.
QString put(TestDataService& service, const QString& folder, int id, const QColor& color, const QString& letter);
// Waits (event loop, bounded) until the shared image loader has an answer for the address.
bool waitForPicture(const QString& url, int timeoutMs = 5000);
} // namespace TestPictures
