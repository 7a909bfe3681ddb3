#pragma once

#include <QLabel>
#include <QString>

class QApplication;
class QIcon;
class QLineEdit;
class QToolButton;
class QWidget;

// The application's look: dark, orange primary, black backgrounds.
namespace Theme {
inline constexpr const char *kPrimary = "#FF9800"; // orange
inline constexpr const char *kTitle = "Orvan Inspired App";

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
} // namespace Theme
