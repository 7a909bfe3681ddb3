#pragma once

#include <QString>

#include <initializer_list>

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The controls the settings sections share, in the screen's look.
namespace SettingsControls {

QLineEdit *passwordField(const char *objectName, const QString &hint);
// `quiet`: outlined, for the step back (Cancel, Hide).
QPushButton *button(const char *objectName, const QString &label, bool quiet = false);
// The same look for a button made elsewhere (a shared widget's).
void dress(QPushButton *button, bool quiet = false);
QLabel *muted(const char *objectName, const QString &text);
// setText, unlike clear, also drops the field's undo history.
void wipe(QLineEdit *field);
// Buttons side by side, wrapping under each other when the window is narrow.
QWidget *buttonRow(std::initializer_list<QWidget *> buttons);
// A column without margins: a section's body, or a part of it shown and hidden as one.
QVBoxLayout *bodyLayout(QWidget *body);
// A drop-down list in the screen's colours, named for a screen reader by the sentence beside it.
QComboBox *choiceBox(const char *objectName, const QString &sentence);
// A drop-down list's colours from the look (the field's fill, the text's colour), kept after a
// change of look.
void fieldColours(QWidget *control);
// A sentence with its drop-down list beside it.
QHBoxLayout *choiceRow(const char *objectName, const QString &sentence, QComboBox *box);

} // namespace SettingsControls
