/*
 * Holds one process-wide theme state: the current look, the user's choice, and a token-to-colour
 * map read from the look's palette resource on first use. color and resolve read that map. setLook
 * reloads it, applies the Fusion palette and the resolved application stylesheet again, then emits
 * the notifier's changed signal. follow, style and setAction connect to that signal to redo their
 * per-widget work. choose records the choice and switches the look when the look differs or no
 * stylesheet is set yet. The remaining helpers build labels, buttons and cards that carry dynamic
 * properties for stylesheet selectors.
 */
#include "gui/widgets/Theme.h"

#include "gui/widgets/Icons.h"
#include "platform/DesktopColorScheme.h"
#include "platform/PreferenceStore.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QPalette>
#include <QPointer>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
#include <QStyleHints>
#endif

#include <cmath>

namespace {
const char *styleName(Theme::Text style)
{
    switch (style) {
    case Theme::Text::headline: return "headline";
    case Theme::Text::body: return "body";
    case Theme::Text::small: return "small";
    }
    // Fallback for a value outside the enum, which the switch does not cover.
    return "body";
}

QString paletteFile(Theme::Look look)
{
    return look == Theme::Look::light ? QStringLiteral(":/assets/theme/light.palette")
                                      : QStringLiteral(":/assets/theme/dark.palette");
}

// loaded makes the first state() call read the palette of the default look, dark.
struct State {
    Theme::Look look = Theme::Look::dark;
    Theme::Choice choice = Theme::Choice::dark;
    QHash<Theme::Token, QColor> colours;
    bool loaded = false;
};

State &state()
{
    static State s;
    if (!s.loaded) {
        s.colours = Theme::readPalette(paletteFile(s.look));
        s.loaded = true;
    }
    return s;
}

// Opaque colours become #RRGGBB in capitals. Others become rgba() with the alpha as 0–255, for
// example rgba(255, 0, 0, 38).
QString cssColour(const QColor &colour)
{
    if (colour.alpha() == 255)
        return colour.name(QColor::HexRgb).toUpper();
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).arg(colour.alpha());
}

