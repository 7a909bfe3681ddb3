#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class QApplication;
class QFrame;
class QIcon;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The application's look: dark, orange primary, black backgrounds.
namespace Theme {
inline constexpr const char *kPrimary = "#FF9800"; // orange
inline constexpr const char *kTitle = "Orvan Inspired App";
// Signal colours: running or done (green), stopped or failed (red), warning (yellow), an action
// that only looks (blue).
inline const QColor kGreen(0x4C, 0xAF, 0x50);
inline const QColor kRed(0xF4, 0x43, 0x36);
inline const QColor kYellow(0xFF, 0xD5, 0x4F);
inline const QColor kBlue(0x21, 0x96, 0xF3);

void apply(QApplication &app);

// Text styles of the theme table.
enum class Text { headline, body, small };
// A label in one of the styles. Its text is plain (Qt::PlainText): what it shows may come from
// outside, and QLabel would otherwise draw anything that looks like HTML as HTML.
QLabel *label(const char *objectName, const QString &text, Text style, QWidget *parent = nullptr);
// The look of a text field on a form: dark fill, a quiet border that turns orange with the focus.
QString fieldStyle();
// `field` with its name (its hint) in a small label above it, which stays in sight once the hint
// has gone; the label, named `objectName`, is the field's buddy.
QWidget *captioned(const char *objectName, QLineEdit *field);
// Every control gets an object name for the tests and an accessible name a person would read.
void name(QWidget *control, const char *objectName, const QString &accessibleName);
// A flat icon button whose tooltip is also its accessible name.
QToolButton *iconButton(const char *objectName, const QString &tip, const QIcon &icon, int iconSize = 24,
                        QWidget *parent = nullptr);

// `color` with `alpha` (0-255) for a stylesheet.
QString rgba(const QColor &color, int alpha);
// A rounded dark card; the stylesheet names it by `objectName`, so nothing inside inherits it.
QFrame *card(const char *objectName, QWidget *parent = nullptr);
// A card with a bold title over a column of its content.
struct TitledCard {
    QFrame *frame;
    QVBoxLayout *column;
};
TitledCard titledCard(const char *objectName, const char *titleName, const QString &title, int spacing);
// A fully rounded tag: small bold text in `color` on a faint wash of it. `leftPadding` leaves
// room for a leading mark.
void stylePill(QLabel *label, const QColor &color, int height, int leftPadding = 10);
// A flat icon button (see iconButton) with a rounded wash under the pointer and a white ring
// with the focus.
QToolButton *roundedIconButton(const char *objectName, const QString &tip, const QIcon &icon);
// A coloured button with a white label and icon; the label is also its accessible name.
void setAction(QPushButton *button, const QString &label, const QColor &color, const QIcon &icon);
// A new such button, as wide as its row lets it be.
QPushButton *actionButton(const char *objectName, const QString &label, const QColor &color, const QIcon &icon);
// A round dot of `color`, 12 pixels across.
QLabel *dot(const QColor &color);
// A label that shows `icon` at `size` pixels.
QLabel *iconLabel(const QIcon &icon, int size);
} // namespace Theme
