// Every main screen fits its window in German, the longest language we have, wide and narrow:
// no label or button shows a line wider than itself, and nothing reaches past the window's right
// edge (or past the viewport of the scroll area it sits in, which would scroll it sideways).
//
// The screens are those of support/EveryScreen.h.

#include "support/EveryScreen.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QToolButton>
#include <QtTest>

#include <functional>

using namespace std::chrono_literals;

namespace {
using namespace everyscreen;

QString describe(const QWidget *widget)
{
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(widget->metaObject()->className()), widget->objectName());
}

QString shownText(const QString &text, Qt::TextFormat format)
{
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        return document.toPlainText();
    }
    return text;
}

int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int widest = 0;
    for (const QString &line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The room a button has for its text and the width its text (with the icon beside it) needs.
// A button whose height follows its width lays its text out in lines: it has no such limit.
std::optional<std::pair<int, int>> buttonRoom(QAbstractButton *button)
{
    QString text = button->text();
    text.replace(QLatin1String("&&"), QLatin1String("\x01")).remove(u'&').replace(u'\x01', u'&');
    if (text.isEmpty() || button->hasHeightForWidth())
        return std::nullopt;
    const int textWidth = widestLine(button->fontMetrics(), text);
    const int iconWidth = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    if (qobject_cast<QPushButton *>(button))
        return std::pair(button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width(),
                         textWidth + iconWidth);
    if (qobject_cast<QCheckBox *>(button))
        return std::pair(button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button).width(), textWidth);
    if (qobject_cast<QRadioButton *>(button))
        return std::pair(button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button).width(),
                         textWidth);
    if (auto *tool = qobject_cast<QToolButton *>(button)) {
        switch (tool->toolButtonStyle()) {
        case Qt::ToolButtonIconOnly:
            return std::nullopt;
        case Qt::ToolButtonTextBesideIcon:
            return std::pair(tool->contentsRect().width(), textWidth + iconWidth);
        default:
            return std::pair(tool->contentsRect().width(), textWidth);
        }
    }
    return std::pair(button->contentsRect().width(), textWidth);
}

// What of the window's visible widgets does not fit.
QStringList misfits(QWidget *window)
{
    QStringList found;
    const int right = window->width();
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        // Hidden, or wholly outside what its ancestors show (a page slid away).
        if (!widget->isVisible() || widget->visibleRegion().isEmpty())
            continue;
        const int edge = widget->mapTo(window, QPoint(widget->width(), 0)).x();
        if (edge > right)
            found << QStringLiteral("%1 reaches to x=%2, past the window's %3").arg(describe(widget)).arg(edge).arg(right);
        // Inside a scroll area: past its viewport means scrolling sideways.
        for (QWidget *up = widget->parentWidget(); up && up != window && edge <= right; up = up->parentWidget()) {
            auto *scroll = qobject_cast<QAbstractScrollArea *>(up->parentWidget());
            if (scroll && scroll->viewport() == up) {
                const int viewportEdge = up->mapTo(window, QPoint(up->width(), 0)).x();
                if (edge > viewportEdge)
                    found << QStringLiteral("%1 reaches to x=%2, past its scroll area's %3")
                                 .arg(describe(widget))
                                 .arg(edge)
                                 .arg(viewportEdge);
                break;
            }
        }
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            const int needs = widestLine(label->fontMetrics(), shownText(label->text(), label->textFormat()));
            const int has = label->contentsRect().width() - 2 * label->margin() - 2 * std::max(label->indent(), 0);
            if (needs > has)
                found << QStringLiteral("%1 \"%2\" needs %3 px, has %4").arg(describe(label), label->text()).arg(needs).arg(has);
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            if (const auto room = buttonRoom(button); room && room->second > room->first)
                found << QStringLiteral("%1 \"%2\" needs %3 px, has %4")
                             .arg(describe(button), button->text())
                             .arg(room->second)
                             .arg(room->first);
        }
    }
    return found;
}

// Lets every posted layout request and resize run.
void settle()
{
    for (int round = 0; round < 5; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}
} // namespace


class LayoutFitTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        QStandardPaths::setTestModeEnabled(true);
    }

    void fits_data()
    {
        QTest::addColumn<Builder>("build");
        QTest::addColumn<int>("width");
        forEachScreen([](const char *name, Builder build) {
            for (const int width : {1280, 420})
                QTest::addRow("%s, %d px", name, width) << build << width;
        });
    }
    void fits()
    {
        QFETCH(Builder, build);
        QFETCH(int, width);
        World world("de");
        world.historyLabel = QStringLiteral("Miete für März, Anteil Nebenkosten");
        world.contacts = {{QStringLiteral("Wohngemeinschaft Müller-Lüdenscheidt und Schwiegermutter"), kPeer,
                           QStringLiteral("Miete, Nebenkosten und der Anteil für das gemeinsame Internet im Flur")},
                          {QStringLiteral("Bäckerei"), kOwn, {}}};
        QWidget &window = world.app->window();
        window.resize(width, 820);
        build(world);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        QCOMPARE(window.width(), width);
        const QStringList found = misfits(&window);
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("does not fit:\n") + found.join(u'\n')));
    }

    // Narrow, the wallet home's sidebar keeps only its icons: each entry is still named for a
    // screen reader and its tooltip, and Tab still walks them top to bottom.
    void narrowSidebarKeepsItsEntries()
    {
        World world("de");
        QWidget &window = world.app->window();
        window.resize(420, 820);
        world.open(new WalletScreen(world.context()));
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settle();
        const QStringList names{"navWallet", "navContacts", "navMining", "navSettings", "logoutButton"};
        QList<QAbstractButton *> entries;
        for (const QString &name : names) {
            auto *entry = world.find<QAbstractButton>(name.toLatin1().constData());
            QVERIFY2(entry->isVisible() && entry->text().isEmpty(), qPrintable(name));
            QVERIFY2(!entry->accessibleName().isEmpty(), qPrintable(name));
            QCOMPARE(entry->toolTip(), entry->accessibleName());
            entries << entry;
        }
        QCOMPARE(entries[3]->accessibleName(), "Einstellungen");
        entries[0]->setFocus();
        for (int next = 1; next < entries.size(); ++next) {
            QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
            QCOMPARE(window.focusWidget(), entries[next]);
        }
        // Wide again, the labels are back.
        window.resize(1280, 820);
        settle();
        QCOMPARE(entries[3]->text(), "Einstellungen");
        QVERIFY(entries[3]->toolTip().isEmpty());
    }
};

QTEST_MAIN(LayoutFitTest)
#include "tst_layoutfit.moc"
