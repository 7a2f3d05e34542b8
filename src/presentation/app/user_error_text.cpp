/*
 * Chooses the words by the failure's type: of() rethrows the stored exception to learn it, sends a
 * service answer through forServiceStatus() by its status and leaves the rest to
 * AppException::describe().
 */
#include "presentation/app/user_error_text.h"

#include "core/api/app_exception.h"
#include "core/api/service_answer_exception.h"

#include <QDebug>

QString UserErrorText::forServiceStatus(int status) {
    switch (status) {
    case 400:
        return QStringLiteral("Il servizio dati ha rifiutato i dati inviati.");
    case 401:
    case 403:
        return QStringLiteral("Il servizio dati non ha autorizzato la richiesta.");
    case 404:
        return QStringLiteral("Il servizio dati non ha trovato quanto richiesto.");
    case 409:
        return QStringLiteral("I dati sono in conflitto con quelli già salvati.");
    case 413:
        return QStringLiteral("I dati inviati sono troppo grandi per il servizio dati.");
    case 415:
    case 422:
        return QStringLiteral("Il servizio dati non accetta questo tipo di dati.");
    default:
        break;
    }
    // Reached only by statuses without words of their own: 503 gets the advice to try again later
    // with its number, 418 falls through to the plain line below.
    if (status >= 500)
        return QStringLiteral("Il servizio dati non ha potuto completare la richiesta (errore %1). Riprova più tardi.")
            .arg(status);
    return QStringLiteral("Il servizio dati ha risposto con l'errore %1.").arg(status);
}

QString UserErrorText::of(const std::exception_ptr& failure) {
    // Rethrowing an empty pointer is undefined, so no failure gives an empty text.
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const ServiceAnswerException& refused) {
        // What the service said is for whoever reads the console, not for the notice.
        qInfo().noquote() << refused.toString();
        return forServiceStatus(refused.status());
    } catch (...) {
    }
    // The catch-all above only ends the rethrow, so that nothing escapes from here; the pointer
    // still holds the exception for describe().
    return AppException::describe(failure);
}
