#pragma once

#include <QColor>
#include <QHash>
#include <QLabel>
#include <QObject>
#include <QString>

#include <functional>

class QApplication;
class QFrame;
class QPushButton;
class QVBoxLayout;
class QIcon;
class QLineEdit;
class QToolButton;
class QWidget;
class PreferenceStore;

// The application's look: one stylesheet (:/assets/theme/style.qss) whose colours are named
// tokens, and one palette file per look that gives each token its colour. Dark is the default.
namespace Theme {
Q_NAMESPACE

inline constexpr const char *kTitle = "Orvan Inspired App";

// The colours a look names. The stylesheet says @name (or @name/alpha); code asks color().
enum class Token {
    window,            // behind every screen
    sidebar,           // the side bars
    panel,             // a large panel on the window (the history)
    surfaceDeep,       // the balance card's plain corner
    surface,           // cards, rows and boxes on the window
    hover,             // a flat control under the pointer
    field,             // text fields, raised cards
    card,              // the QR card, password boxes
    surfaceHover,      // a surface under the pointer
    raised,            // alternate rows
    divider,           // thin lines between parts
    tooltip,           // tool tips
    message,           // the message bar's plain messages
    onMessage,         // text on the message bar
    border,            // quiet outlines, scroll bar handles
    borderStrong,      // a disabled outline, a handle under the pointer
    outline,           // outlines of secondary buttons
    text,              // body text
    textMuted,         // secondary text
    textFaint,         // hints and placeholders
    textGrey,          // the password page's sentences
    textDisabled,      // a disabled outlined button's text
    primary,           // the accent: filled buttons, links, the selected entry
    primaryHover,
    primaryPressed,
    primaryDisabled,
    onPrimary,         // text and icons on a filled button
    onPrimaryDisabled,
    onAccent,          // white letters on the accent wherever it stands
    primaryDeep,       // the balance card's warm corner
    primaryDeepBorder, // its outline
    danger,            // errors, sent amounts
    dangerStrong,      // the message bar's errors
    success,           // received amounts, a node that answered
    successStrong,     // the message bar's confirmations
    successMark,       // the round tick of a step done
    warning,           // a node's doubt, a failed load
    checkOutline,      // a check box's outline
    checkFill,         // a check box's inside
    scrim,             // behind an overlay (used translucent)
    camera,            // behind the camera's picture
    qrInk,             // QR codes stay dark on light in every look
    qrPaper,
    cardDeep,          // the mining dashboard's cards
    cardBorder,        // their outline
    signalGo,          // running, done: the mining dashboard's green
    signalStop,        // stopped, failed: its red
    signalWarn,        // a warning line: its yellow
    signalInfo,        // an action that only looks: its blue
    terminalText,      // the terminal's ordinary lines
    terminal,          // the terminal's ground
    terminalHeader,    // its title bar
    infoText,          // the tunnel's address
    borderQuiet,       // the server address box's outline
    trafficRed,        // the terminal's three window dots, the same in every look
    trafficAmber,
    trafficGreen,
    outlineQuiet,      // the outline of a quiet button (Cancel, Hide)
    textOff,           // a disabled field's text
};
Q_ENUM_NS(Token)

enum class Look { dark, light };
Q_ENUM_NS(Look)
// What the person chose: a look, or the desktop's (dark when the desktop has no preference).
enum class Choice { dark, light, system };
Q_ENUM_NS(Choice)

// The colour of `token` in the current look; with `alpha` (0-255), that colour at that alpha.
QColor color(Token token, int alpha = -1);
Look look();

// Makes `look` the application's: palette, stylesheet, and every follower told (follow()).
void setLook(Look look);
// The look a choice stands for now.
Look lookFor(Choice choice);
// Applies a choice at once; System follows the desktop's colour scheme until another choice.
void choose(Choice choice);
Choice choice();
// The stored choice ("theme": "dark", "light" or "system"; Dark when absent or unknown).
Choice stored(const PreferenceStore &preferences);
void store(PreferenceStore &preferences, Choice choice);

// A look's palette file: "token colour" per line ("#RRGGBB" or "#AARRGGBB"), '#' at a line's
// start a comment. Unknown tokens are passed over.
QHash<Token, QColor> readPalette(const QString &path);
// The stylesheet template with the current look's colours in place of its @tokens.
QString resolve(const QString &styleTemplate);
// WCAG 2 contrast ratio of `foreground` (blended over `background` when translucent).
double contrast(const QColor &foreground, const QColor &background);

// Runs `apply` now and after every change of look, while `context` lives: for colours code
// paints or hands on (icons on labels, palettes).
void follow(QObject *context, std::function<void()> apply);
// A widget's own rules with @tokens, kept in the current look's colours. For rules that hang on
// a widget's state; fixed rules belong in the stylesheet.
void style(QWidget *widget, const QString &rules);

// Installs the style, the palette and the stylesheet of the current look.
void apply(QApplication &app);

// Text styles of the theme table.
enum class Text { headline, body, small };
// A label in one of the styles. Its text is plain (Qt::PlainText): what it shows may come from
// outside, and QLabel would otherwise draw anything that looks like HTML as HTML.
QLabel *label(const char *objectName, const QString &text, Text style, QWidget *parent = nullptr);
// A label's colour from the stylesheet: "muted", "faint", "primary", "danger", "warning",
// "success", "text", "grey" (QLabel[tone=…]).
void tone(QLabel *label, const char *tone);
// Restyles a widget after a property its rules select on changed.
void repolish(QWidget *widget);
// The look of a text field on a form: dark fill, a quiet border that turns orange with the focus.
void formField(QLineEdit *field);
// `field` with its name (its hint) in a small label above it, which stays in sight once the hint
// has gone; the label, named `objectName`, is the field's buddy.
QWidget *captioned(const char *objectName, QLineEdit *field);
// Every control gets an object name for the tests and an accessible name a person would read.
void name(QWidget *control, const char *objectName, const QString &accessibleName);
// A flat icon button whose tooltip is also its accessible name.
QToolButton *iconButton(const char *objectName, const QString &tip, const QIcon &icon, int iconSize = 24,
                        QWidget *parent = nullptr);

// The dashboard kit.
// A rounded card (QFrame[card="true"] in the stylesheet); nothing inside inherits its look.
QFrame *card(const char *objectName, QWidget *parent = nullptr);
// A card with a bold title over a column of its content.
struct TitledCard {
    QFrame *frame;
    QVBoxLayout *column;
};
TitledCard titledCard(const char *objectName, const char *titleName, const QString &title, int spacing);
// A fully rounded tag: small bold text in `color` on a faint wash of it. `leftPadding` leaves
// room for a leading mark.
void stylePill(QLabel *label, Token color, int height, int leftPadding = 10);
// A flat icon button (see iconButton) with a rounded wash under the pointer and a ring with the
// focus.
QToolButton *roundedIconButton(const char *objectName, const QString &tip, const QIcon &icon);
// A button filled with `color`, its label and icon white; the label is also its accessible name.
void setAction(QPushButton *button, const QString &label, Token color, const QIcon &icon);
// A new such button, as wide as its row lets it be.
QPushButton *actionButton(const char *objectName, const QString &label, Token color, const QIcon &icon);
// A round dot of `color`, 12 pixels across.
QLabel *dot(Token color);
// A label that shows `icon` at `size` pixels, drawn again after a change of look.
QLabel *iconLabel(const QIcon &icon, int size);

// Tells of every change of look.
class Notifier : public QObject {
    Q_OBJECT
signals:
    void changed();
};
Notifier &notifier();
} // namespace Theme
