#include "conversion/UnexpectedFailure.h"

#include <new>

namespace zaldora {

QString unexpectedFailureMessage(const std::exception_ptr& failure)
{
    // The templates file is replaced only once complete, so an operation broken off never
    // leaves a half-written one.
    const QString kept = QStringLiteral(" Eine vorhandene Vorlagendatei ist unverändert.");
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Der Arbeitsspeicher reicht für diese Aufgabe nicht aus; sie wurde "
                              "abgebrochen.")
               + kept;
    } catch (const std::exception& error) {
        return QStringLiteral("Ein unerwarteter Fehler hat die Aufgabe abgebrochen (%1).")
                   .arg(QString::fromLocal8Bit(error.what()))
               + kept;
    } catch (...) {
    }
    return QStringLiteral("Ein unerwarteter Fehler hat die Aufgabe abgebrochen.") + kept;
}

} // namespace zaldora
