#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

class PreferenceStore;

// The language of the interface, chosen once at start: ORVAN_LANGUAGE, else the stored
// preference "language", else the system's languages; English when none of them names a
// language the application has. A new choice is stored for the next start.
class Language {
    Q_DECLARE_TR_FUNCTIONS(Language)
public:
    struct Option {
        QString code;       // "de"
        QString nativeName; // "Deutsch"
        bool operator==(const Option &) const = default;
    };

    // The languages built into the application, English first, then by code.
    static QList<Option> available();

    // The choice, from the value of ORVAN_LANGUAGE ("de", "de_DE.UTF-8"), the stored preference
    // ("" follows the system) and the system's languages in order of preference ("de-DE", "en").
    // A value that names no language of `available` is passed over.
    static QString choose(const QString &environment, const QString &preference,
                          const QStringList &systemLanguages, const QStringList &available);
    // "de_DE.UTF-8", "de-DE", "DE" -> "de".
    static QString codeOf(const QString &name);

    // The stored choice; "" follows the system.
    static QString stored(const PreferenceStore &preferences);
    // Stores a choice ("" follows the system); the interface changes at the next start.
    static void store(PreferenceStore &preferences, const QString &code);
    // Says that a new choice shows from the next start, in the language of this run.
    static QString changeNotice();

    // Chooses this run's language and installs its translations: ours, the English plural forms
    // (always, beneath the others) and Qt's own, when the system has them. The default QLocale
    // follows. The translators stay installed while the returned object lives.
    static std::unique_ptr<Language> install(const PreferenceStore &preferences);
    // Installs the language named (a code of available()).
    static std::unique_ptr<Language> install(const QString &code);
    ~Language();

    // The code of this object's language.
    QString code() const { return m_code; }
    // The code of the language this run shows (the one installed last; "en" before any).
    static QString current();

private:
    explicit Language(QString code) : m_code(std::move(code)) {}

    QString m_code;
    std::vector<std::unique_ptr<QTranslator>> m_translators;
};
