#include "gui/settings/SettingsControls.h"

#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/Theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kFieldStyle = QStringLiteral(
    "QLineEdit { background: #1E1E1E; color: white; border: 1px solid #3A3A3A; border-radius: 12px;"
    "            padding: 12px 14px; font-size: 16px; lineedit-password-character: 8226; }"
    "QLineEdit:focus { border: 1px solid #FF9800; }");
const QString kQuietButtonStyle = QStringLiteral(
    "QPushButton { background: transparent; color: white; border: 1px solid #4A4A4A; border-radius: 12px;"
    "              font-size: 16px; padding: 10px 24px; }"
    "QPushButton:hover { background: #1F1F1F; }");
const QString kButtonStyle =
    QStringLiteral("QPushButton { font-size: 16px; padding: 10px 24px; border-radius: 12px; }");
} // namespace

QLineEdit *SettingsControls::passwordField(const char *objectName, const QString &hint)
{
    auto *field = new QLineEdit;
    Theme::name(field, objectName, hint);
    field->setPlaceholderText(hint);
    field->setEchoMode(QLineEdit::Password);
    field->setStyleSheet(kFieldStyle);
    return field;
}

QPushButton *SettingsControls::button(const char *objectName, const QString &label, bool quiet)
{
    auto *result = new QPushButton(label);
    Theme::name(result, objectName, label);
    dress(result, quiet);
    return result;
}

void SettingsControls::dress(QPushButton *button, bool quiet)
{
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(quiet ? kQuietButtonStyle : kButtonStyle);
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
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

QComboBox *SettingsControls::choiceBox(const char *objectName, const QString &sentence)
{
    auto *box = new QComboBox;
    Theme::name(box, objectName, sentence);
    box->setMinimumWidth(160);
    // Fusion draws it from the palette, its own arrow included.
    QPalette palette = box->palette();
    palette.setColor(QPalette::Button, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::ButtonText, Qt::white);
    box->setPalette(palette);
    box->setMinimumHeight(40);
    box->setStyleSheet(QStringLiteral("QComboBox { font-size: 16px; }"));
    return box;
}

QHBoxLayout *SettingsControls::choiceRow(const char *objectName, const QString &sentence, QComboBox *box)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    row->addWidget(Theme::label(objectName, sentence, Theme::Text::body), 1);
    row->addWidget(box, 0, Qt::AlignVCenter);
    return row;
}
