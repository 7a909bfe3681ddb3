// The interface's language: how it is chosen, that the built translations load, and that no text
// a person sees escapes translation. For the last, a pseudo translator wraps every text it is
// asked for as ⟦…⟧; each screen is built and shown in turn and every text of every visible
// widget is read. A bare word outside the brackets is a text that never went through tr().
//
// What may stand outside the brackets (not for translation): numbers and punctuation, the coin's
// ticker "OVN", the names "Orvan", "Orvantis" (the logo) and "Orvan Inspired App" (the window
// title), URLs, hexadecimal keys, addresses and ids (16 digits and more, or shortened as
// "3f9a0c...3b4c"), and the fixed English dates of the history ("Jan 05, 2025 14:03[:05 UTC]").
// Nothing else.
//
// The screens are those of support/EveryScreen.h.

#include "gui/app/Application.h"
#include "gui/widgets/Language.h"
#include "support/EveryScreen.h"
#include "support/Standins.h"
#include "support/WalletFixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace std::chrono_literals;

namespace {
// Every text comes back as ⟦text⟧ (QCoreApplication::translate fills in %n afterwards).
class PseudoTranslator final : public QTranslator {
public:
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return u'⟦' + QString::fromUtf8(sourceText) + u'⟧';
    }
    bool isEmpty() const override { return false; }
};

// What of a text no translation covers: the words left once the wrapped pieces, markup and the
// allowed data are cut out. Empty when the text is fully translated.
QString bareWords(QString text)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>")), entity(QStringLiteral("&#?\\w+;"));
    static const QRegularExpression wrapped(QStringLiteral("⟦[^⟦⟧]*⟧")); // innermost first
    static const QRegularExpression data(QStringLiteral(
        "\\b(?:https?|file)://\\S+"                                            // URLs
        "|\\b[0-9a-fA-F]{16,}\\b|\\b[0-9a-fA-F]{4,}(?:\\.\\.\\.|…)[0-9a-fA-F]{4,}\\b" // keys, addresses, ids
        "|\\b(?:Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{2}, \\d{4} \\d{2}:\\d{2}"
        "(?::\\d{2} UTC(?:[+-]\\d{2}:\\d{2})?)?"                               // the history's dates
        "|\\bOVN\\b|\\bOrvan Inspired App\\b|\\bOrvantis\\b|\\bOrvan\\b")); // ticker, names
    static const QRegularExpression word(QStringLiteral("\\p{L}[\\p{L}\\p{M}'’-]*"));
    if (Qt::mightBeRichText(text))
        text.remove(tag).remove(entity);
    for (qsizetype before = -1; before != text.size();) {
        before = text.size();
        text.remove(wrapped);
    }
    text.remove(data);
    QStringList words;
    for (auto match = word.globalMatch(text); match.hasNext();)
        words << match.next().captured();
    return words.join(u' ');
}

QString describe(const QObject *object)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(object->metaObject()->className()), object->objectName());
}

