/*
 * Runs a task unawaited, writing any std::exception it raises to the diagnostics.
 */
#include "platform/Async.h"

#include "platform/AppError.h"
#include "platform/Diag.h"

namespace {
QCoro::Task<void> reportFailure(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (const std::exception &e) {
        diag(QStringLiteral("Unhandled error: ") + errorText(e));
    }
}
} // namespace

void startDetached(QCoro::Task<void> task)
{
    reportFailure(std::move(task));
}
