/*
 * Picks and installs the interface language. available() lists English plus each code found as a
 * translation file in the resource folder. choose() takes the first of environment, preference and
 * system languages whose codeOf() is in that list. install() loads Qt's, the English and the
 * chosen translators into the application and records the code in g_current. The returned Language
 * owns the translators, so they stay installed only while it lives.
 */
#include "gui/widgets/Language.h"

#include "platform/Diag.h"
#include "platform/PreferenceStore.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTranslator>

namespace {
// Where the build puts the .qm files of translations/ (src/gui/CMakeLists.txt).
const QString kFolder = QStringLiteral(":/i18n");
const QString kPrefix = QStringLiteral("orvan_");
QString g_current = QStringLiteral("en");
} // namespace

QString Language::current()
{
    return g_current;
}

QList<Language::Option> Language::available()
{
    QStringList codes{QStringLiteral("en")};
    // QDir::Name sorts the file names, so the codes after English come in that order.
    for (const QString &file : QDir(kFolder).entryList({kPrefix + QStringLiteral("*.qm")}, QDir::Files, QDir::Name)) {
        // Drops kPrefix and the three characters ".qm": kPrefix + "de.qm" gives "de".
        const QString code = file.mid(kPrefix.size()).chopped(3);
        // A file for "en" does not list English twice.
        if (!codes.contains(code))
            codes.append(code);
    }
    QList<Option> options;
    for (const QString &code : codes) {
        // QLocale calls English "American English"; the others by their own name, capitalised.
        QString name = code == QLatin1String("en") ? QStringLiteral("English") : QLocale(code).nativeLanguageName();
        // QLocale may have no native name for a code; the empty name is left untouched.
        if (!name.isEmpty())
            name[0] = name[0].toUpper();
        options.append({code, name});
    }
    return options;
}

QString Language::codeOf(const QString &name)
{
    // indexOf gives -1 when no separator is found, and left(-1) returns the whole string:
    // "de_DE.UTF-8" cuts at 2 to "de", while "DE" stays whole and becomes "de".
    const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[_.@:-]")));
    return name.left(end).trimmed().toLower();
}

QString Language::choose(const QString &environment, const QString &preference, const QStringList &systemLanguages,
                         const QStringList &available)
{
    // Matching on codeOf() lets "de-DE" select "de". An empty environment or preference gives "",
    // which is passed over unless "" is in `available`.
    const auto known = [&available](const QString &name) { return available.contains(codeOf(name)); };
    if (known(environment))
        return codeOf(environment);
    if (known(preference))
        return codeOf(preference);
    for (const QString &system : systemLanguages)
        if (known(system))
            return codeOf(system);
    // English is the fallback even when `available` does not list it.
    return QStringLiteral("en");
}

QString Language::stored(const PreferenceStore &preferences)
{
    // A missing preference reads as "", the same as following the system.
    return preferences.string(PrefKey::language).value_or(QString());
}

void Language::store(PreferenceStore &preferences, const QString &code)
{
    preferences.setString(PrefKey::language, code);
}

QString Language::changeNotice()
{
    return tr("The new language shows from the next start.");
}

std::unique_ptr<Language> Language::install(const PreferenceStore &preferences)
{
    QStringList codes;
    for (const Option &option : available())
        codes.append(option.code);
    const QString environment = qEnvironmentVariable("ORVAN_LANGUAGE");
    // Only a warning: choose() passes over the unknown value on its own.
    if (!environment.isEmpty() && !codes.contains(codeOf(environment)))
        diag(QStringLiteral("ORVAN_LANGUAGE names no language of this build (%1); it is passed over")
                 .arg(codes.join(QStringLiteral(", "))));
    return install(choose(environment, stored(preferences), QLocale::system().uiLanguages(), codes));
}

std::unique_ptr<Language> Language::install(const QString &code)
{
    // The constructor is private, so std::make_unique cannot reach it.
    std::unique_ptr<Language> language(new Language(code));
    // Installed last is asked first: the English plural forms lie beneath the chosen language,
    // Qt's own texts beneath ours.
    const auto add = [&language](const QString &file, const QString &folder) {
        auto translator = std::make_unique<QTranslator>();
        // A file that fails to load is never installed, and its translator is destroyed when the
        // lambda returns.
        if (!translator->load(file, folder))
            return false;
        // The application holds a plain pointer, and the vector keeps ownership, so the translator
        // lives exactly as long as this Language.
        QCoreApplication::installTranslator(translator.get());
        language->m_translators.push_back(std::move(translator));
        return true;
    };
    add(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!add(kPrefix + QStringLiteral("en"), kFolder))
        diag(QStringLiteral("The English plural forms are missing from this build"));
    // English is already installed above, so it is not loaded a second time.
    if (code != QLatin1String("en") && !add(kPrefix + code, kFolder))
        diag(QStringLiteral("The translation %1 is missing from this build").arg(code));
    // Numbers and dates the code formats with the default locale follow the language.
    QLocale::setDefault(QLocale(code));
    g_current = code;
    return language;
}

Language::~Language()
{
    // A QTranslator takes itself out of the application when it goes; the last installed first.
    while (!m_translators.empty())
        m_translators.pop_back();
}
