/*
 * Turns any caught failure into display text, prefixing "Exception: " for AppError only.
 */
#include "platform/AppError.h"

QString errorText(const std::exception &e)
{
    if (const auto *app = dynamic_cast<const AppError *>(&e))
        return QStringLiteral("Exception: ") + app->message();
    return QString::fromUtf8(e.what());
}

QString errorText(const std::exception_ptr &e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception &ex) {
        return errorText(ex);
    } catch (...) {
        // Anything that is not a std::exception gets a fixed text.
        return QStringLiteral("Unknown error");
    }
}
