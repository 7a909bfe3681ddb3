#pragma once

#include "platform/AppError.h"

#include <QCoroTask>

#include <exception>
#include <optional>

// Runs a task to its end in a nested event loop and returns its value or rethrows its failure
// (QCoro::waitFor never returns when the task fails).
namespace detail {
template<class T>
QCoro::Task<std::pair<std::optional<T>, std::exception_ptr>> capture(QCoro::Task<T> task)
{
    try {
        co_return std::pair<std::optional<T>, std::exception_ptr>{co_await task, nullptr};
    } catch (...) {
        co_return std::pair<std::optional<T>, std::exception_ptr>{std::nullopt, std::current_exception()};
    }
}

struct Outcome {
    std::exception_ptr error;
};

inline QCoro::Task<Outcome> captureVoid(QCoro::Task<void> task)
{
    try {
        co_await task;
    } catch (...) {
        co_return Outcome{std::current_exception()};
    }
    co_return Outcome{};
}
} // namespace detail

template<class T>
T runTask(QCoro::Task<T> task)
{
    auto [value, error] = QCoro::waitFor(detail::capture(std::move(task)));
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<void> task)
{
    if (const std::exception_ptr error = QCoro::waitFor(detail::captureVoid(std::move(task))).error)
        std::rethrow_exception(error);
}

// Runs a task to its end and gives the text form of its failure, or an empty text.
template<class T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const std::exception &e) {
        return errorText(e);
    }
    return {};
}
