#pragma once

#include <QString>

// Small rules of the Italian the app writes around names it did not choose itself.
namespace ItalianText {
// "a" and the name, "ad" before a vowel: "a Furgone 1", "ad Autocarro".
QString toName(const QString& name);
} // namespace ItalianText
