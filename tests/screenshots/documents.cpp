/*
 * Builds the pictures of the document sheets and of the dialog for a document's data. The sheets
 * read their lists from one shared world, created on first use, and sheetShot() holds each back
 * until its list has been read. The dialogs need no world: they take their document and the clock
 * directly. All dates are literal and fit the fixed day of documentsClock(), so the pictures do
 * not change with the calendar.
 */
#include "gallery.h"
#include "gallery_world.h"

#include "core/services/installation_settings.h"
#include "core/utils/clock.h"
#include "presentation/app/app_context.h"
#include "presentation/pages/documents/document_metadata_dialog.h"
#include "presentation/pages/documents/documents_bottom_sheet.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QTimer>
#include <QToolButton>

namespace {
using Json = nlohmann::ordered_json;

// The sheets' own world: a service holding three company documents and none for the vehicle.
Json seed() {
    // Empty strings stand for absent values: the key is then left out of the row, not written as
    // "". Document 2 thus has neither a description nor a release date, and document 3 has no
    // expiry.
    auto doc = [](int id, const char* name, const char* description, const char* release, const char* expiry,
                  const char* ext) {
        Json row{{"CM05_ID", id},
                 {"CM05_ID_CM01", 1},
                 {"CM05_NAME", name},
                 {"CM05_FILE_EXT", ext},
                 {"CM05_GDRIVE_FILE_ID", "f"}};
        if (*description)
            row["CM05_DESCRIPTION"] = description;
        if (*release)
            row["CM05_RELEASE_DATE"] = release;
        if (*expiry)
            row["CM05_EXPIRATION_DATE"] = expiry;
        return row;
    };
    // Seen from 16 March 2026, no document has expired: the first runs out on 12 July, 118 days
    // later, the second on 31 December.
    return Json{
        {"CM01", Json::array({Json{{"CM01_ID", 1}, {"CM01_COMPANY_NAME", "Trasporti Rossi S.r.l."}}})},
        {"CM05", Json::array({doc(1, "Visura camerale.pdf",
                                  "Visura ordinaria aggiornata richiesta alla Camera di Commercio per la "
                                  "gara d'appalto del Comune di Monza, da rinnovare ogni sei mesi.",
                                  "2026-01-12T00:00:00.000", "2026-07-12T00:00:00.000", "pdf"),
                              doc(2, "Polizza RC flotta", "", "", "2026-12-31T00:00:00.000", "xlsx"),
                              doc(3, "Foto sede", "Ingresso e piazzale", "2025-05-02T00:00:00.000", "", "jpg")})}};
}

// The documents are shown on Monday 16 March 2026 at 9:30.
const std::shared_ptr<FixedClock>& documentsClock() {
    static const auto clock = std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 16), QTime(9, 30)));
    return clock;
}

Gallery::World& world() {
    // The lambda runs once, on the first call, and the world is never deleted, so references to
    // its context and service hold for the rest of the process. The seed has fixed dates and does
    // not read the clock, so the clock may be installed after it.
    static auto* created = [] {
        auto* made = new Gallery::World(seed(), *documentsClock(), true);
        Clock::setInstance(documentsClock());
        return made;
    }();
    return *created;
}

Company company() {
    Company c;
    c.id = 1;
    c.companyName = QStringLiteral("Trasporti Rossi S.r.l.");
    c.googleDriveId = QStringLiteral("root");
    c.googleDriveToken = QStringLiteral("token");
    return c;
}

Employee admin() {
    Employee e;
    e.id = 1;
    e.companyId = 1;
    e.name = QStringLiteral("Mario");
    e.isAdmin = true;
    return e;
}

// A sheet photographed over its barrier, once its list is read.
QWidget* sheetShot(DocumentsBottomSheet* sheet) {
    // Flags, size and attribute are set before show(), so the sheet is laid out at its final size
    // and stays off the screen. The wait that follows pumps the list's reading.
    sheet->setWindowFlags(Qt::Widget);
    sheet->setFixedSize(720, 760);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->show();
    waitUntil([sheet] { return !sheet->isBusy(); });
    QCoreApplication::processEvents(); // the cards are laid out on the next turn
    return sheet;
}

QWidget* dialogShot(DocumentMetadataDialog* dialog) {
    // Made a plain widget, 80 wider than its panel and 40 higher than its hint, so that the
    // barrier shows around it.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setFixedSize(dialog->panelWidth() + 80, dialog->sizeHint().height() + 40);
    return dialog;
}
} // namespace

GALLERY_ENTRY(CompanyDocumentsBottomSheet) {
    // The settings instance is process-wide, so each sheet entry installs this world's before it
    // builds its sheet.
    InstallationSettings::setInstance(world().service.installationSettings());
    return sheetShot(new DocumentsBottomSheet(*world().context, DocumentKind::company(), 0, company(), admin()));
}

// The round "+" holding the focus: its ring follows its shape.
GALLERY_ENTRY(CompanyDocumentsBottomSheet_uploadFocused) {
    InstallationSettings::setInstance(world().service.installationSettings());
    QWidget* shot =
        sheetShot(new DocumentsBottomSheet(*world().context, DocumentKind::company(), 0, company(), admin()));
    // The cast holds because sheetShot() returns the very sheet it was given.
    auto* sheet = static_cast<DocumentsBottomSheet*>(shot);
    // The keys' focus needs an active window: the one the gallery puts the sheet in, once it shows.
    QToolButton* upload = sheet->uploadButton();
    // window() is asked inside the callback, when the sheet may already have a new parent; asked
    // here, it would give the sheet itself. With the button as context, the call is dropped if the
    // button is deleted first.
    QTimer::singleShot(0, upload, [upload] {
        QApplication::setActiveWindow(upload->window());
        upload->setFocus(Qt::TabFocusReason);
    });
    return sheet;
}

// The owner is vehicle 4, where the company sheets pass 0. The seed has no document for it, so the
// sheet shows its empty state.
GALLERY_ENTRY(VehicleDocumentsBottomSheet_empty) {
    InstallationSettings::setInstance(world().service.installationSettings());
    return sheetShot(new DocumentsBottomSheet(*world().context, DocumentKind::vehicle(), 4, company(), admin()));
}

// A new upload passes a file name and no document; the edit and reader entries pass a document and
// no file name.
GALLERY_ENTRY(DocumentMetadataDialog_upload) {
    return dialogShot(
        new DocumentMetadataDialog(true, QStringLiteral("Libretto circolazione.PDF"), std::nullopt, *documentsClock()));
}

GALLERY_ENTRY(DocumentMetadataDialog_edit) {
    DocumentEntry doc;
    doc.id = 1;
    doc.name = QStringLiteral("Visura camerale.pdf");
    doc.description = QStringLiteral("Visura ordinaria per la gara d'appalto");
    doc.releaseDate = QDateTime(QDate(2026, 1, 12), QTime(0, 0));
    doc.expirationDate = QDateTime(QDate(2026, 7, 12), QTime(0, 0));
    return dialogShot(new DocumentMetadataDialog(true, std::nullopt, doc, *documentsClock()));
}

// The same dialog with its first argument false, for a document that has an expiry but no
// description or release date.
GALLERY_ENTRY(DocumentMetadataDialog_reader) {
    DocumentEntry doc;
    doc.id = 1;
    doc.name = QStringLiteral("Visura camerale.pdf");
    doc.expirationDate = QDateTime(QDate(2026, 7, 12), QTime(0, 0));
    return dialogShot(new DocumentMetadataDialog(false, std::nullopt, doc, *documentsClock()));
}