// Every person-visible text of the visible widgets of all windows that bare words remain in;
// `translated` counts the texts that went through a translator, so a walk that saw nothing shows.
QStringList untranslatedTexts(int *translated = nullptr)
{
    QStringList found;
    int wrapped = 0;
    // A language is offered under its own name, the same in every language.
    QStringList nativeNames;
    for (const Language::Option &option : Language::available())
        nativeNames << option.nativeName;
    const auto check = [&found, &wrapped, &nativeNames](const QObject *owner, const char *what, const QString &text) {
        wrapped += text.contains(u'⟦');
        if (nativeNames.contains(text))
            return;
        const QString bare = bareWords(text);
        if (!bare.isEmpty()) {
            const QString line = QStringLiteral("%1 %2: \"%3\"").arg(describe(owner), QLatin1String(what), text);
            if (!found.contains(line))
                found << line;
        }
    };
    const auto checkModel = [&check](const QObject *owner, const QAbstractItemModel *model) {
        // The mining terminal is a log: the child programs' own output with the controller's lines
        // among it, kept across runs and coloured by its words, so it stays as written.
        if (!model || owner->objectName() == QLatin1String("terminalList"))
            return;
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                for (const int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::StatusTipRole),
                                       int(Qt::AccessibleTextRole), int(Qt::AccessibleDescriptionRole)})
                    check(owner, "item", model->index(row, column).data(role).toString());
    };
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        QList<QWidget *> widgets = window->findChildren<QWidget *>();
        widgets.prepend(window);
        for (QWidget *widget : std::as_const(widgets)) {
            if (!widget->isVisible())
                continue;
            if (widget->isWindow())
                check(widget, "window title", widget->windowTitle());
            check(widget, "tooltip", widget->toolTip());
            check(widget, "status tip", widget->statusTip());
            check(widget, "what's this", widget->whatsThis());
            check(widget, "accessible name", widget->accessibleName());
            check(widget, "accessible description", widget->accessibleDescription());
            for (const QAction *action : widget->actions()) {
                check(action, "action text", action->text());
                check(action, "action tooltip", action->toolTip());
            }
            if (auto *label = qobject_cast<QLabel *>(widget))
                check(widget, "text", label->text());
            else if (auto *button = qobject_cast<QAbstractButton *>(widget))
                check(widget, "text", button->text());
            else if (auto *field = qobject_cast<QLineEdit *>(widget))
                check(widget, "placeholder", field->placeholderText());
            else if (auto *box = qobject_cast<QGroupBox *>(widget))
                check(widget, "title", box->title());
            else if (auto *combo = qobject_cast<QComboBox *>(widget))
                checkModel(widget, combo->model());
            else if (auto *tabs = qobject_cast<QTabBar *>(widget))
                for (int tab = 0; tab < tabs->count(); ++tab)
                    check(widget, "tab", tabs->tabText(tab));
            if (auto *edit = qobject_cast<QTextEdit *>(widget)) {
                check(widget, "placeholder", edit->placeholderText());
                if (edit->isReadOnly())
                    check(widget, "text", edit->toPlainText());
            } else if (auto *plain = qobject_cast<QPlainTextEdit *>(widget)) {
                check(widget, "placeholder", plain->placeholderText());
                if (plain->isReadOnly())
                    check(widget, "text", plain->toPlainText());
            } else if (auto *view = qobject_cast<QAbstractItemView *>(widget)) {
                if (!qobject_cast<QComboBox *>(view->parentWidget()))
                    checkModel(widget, view->model());
            }
        }
    }
    if (translated)
        *translated = wrapped;
    return found;
}

using namespace everyscreen;

// A widget made here the way screens are made, every text through tr().
class WrappedWidget : public QWidget {
    Q_OBJECT
public:
    explicit WrappedWidget(bool forgetOne)
    {
        auto *layout = new QVBoxLayout(this);
        auto *title = new QLabel(tr("Balance: %1 OVN").arg(QStringLiteral("12.5000")), this);
        title->setObjectName(QStringLiteral("title"));
        auto *count = new QLabel(tr("%n node(s)", nullptr, 3), this);
        auto *field = new QLineEdit(this);
        field->setPlaceholderText(tr("Enter recipient address"));
        field->setAccessibleName(field->placeholderText());
        auto *button = new QPushButton(tr("Send"), this);
        button->setToolTip(tr("Send %1 OVN to %2").arg(QStringLiteral("1.5"), kPeer));
        auto *link = new QLabel(QStringLiteral("<a href=\"https://orvan.example/\">https://orvan.example/</a>"), this);
        link->setTextFormat(Qt::RichText);
        for (QWidget *widget : std::initializer_list<QWidget *>{title, count, field, button, link})
            layout->addWidget(widget);
        if (forgetOne) {
            auto *bare = new QLabel(QStringLiteral("Copied to clipboard"), this);
            bare->setObjectName(QStringLiteral("forgotten"));
            layout->addWidget(bare);
        }
    }
};
} // namespace


class TranslationsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The history's full dates name their zone; UTC keeps it the plain "UTC".
        qputenv("TZ", "UTC");
        QStandardPaths::setTestModeEnabled(true);
    }

    void choosesTheLanguage_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("expected");
        const QStringList german = QLocale(QStringLiteral("de_DE")).uiLanguages(); // LANG=de_DE.UTF-8
        const QStringList english = QLocale(QStringLiteral("en_US")).uiLanguages();
        const QStringList c{QStringLiteral("C")}; // LANG=C.UTF-8
        QTest::newRow("German system") << "" << "" << german << "de";
        QTest::newRow("English system") << "" << "" << english << "en";
        QTest::newRow("C locale") << "" << "" << c << "en";
        QTest::newRow("a system language we lack") << "" << "" << QStringList{"fr-FR", "fr"} << "en";
        QTest::newRow("the first language we have") << "" << "" << QStringList{"fr-FR", "de-AT", "en"} << "de";
        QTest::newRow("English before German") << "" << "" << QStringList{"fr", "en-GB", "de"} << "en";
        QTest::newRow("preference over system") << "" << "de" << english << "de";
        QTest::newRow("preference for English") << "" << "en" << german << "en";
        QTest::newRow("empty preference follows system") << "" << "" << german << "de";
        QTest::newRow("stale preference passed over") << "" << "xx" << german << "de";
        QTest::newRow("environment over system") << "de" << "" << english << "de";
        QTest::newRow("environment over preference") << "en" << "de" << german << "en";
        QTest::newRow("environment as locale name") << "de_DE.UTF-8" << "en" << english << "de";
        QTest::newRow("environment as tag") << "de-CH" << "" << c << "de";
        QTest::newRow("environment in capitals") << "DE" << "" << c << "de";
        QTest::newRow("environment we lack passed over") << "fr" << "de" << english << "de";
        QTest::newRow("environment C passed over") << "C" << "" << german << "de";
    }
    void choosesTheLanguage()
    {
        QFETCH(QString, environment);
        QFETCH(QString, preference);
        QFETCH(QStringList, system);
        QFETCH(QString, expected);
        QCOMPARE(Language::choose(environment, preference, system, {QStringLiteral("en"), QStringLiteral("de")}),
                 expected);
    }

    // The built translations are inside the library: German is offered and, installed, it
    // translates, sets the default locale and leaves with its object.
    void germanLoadsAndLeaves()
    {
        const QList<Language::Option> options = Language::available();
        QCOMPARE(options.value(0), (Language::Option{QStringLiteral("en"), QStringLiteral("English")}));
        QVERIFY(options.contains(Language::Option{QStringLiteral("de"), QStringLiteral("Deutsch")}));
        const QString english = Language::changeNotice();
        {
            const auto german = Language::install(QStringLiteral("de"));
            QCOMPARE(german->code(), "de");
            QCOMPARE(Language::current(), "de");
            QCOMPARE(Language::changeNotice(), "Die neue Sprache gilt ab dem nächsten Start.");
            QCOMPARE(QLocale().language(), QLocale::German);
            QCOMPARE(QLocale().toString(1234.5, 'f', 1), "1.234,5");
            // Qt's own texts too, where the system has them.
            if (QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm")))
                QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Abbrechen");
        }
        QCOMPARE(Language::changeNotice(), english);
        const auto back = Language::install(QStringLiteral("en"));
        QCOMPARE(QLocale().language(), QLocale::English);
        QCOMPARE(QLocale().territory(), QLocale::UnitedStates);
    }

    // ORVAN_LANGUAGE, then the stored preference, as start-up reads them.
    void startUpReadsEnvironmentAndPreference_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("preference");
        QTest::addColumn<QString>("expected");
        QTest::newRow("environment") << "de" << "en" << "de";
        QTest::newRow("preference") << "" << "de" << "de";
    }
    void startUpReadsEnvironmentAndPreference()
    {
        QFETCH(QString, environment);
        QFETCH(QString, preference);
        QFETCH(QString, expected);
        ScopedEnv env;
        env.set("ORVAN_LANGUAGE", environment.toUtf8());
        WalletFixture wallet;
        Language::store(wallet.preferences, preference);
        QCOMPARE(Language::stored(wallet.preferences), preference);
        QCOMPARE(Language::install(wallet.preferences)->code(), expected);
    }

    void bareWordsAreFound_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("bare");
        QTest::newRow("wrapped") << "⟦Send⟧" << "";
        QTest::newRow("plain") << "Send" << "Send";
        QTest::newRow("composed") << "⟦Balance⟧: 12.5000 OVN" << "";
        QTest::newRow("nested") << "⟦⟦Send⟧ failed: %1⟧" << "";
        QTest::newRow("plural filled in") << "⟦3 node(s)⟧" << "";
        QTest::newRow("number and word") << "2 nodes" << "nodes";
        QTest::newRow("half wrapped") << "⟦Sent⟧ to you" << "to you";
        QTest::newRow("rich text") << "<b>⟦Note⟧</b>&nbsp;⟦text⟧" << "";
        QTest::newRow("rich text bare") << "<p><b>Note</b></p>" << "Note";
        QTest::newRow("URL") << "https://bright-sun-42.trycloudflare.com" << "";
        QTest::newRow("address") << kOwn << "";
        QTest::newRow("brand") << "Orvan" << "";
        QTest::newRow("brand in a sentence") << "Orvan Wallet" << "Wallet";
        QTest::newRow("window title") << "Orvan Inspired App" << "";
        QTest::newRow("shortened address") << "3f9a0c...3b4c" << "";
        QTest::newRow("history date") << "Jan 05, 2025 14:03" << "";
        QTest::newRow("full date") << "Jan 05, 2025 14:03:05 UTC+05:30" << "";
        QTest::newRow("month alone") << "Jan" << "Jan";
        QTest::newRow("short hex word") << "deadbeef" << "deadbeef";
        QTest::newRow("umlaut") << "Überweisung" << "Überweisung";
        QTest::newRow("symbols") << "✅ 12 % · —" << "";
    }
    void bareWordsAreFound()
    {
        QFETCH(QString, text);
        QFETCH(QString, bare);
        QCOMPARE(bareWords(text), bare);
    }

    // The walk itself: a widget whose texts all go through tr() passes, one forgotten text is named.
    void walkFindsWhatEscaped()
    {
        PseudoTranslator pseudo;
        QCoreApplication::installTranslator(&pseudo);
        for (const bool forgetOne : {false, true}) {
            WrappedWidget widget(forgetOne);
            widget.show();
            QVERIFY(QTest::qWaitForWindowExposed(&widget));
            const QStringList found = untranslatedTexts();
            if (forgetOne)
                QCOMPARE(found, QStringList{"QLabel \"forgotten\" text: \"Copied to clipboard\""});
            else
                QVERIFY2(found.isEmpty(), qPrintable(found.join(u'\n')));
        }
        QCoreApplication::removeTranslator(&pseudo);
    }

    void screens_data()
    {
        QTest::addColumn<Builder>("build");
        forEachScreen([](const char *name, Builder build) { QTest::newRow(name) << build; });
    }
    void screens()
    {
        QFETCH(Builder, build);
        PseudoTranslator pseudo;
        World world("en", &pseudo);
        build(world);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitForWindowExposed(&world.app->window()));
        QCoreApplication::processEvents();
        int translated = 0;
        const QStringList found = untranslatedTexts(&translated);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("not through tr():\n") + found.join(u'\n')));
        QVERIFY2(translated > 0, "the screen showed no translated text at all");
    }
};

QTEST_MAIN(TranslationsTest)
#include "tst_translations.moc"
