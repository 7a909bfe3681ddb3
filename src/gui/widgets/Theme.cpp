#include "gui/widgets/Theme.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
const char *styleName(Theme::Text style)
{
    switch (style) {
    case Theme::Text::headline: return "headline";
    case Theme::Text::body: return "body";
    case Theme::Text::small: return "small";
    }
    return "body";
}
} // namespace

void Theme::apply(QApplication &app)
{
    app.setApplicationDisplayName(QString());
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    QPalette palette;
    const QColor black(Qt::black), white(Qt::white), orange(QString::fromLatin1(kPrimary));
    palette.setColor(QPalette::Window, black);
    palette.setColor(QPalette::WindowText, white);
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
    palette.setColor(QPalette::Text, white);
    palette.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 150));
    palette.setColor(QPalette::Button, orange);
    palette.setColor(QPalette::ButtonText, black);
    palette.setColor(QPalette::Highlight, orange);
    palette.setColor(QPalette::HighlightedText, black);
    palette.setColor(QPalette::ToolTipBase, QColor(0x32, 0x32, 0x32));
    palette.setColor(QPalette::ToolTipText, white);
    palette.setColor(QPalette::Link, orange);
    app.setPalette(palette);

    app.setStyleSheet(QStringLiteral(R"(
QMainWindow, QStackedWidget, QStackedWidget > QWidget { background: black; }
QLabel { color: white; font-size: 16px; background: transparent; }
QLabel[textStyle="headline"] { font-size: 24px; font-weight: bold; }
QLabel[textStyle="small"] { color: rgba(255, 255, 255, 179); font-size: 14px; }
QPushButton { background: %1; color: black; font-size: 18px; font-weight: bold;
              padding: 16px 32px; border: none; border-radius: 4px; }
QPushButton:hover { background: #FFA726; }
QPushButton:pressed { background: #F57C00; }
QPushButton:disabled { background: #5A4A33; color: #222222; }
QPushButton:focus { outline: 2px solid white; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: #3A3A3A; border-radius: 3px; min-height: 24px; min-width: 24px; }
QScrollBar::handle:hover { background: #555555; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
QToolTip { color: white; background: #323232; border: none; padding: 4px; }
)")
                          .arg(QLatin1String(kPrimary)));
}

QLabel *Theme::label(const char *objectName, const QString &text, Text style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // Labels show node URLs, error texts and paths as they come: a "<b>" stays two characters,
    // never markup. Set before the text, which is never parsed as rich text then.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setObjectName(QLatin1String(objectName));
    label->setProperty("textStyle", QLatin1String(styleName(style)));
    label->setWordWrap(true);
    return label;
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

QString Theme::fieldStyle()
{
    return QStringLiteral("QLineEdit { background: #1E1E1E; color: white; border: 1px solid #3A3A3A; border-radius: 12px;"
                          " padding: 12px 14px; font-size: 16px; }"
                          "QLineEdit:focus { border: 1px solid %1; }")
        .arg(QLatin1String(kPrimary));
}

QWidget *Theme::captioned(const char *objectName, QLineEdit *field)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *caption = label(objectName, field->placeholderText(), Text::small);
    caption->setWordWrap(true);
    caption->setBuddy(field);
    layout->addWidget(caption);
    layout->addWidget(field);
    return box;
}

QString Theme::rgba(const QColor &color, int alpha)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(alpha);
}

QFrame *Theme::card(const char *objectName, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(objectName));
    frame->setStyleSheet(QStringLiteral("#%1 { background: #121212; border: 1px solid #262626; border-radius: 16px; }")
                             .arg(QLatin1String(objectName)));
    return frame;
}

Theme::TitledCard Theme::titledCard(const char *objectName, const char *titleName, const QString &title, int spacing)
{
    QFrame *frame = card(objectName);
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(spacing);
    auto *heading = label(titleName, title, Text::body);
    heading->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    column->addWidget(heading);
    return {frame, column};
}

void Theme::stylePill(QLabel *label, const QColor &color, int height, int leftPadding)
{
    label->setFixedHeight(height);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: none; border-radius: %3px;"
                                        " padding: 0 10px 0 %4px; font-size: 12px; font-weight: bold; }")
                             .arg(color.name(), rgba(color, 38))
                             .arg(height / 2)
                             .arg(leftPadding));
}

QToolButton *Theme::roundedIconButton(const char *objectName, const QString &tip, const QIcon &icon)
{
    auto *button = iconButton(objectName, tip, icon, 20);
    button->setStyleSheet(QStringLiteral("QToolButton { border-radius: 8px; padding: 5px; }"
                                         "QToolButton:hover { background: #262626; }"
                                         "QToolButton:focus { border: 1px solid white; }"));
    return button;
}

void Theme::setAction(QPushButton *button, const QString &label, const QColor &color, const QIcon &icon)
{
    button->setText(label);
    button->setAccessibleName(label);
    button->setIcon(icon);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; font-size: 15px; font-weight: bold;"
                                         " padding: 11px 16px; border: 2px solid transparent; border-radius: 10px; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:pressed { background: %3; }"
                                         "QPushButton:focus { border: 2px solid white; }")
                              .arg(color.name(), color.lighter(115).name(), color.darker(120).name()));
}

QPushButton *Theme::actionButton(const char *objectName, const QString &label, const QColor &color, const QIcon &icon)
{
    auto *button = new QPushButton;
    button->setObjectName(QLatin1String(objectName));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAction(button, label, color, icon);
    return button;
}

QLabel *Theme::dot(const QColor &color)
{
    auto *label = new QLabel;
    label->setFixedSize(12, 12);
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(color.name()));
    return label;
}

QLabel *Theme::iconLabel(const QIcon &icon, int size)
{
    auto *label = new QLabel;
    label->setPixmap(icon.pixmap(size, size));
    return label;
}