QString styleTemplate()
{
    Icons::ensureResources();
    QFile file(QStringLiteral(":/assets/theme/style.qss"));
    // An unreadable stylesheet resource gives an empty template, so apply then sets an empty
    // stylesheet.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

double luminance(const QColor &colour)
{
    // Each 0–1 channel is linearised: small values are divided by 12.92 and the rest raised to
    // 2.4. The channels are then weighted 0.2126, 0.7152 and 0.0722, so white gives 1 and black 0.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The desktop's preference, followed while the choice is System.
Theme::Look desktopLook()
{
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // Anything but an explicit Light, including no preference at all, counts as dark.
    return QGuiApplication::styleHints()->colorScheme() == Qt::ColorScheme::Light ? Theme::Look::light
                                                                                : Theme::Look::dark;
#else
    // Before Qt 6.5, a DesktopColorScheme supplies the preference. It is made once under the
    // application instance and watched through QPointer, and it re-applies the look on a change
    // while the choice is System. Without an application instance it is not made and the look is
    // dark.
    static QPointer<DesktopColorScheme> scheme;
    if (!scheme && QCoreApplication::instance()) {
        scheme = new DesktopColorScheme(QCoreApplication::instance());
        QObject::connect(scheme, &DesktopColorScheme::changed, scheme, [] {
            if (Theme::choice() == Theme::Choice::system)
                Theme::setLook(desktopLook());
        });
    }
    return scheme && scheme->preference() == DesktopColorScheme::Preference::light ? Theme::Look::light
                                                                                   : Theme::Look::dark;
#endif
}
} // namespace

Theme::Notifier &Theme::notifier()
{
    // Allocated once and never deleted, so connections to it stay valid until exit.
    static auto *instance = new Notifier;
    return *instance;
}

QHash<Theme::Token, QColor> Theme::readPalette(const QString &path)
{
    Icons::ensureResources();
    QHash<Token, QColor> colours;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return colours;
    // QMetaEnum maps names to Token by enumerator name, so names in the file must match the enum
    // exactly.
    const QMetaEnum tokens = QMetaEnum::fromType<Token>();
    // A line holds a name and a # colour of six to eight hex digits. Lines that do not match, and
    // unknown names, are skipped.
    static const QRegularExpression line(QStringLiteral("^\\s*([A-Za-z]+)\\s+(#[0-9A-Fa-f]{6,8})\\s*$"));
    for (const QString &text : QString::fromUtf8(file.readAll()).split(u'\n')) {
        const QRegularExpressionMatch match = line.match(text);
        if (!match.hasMatch())
            continue;
        bool known = false;
        const int token = tokens.keyToValue(match.captured(1).toLatin1().constData(), &known);
        if (known)
            colours.insert(Token(token), QColor(match.captured(2)));
    }
    return colours;
}

QColor Theme::color(Token token, int alpha)
{
    // A token missing from the palette gives an invalid QColor. An alpha of -1 keeps the palette's
    // own alpha.
    QColor colour = state().colours.value(token);
    if (alpha >= 0)
        colour.setAlpha(alpha);
    return colour;
}

Theme::Look Theme::look()
{
    return state().look;
}

QString Theme::resolve(const QString &styleTemplate)
{
    // Matches @name or @name/alpha: @primary/38 becomes the primary colour at alpha 38. Unknown
    // names are copied through unchanged.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z]+)(?:/(\\d+))?"));
    const QMetaEnum tokens = QMetaEnum::fromType<Token>();
    QString out;
    out.reserve(styleTemplate.size());
    qsizetype from = 0;
    for (auto it = token.globalMatch(styleTemplate); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        bool known = false;
        const int value = tokens.keyToValue(match.captured(1).toLatin1().constData(), &known);
        // The text between matches is copied as is, starting from the end of the previous match.
        out += QStringView(styleTemplate).mid(from, match.capturedStart() - from);
        if (known)
            out += cssColour(color(Token(value), match.captured(2).isEmpty() ? -1 : match.captured(2).toInt()));
        else
            out += match.captured(0);
        from = match.capturedEnd();
    }
    out += QStringView(styleTemplate).mid(from);
    return out;
}

double Theme::contrast(const QColor &foreground, const QColor &background)
{
    const double a = foreground.alphaF();
    // The foreground is first blended over the background by its alpha, so translucent text is
    // measured as it appears on screen.
    const QColor shown = QColor::fromRgbF(float(foreground.redF() * a + background.redF() * (1 - a)),
                                          float(foreground.greenF() * a + background.greenF() * (1 - a)),
                                          float(foreground.blueF() * a + background.blueF() * (1 - a)));
    const double l1 = luminance(shown), l2 = luminance(background);
    // The ratio runs from 1, for equal luminance, to 21 for black on white: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

void Theme::apply(QApplication &app)
{
    app.setApplicationDisplayName(QString());
    // Fusion is set only when it is not already the style, which avoids a needless style switch.
    if (!app.style() || app.style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0)
        app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette palette;
    palette.setColor(QPalette::Window, color(Token::window));
    palette.setColor(QPalette::WindowText, color(Token::text));
    palette.setColor(QPalette::Base, color(Token::field));
    palette.setColor(QPalette::AlternateBase, color(Token::raised));
    palette.setColor(QPalette::Text, color(Token::text));
    palette.setColor(QPalette::PlaceholderText, color(Token::textFaint));
    palette.setColor(QPalette::Button, color(Token::primary));
    palette.setColor(QPalette::ButtonText, color(Token::onPrimary));
    palette.setColor(QPalette::Highlight, color(Token::primary));
    palette.setColor(QPalette::HighlightedText, color(Token::onPrimary));
    palette.setColor(QPalette::ToolTipBase, color(Token::tooltip));
    palette.setColor(QPalette::ToolTipText, color(Token::text));
    palette.setColor(QPalette::Link, color(Token::primary));
    app.setPalette(palette);
    // The stylesheet is resolved against the same colour map as the palette, so both come from the
    // current look.
    app.setStyleSheet(resolve(styleTemplate()));
}

void Theme::setLook(Look look)
{
    State &s = state();
    s.look = look;
    s.colours = readPalette(paletteFile(look));
    // Without a QApplication only the colours change; the changed signal still fires.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        apply(*app);
    emit notifier().changed();
}

Theme::Look Theme::lookFor(Choice choice)
{
    switch (choice) {
    case Choice::dark: return Look::dark;
    case Choice::light: return Look::light;
    case Choice::system: return desktopLook();
    }
    return Look::dark;
}

void Theme::choose(Choice choice)
{
    state().choice = choice;
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // A function-local static, set from a comma expression, connects the scheme-change handler
    // exactly once, on the first choose, whatever the choice. The handler then acts only while the
    // choice is System.
    static const bool following = (QObject::connect(QGuiApplication::styleHints(), &QStyleHints::colorSchemeChanged,
                                                    &notifier(), [] {
                                                        if (Theme::choice() == Theme::Choice::system)
                                                            Theme::setLook(desktopLook());
                                                    }),
                                   true);
    Q_UNUSED(following);
#endif
    const Look wanted = lookFor(choice);
    // The look is also set when there is no application or no stylesheet yet. So the first choose
    // styles the app even when the wanted look is the default dark.
    if (wanted != look() || !QCoreApplication::instance() || qApp->styleSheet().isEmpty())
        setLook(wanted);
}

Theme::Choice Theme::choice()
{
    return state().choice;
}

Theme::Choice Theme::stored(const PreferenceStore &preferences)
{
    // Anything but "light" or "system", including a missing value, reads as dark.
    const QString value = preferences.string(PrefKey::theme).value_or(QString());
    if (value == QLatin1String("light"))
        return Choice::light;
    if (value == QLatin1String("system"))
        return Choice::system;
    return Choice::dark;
}

void Theme::store(PreferenceStore &preferences, Choice choice)
{
    // Stores the enumerator name, so the Choice names must match the strings that stored()
    // compares against.
    preferences.setString(PrefKey::theme, QLatin1String(QMetaEnum::fromType<Choice>().valueToKey(int(choice))));
}

void Theme::follow(QObject *context, std::function<void()> apply)
{
    // Runs once now, then on every theme change until context is destroyed.
    apply();
    QObject::connect(&notifier(), &Notifier::changed, context, std::move(apply));
}

void Theme::style(QWidget *widget, const QString &rules)
{
    // The themeRules property marks a widget that is already connected. Styling it again replaces
    // the rules without adding a second connection, and the connected lambda always reads the
    // latest rules.
    const bool following = widget->property("themeRules").isValid();
    widget->setProperty("themeRules", rules);
    widget->setStyleSheet(resolve(rules));
    if (!following)
        QObject::connect(&notifier(), &Notifier::changed, widget,
                         [widget] { widget->setStyleSheet(resolve(widget->property("themeRules").toString())); });
}

QLabel *Theme::label(const char *objectName, const QString &text, Text style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Labels show node URLs, error texts and paths as they come: a "<b>" stays two characters,
    // never markup. Set before the text, which is never parsed as rich text then.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QLatin1String(objectName));
    // A dynamic property that stylesheet selectors can match for headline, body or small text.
    label->setProperty("textStyle", QLatin1String(styleName(style)));
    label->setWordWrap(true);
    return label;
}

void Theme::tone(QLabel *label, const char *tone)
{
    // For an unchanged tone the repolish is skipped. Otherwise it is needed, because Qt does not
    // re-evaluate property selectors when a dynamic property changes.
    if (label->property("tone").toString() == QLatin1String(tone))
        return;
    label->setProperty("tone", QLatin1String(tone));
    repolish(label);
}

void Theme::repolish(QWidget *widget)
{
    // Unpolishing and polishing again makes the style re-read the widget's properties against the
    // stylesheet.
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void Theme::name(QWidget *control, const char *objectName, const QString &accessibleName)
{
    control->setObjectName(QLatin1String(objectName));
    control->setAccessibleName(accessibleName);
}

QToolButton *Theme::iconButton(const char *objectName, const QString &tip, const QIcon &icon, int iconSize,
                               QWidget *parent)
{
    auto *button = new QToolButton(parent);
    name(button, objectName, tip);
    button->setToolTip(tip);
    button->setIcon(icon);
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void Theme::formField(QLineEdit *field)
{
    field->setProperty("field", QStringLiteral("form"));
}

QWidget *Theme::captioned(const char *objectName, QLineEdit *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The field's placeholder text doubles as the caption. setBuddy sends the caption's shortcut
    // focus to the field.
    auto *caption = label(objectName, field->placeholderText(), Text::small);
    caption->setWordWrap(true);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    return box;
}

namespace {
QString tokenName(Theme::Token token)
{
    return QLatin1String(QMetaEnum::fromType<Theme::Token>().valueToKey(int(token)));
}
} // namespace

QFrame *Theme::card(const char *objectName, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(objectName));
    frame->setProperty("card", true);
    return frame;
}

Theme::TitledCard Theme::titledCard(const char *objectName, const char *titleName, const QString &title, int spacing)
{
    QFrame *frame = card(objectName);
    auto *column = new QVBoxLayout(frame);
    // Fixed inner padding for every card; only the spacing between rows is chosen by the caller.
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(spacing);
    auto *heading = label(titleName, title, Text::body);
    heading->setProperty("strong", true);
    heading->setProperty("textSize", QStringLiteral("cardTitle"));
    column->addWidget(heading);
    return {frame, column};
}

void Theme::stylePill(QLabel *label, Token color, int height, int leftPadding)
{
    label->setFixedHeight(height);
    // For signalGo at height 22: the text is in signalGo, the background is signalGo at alpha 38,
    // and a radius of 11 rounds both ends fully.
    style(label, QStringLiteral("QLabel { color: @%1; background: @%1/38; border: none; border-radius: %2px;"
                                " padding: 0 10px 0 %3px; font-size: 12px; font-weight: bold; }")
                     .arg(tokenName(color))
                     .arg(height / 2)
                     .arg(leftPadding));
}

QToolButton *Theme::roundedIconButton(const char *objectName, const QString &tip, const QIcon &icon)
{
    auto *button = iconButton(objectName, tip, icon, 20);
    button->setProperty("rounded", true);
    return button;
}

void Theme::setAction(QPushButton *button, const QString &label, Token color, const QIcon &icon)
{
    button->setText(label);
    button->setAccessibleName(label);
    button->setIcon(icon);
    // The pointer lightens the fill and a press darkens it: worked out from the look's colour.
    const QColor fill = Theme::color(color);
    // The hover and press colours are fixed values computed at this call, not tokens, so a change
    // of look needs this whole call to run again.
    style(button, QStringLiteral("QPushButton { background: @%1; color: @onAccent; font-size: 15px; font-weight: bold;"
                                 " padding: 11px 16px; border: 2px solid transparent; border-radius: 10px; }"
                                 "QPushButton:hover { background: %2; }"
                                 "QPushButton:pressed { background: %3; }"
                                 "QPushButton:focus { border: 2px solid @text; }")
                      .arg(tokenName(color), cssColour(fill.lighter(115)), cssColour(fill.darker(120))));
    // The wash and the press follow a change of look with the fill.
    if (!button->property("actionFollows").toBool()) {
        button->setProperty("actionFollows", true);
        QObject::connect(&notifier(), &Notifier::changed, button, [button] {
            setAction(button, button->text(), Token(button->property("actionColour").toInt()), button->icon());
        });
    }
    // Set on every call, so a re-run after a change of look uses the latest colour.
    button->setProperty("actionColour", int(color));
}

QPushButton *Theme::actionButton(const char *objectName, const QString &label, Token color, const QIcon &icon)
{
    auto *button = new QPushButton;
    button->setObjectName(QLatin1String(objectName));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAction(button, label, color, icon);
    return button;
}

QLabel *Theme::dot(Token color)
{
    auto *label = new QLabel;
    label->setFixedSize(12, 12);
    // A radius of 6 on a 12 × 12 label makes it a circle.
    style(label, QStringLiteral("background: @%1; border-radius: 6px;").arg(tokenName(color)));
    return label;
}

QLabel *Theme::iconLabel(const QIcon &icon, int size)
{
    auto *label = new QLabel;
    // The pixmap is rendered from the icon again on every theme change.
    follow(label, [label, icon, size] { label->setPixmap(icon.pixmap(size, size)); });
    return label;
}
