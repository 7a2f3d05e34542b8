#pragma once

#include <QString>

// Texts that come from outside (names of documents, operators, vehicles and companies, titles) as the app shows
// them: the bidirectional controls in them (the embeddings, overrides and isolates U+202A-202E and U+2066-2069, the
// marks U+200E, U+200F and U+061C) are written out as "<U+202E>" and the like instead of reordering what follows,
// so that "invoice<U+202E>fdp.exe" never passes for "invoiceexe.pdf". Every other character is kept, right-to-left
// letters included.
namespace VisibleText {

bool isBidiControl(char32_t c);
QString of(const QString& text);
// A name as a question quotes it: trimmed, so that a name starting with blanks never breaks the line after its
// opening quote, and written out as of() does, between double quotes.
QString quoted(const QString& name);
// The text a user left in a field that showed of(): each written-out control is the control again, so that a name
// shown and saved unchanged stays the stored one.
QString restored(const QString& shown);

} // namespace VisibleText
