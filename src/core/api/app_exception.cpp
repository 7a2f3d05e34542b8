/*
 * Turns failures into printable text: what() fills its UTF-8 copy from toString() on first use,
 * and describe() rethrows the pointer to choose the wording by the failure's type.
 */
#include "core/api/app_exception.h"

const char* AppException::what() const noexcept {
    try {
        if (_what.empty())
            _what = toString().toStdString();
    } catch (...) {
        // what() is noexcept, so a throw while the text is built would end the program if it left
        // here.
        return "AppException";
    }
    return _what.c_str();
}

QString AppException::describe(const std::exception_ptr& failure) {
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const AppException& error) {
        return error.toString();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Errore sconosciuto");
    }
}
