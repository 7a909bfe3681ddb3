/*
 * Tests the screen stack that Navigator keeps in a QStackedWidget and the message queue of
 * MessageBar. navigatorStack drives one Navigator through every kind of push, replace and pop, and
 * after each step reads the stack's widgets back by object name. The two message tests show
 * messages with short or hour-long durations. They then watch what is showing and how many wait as
 * messages expire, are dismissed, are withdrawn, repeat or pile up.
 */
#include "gui/app/Navigator.h"
#include "gui/widgets/MessageBar.h"
#include "support/RunTask.h"

#include <QCoroTimer>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

using namespace std::chrono_literals;

namespace {
// Each screen is an empty widget told apart only by its object name, which namesOf reads back in
// stack order.
QWidget *screen(const QString &name)
{
    auto *widget = new QWidget;
    widget->setObjectName(name);
    return widget;
}
QStringList namesOf(const QStackedWidget &stack)
{
    QStringList names;
    for (int i = 0; i < stack.count(); ++i)
        names.append(stack.widget(i)->objectName());
    return names;
}
} // namespace

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    void navigatorStack()
    {
        QStackedWidget stack;
        Navigator navigator(&stack);
        navigator.push(screen("menu"));
        QVariant result = QStringLiteral("unset");
        bool resumed = false;
        // The lambda runs when the task from pushForResult completes, and `resumed` records that
        // it ran.
        QCoro::connect(navigator.pushForResult(screen("scanner")), this, [&](const QVariant &value) {
            result = value;
            resumed = true;
        });
        QCOMPARE(namesOf(stack), (QStringList{"menu", "scanner"}));
        QCOMPARE(stack.currentWidget()->objectName(), "scanner");

        navigator.pop(QStringLiteral("code text"));
        // QTRY_VERIFY spins the event loop, so this passes even if the awaiting side resumes only
        // after pop has returned.
        QTRY_VERIFY(resumed);
        QCOMPARE(result, QVariant("code text"));
        QCOMPARE(stack.currentWidget()->objectName(), "menu");

        // A screen replaced while someone waits on it completes with nothing.
        resumed = false;
        QCoro::connect(navigator.pushForResult(screen("wizard")), this, [&](const QVariant &value) {
            result = value;
            resumed = true;
        });
        navigator.pushReplacement(screen("wallet"));
        QTRY_VERIFY(resumed);
        // `result` still held "code text", so a null here proves the completion set it.
        QVERIFY(result.isNull());
        QCOMPARE(namesOf(stack), (QStringList{"menu", "wallet"}));

        // A screen replaced in the middle takes the screens above it along.
        QWidget *wallet = navigator.top();
        navigator.push(screen("send"));
        // wallet sits at index 1 with send above it: both leave and intro takes index 1.
        navigator.replace(wallet, screen("intro"));
        QCOMPARE(namesOf(stack), (QStringList{"menu", "intro"}));
        QCOMPARE(stack.currentWidget()->objectName(), "intro");
        QPointer<QWidget> stray = screen("stray");
        navigator.replace(wallet, stray); // no longer on the stack
        // Checked at once, with no event loop in between, so a replacement for a screen that is
        // not on the stack is deleted right away and the depth stays 2.
        QVERIFY(stray.isNull());
        QCOMPARE(navigator.depth(), 2);

        navigator.pushAndRemoveAll(screen("intro"));
        QCOMPARE(namesOf(stack), QStringList{"intro"});
        QCOMPARE(navigator.depth(), 1);

        QPointer<QWidget> last = navigator.top();
        navigator.pop();
        QCOMPARE(navigator.depth(), 0);
        QCOMPARE(navigator.top(), nullptr);
        QCOMPARE(stack.count(), 0);
        // QTRY because deletion of a popped screen may happen later from the event loop.
        QTRY_VERIFY(last.isNull()); // removed screens are deleted
    }

    void messagesWaitTheirTurn()
    {
        QMainWindow window;
        window.resize(600, 400);
        MessageBar bar(&window);
        // Both use 60 ms, so the first shows and the second waits until it lapses; QTRY_COMPARE
        // then polls well past that.
        bar.show("first", MessageBar::Kind::error, 60ms);
        bar.show("second", MessageBar::Kind::success, 60ms);
        QCOMPARE(bar.currentText(), "first");
        QCOMPARE(bar.pending(), 1);
        QVERIFY(bar.isVisible() || !window.isVisible());
        QTRY_COMPARE(bar.currentText(), "second");
        QCOMPARE(bar.accessibleName(), "second");
        QTRY_COMPARE(bar.currentText(), QString());
        QCOMPARE(bar.pending(), 0);

        // "Dismiss" closes a message at once and lets the next one in.
        bar.show("long", MessageBar::Kind::error, 1h, {QIcon(), true});
        bar.show("after", MessageBar::Kind::success, 1h);
        // The dismiss button shows for "long", which was shown with the options' second field
        // true, and is hidden again for "after", shown without it.
        auto *dismiss = bar.findChild<QPushButton *>("messageBarDismiss");
        QVERIFY(!dismiss->isHidden());
        dismiss->click();
        QCOMPARE(bar.currentText(), "after");
        QVERIFY(dismiss->isHidden());
    }

    void messagesNeitherRepeatNorPileUp()
    {
        using K = MessageBar::Kind;
        QMainWindow window;
        MessageBar bar(&window);
        // Reads what shows, withdraws it and repeats until nothing shows. The result is the
        // messages in showing order, as long as withdrawing the showing message brings in the next
        // at once.
        const auto playOut = [&bar] {
            QStringList shown;
            for (QString text = bar.currentText(); !text.isEmpty(); text = bar.currentText()) {
                shown.append(text);
                bar.withdraw(text);
            }
            return shown;
        };

        // A repeat of the message showing or of one waiting is dropped; another kind is not a repeat.
        for (int i = 0; i < 3; ++i) {
            bar.show("Processing...", K::info, 1h);
            bar.show("Saved", K::success, 1h);
        }
        bar.show("Saved", K::error, 1h);
        // The first "Processing..." shows and the first success "Saved" waits. The other four
        // calls repeat one of them and are dropped, and the error "Saved" also waits: two in all.
        QCOMPARE(bar.pending(), 2);
        // Progress taken back leaves the queue, and closes when it is showing.
        bar.show("Processing...", K::info, 1h);
        bar.withdraw("Processing...");
        QCOMPARE(bar.currentText(), "Saved");
        QCOMPARE(bar.pending(), 1);
        // One call removes both the showing success "Saved" and the waiting error "Saved", leaving
        // nothing showing and nothing waiting.
        bar.withdraw("Saved");
        QCOMPARE(bar.currentText(), QString());
        QCOMPARE(bar.pending(), 0);

        // A few wait; the oldest that is not an error gives way, and no error ever does.
        bar.show("showing", K::info, 1h);
        for (const char *text : {"e1", "i1", "e2", "i2", "i3", "e3", "e4", "i4", "e5"})
            bar.show(text, text[0] == 'e' ? K::error : K::info, 1h);
        // The expected list keeps all five errors in order and none of the four infos, though some
        // infos were queued before later errors.
        QCOMPARE(playOut(), (QStringList{"showing", "e1", "e2", "e3", "e4", "e5"}));
    }
};

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
