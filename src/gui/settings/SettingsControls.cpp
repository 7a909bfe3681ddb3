/*
 * Builds the small pieces the settings sections are made from: password fields, buttons, muted
 * labels, button rows, margin-free columns, and drop-down lists with the sentence beside them.
 * Each builder returns a new widget or layout with no parent, so it belongs to whatever the caller
 * adds it to. Every named control passes its object name and its visible text or hint to
 * Theme::name. fieldColours ties a drop-down's palette to the current look so it keeps following
 * later changes.
 */
#include "gui/settings/SettingsControls.h"

#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QLineEdit *SettingsControls::passwordField(const char *objectName, const QString &hint)
{
    auto *field = new QLineEdit;
    Theme::name(field, objectName, hint);
    // The hint serves as the placeholder and also as the text given to Theme::name, so the field
    // is named even while empty.
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Password);
    Theme::formField(field);
    return field;
}

QPushButton *SettingsControls::button(const char *objectName, const QString &label, bool quiet)
{
    auto *result = new QPushButton(label);
    Theme::name(result, objectName, label);
    // The look is set in dress, which buttons made elsewhere also use, so both kinds of button
    // match.
    dress(result, quiet);
    return result;
}

void SettingsControls::dress(QPushButton *button, bool quiet)
{
    button->setCursor(Qt::PointingHandCursor);
    // The stylesheet's small filled button, or the outlined one.
    button->setProperty("shape", quiet ? QStringLiteral("quiet") : QStringLiteral("small"));
}

QLabel *SettingsControls::muted(const char *objectName, const QString &text)
{
    return Theme::label(objectName, text, Theme::Text::small);
}

void SettingsControls::wipe(QLineEdit *field)
{
    field->setText(QString());
}

QWidget *SettingsControls::buttonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QWidget;
    auto *flow = new FlowLayout(row, 12);
    for (QWidget *button : buttons)
        flow->addWidget(button);
    return row;
}

QVBoxLayout *SettingsControls::bodyLayout(QWidget *body)
{
    auto *layout = new QVBoxLayout(body);
    // Zero margins leave the inset to the framed block the section sits in; 12 is the gap between
    // the body's parts.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

QComboBox *SettingsControls::choiceBox(const char *objectName, const QString &sentence)
{
    auto *box = new QComboBox;
    Theme::name(box, objectName, sentence);
    box->setMinimumWidth(160);
    // The colours come from fieldColours, which keeps them current after a change of look, so
    // callers need do nothing more.
    fieldColours(box);
    box->setMinimumHeight(40);
    return box;
}

QHBoxLayout *SettingsControls::choiceRow(const char *objectName, const QString &sentence, QComboBox *box)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    // A stretch factor of 1 gives the sentence all the spare width, and 0 keeps the box at its own
    // size on the right.
    row->addWidget(Theme::label(objectName, sentence, Theme::Text::body), 1);
    row->addWidget(box, 0, Qt::AlignVCenter);
    return row;
}

void SettingsControls::fieldColours(QWidget *control)
{
    // Fusion draws it from the palette, its own arrow included; the font is the stylesheet's
    // (QComboBox[choice]).
    control->setProperty("choice", true);
    // The palette is rebuilt from the current tokens inside the callback, not set once. It starts
    // from the control's own palette, so only Button and ButtonText change.
    Theme::follow(control, [control] {
        QPalette palette = control->palette();
        palette.setColor(QPalette::Button, Theme::color(Theme::Token::field));
        palette.setColor(QPalette::ButtonText, Theme::color(Theme::Token::text));
        control->setPalette(palette);
    });
}
