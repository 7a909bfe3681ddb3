#pragma once

#include <QString>

#include <exception>
#include <stdexcept>
#include <string>

// A failure raised with a message M. Its text form is "Exception: M", so messages that wrap
// another failure's text carry one such prefix per level.
class AppError : public std::exception {
public:
    explicit AppError(QString message)
        : m_message(std::move(message)), m_what(m_message.toStdString()) {}

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }

private:
    QString m_message;
    std::string m_what;
};

// A transport failure (no connection, time limit, refused scheme); its text is the platform's.
class NetworkError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An answer that could not be read as the expected JSON; its text says what was wrong.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text form of any caught failure.
QString errorText(const std::exception &e);
QString errorText(const std::exception_ptr &e);
