#include "gui/accounts/WordFieldChain.h"

#include "services/RecoveryPhrase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStringListModel>
#include <QStyle>

namespace {
const char *const kMarkProperty = "notARecoveryWord";
} // namespace

WordFieldChain::WordFieldChain(QVector<QLineEdit *> fields, QObject *parent)
    : QObject(parent), m_fields(std::move(fields)), m_lengths(m_fields.size(), 0)
{
    // One model for every field's completer; each field has its own completer, so a popup and
    // its signals never belong to two fields.
    auto *model = new QStringListModel(RecoveryPhrase::wordList(), this);
    for (int i = 0; i < m_fields.size(); ++i) {
        QLineEdit *field = m_fields[i];
        field->installEventFilter(this);
        field->setProperty(kMarkProperty, false);
        auto *completer = new QCompleter(model, this);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
        completer->setMaxVisibleItems(6);
        field->setCompleter(completer);
        // While the popup shows, the keyboard reaches the popup, not the field.
        completer->popup()->installEventFilter(this);
        completer->popup()->setObjectName(QStringLiteral("wordSuggestions%1").arg(i + 1));
        completer->popup()->setAccessibleName(tr("Suggested words"));
        completer->popup()->setProperty("suggestions", true);
        // A suggestion clicked ends the word like Tab; queued, after the field takes the text.
        connect(completer, qOverload<const QString &>(&QCompleter::activated), this, [this, i] { moveOn(i); },
                Qt::QueuedConnection);
        m_completers.append(completer);
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) {
            m_typedInto = i;
            onEdited(i, text);
        });
        // After textEdited, so onEdited still sees the length before the change.
        connect(field, &QLineEdit::textChanged, this, [this, i](const QString &text) { onChanged(i, text); });
    }
    // Focus leaving a field ends its word, however it left.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *) {
        const int index = m_fields.indexOf(qobject_cast<QLineEdit *>(old));
        if (index >= 0) {
            hideSuggestions(index);
            updateMark(index, true);
        }
    });
}

QStringList WordFieldChain::words() const
{
    QStringList words;
    for (const QLineEdit *field : m_fields)
        words.append(field->text().trimmed());
    return words;
}

bool WordFieldChain::holdsValidPhrase() const
{
    return RecoveryPhrase::isValid(words());
}

void WordFieldChain::markWords()
{
    for (int i = 0; i < m_fields.size(); ++i) {
        hideSuggestions(i);
        updateMark(i, true);
    }
}

QString WordFieldChain::markDescription(int index) const
{
    return m_fields[index]->property(kMarkProperty).toBool() ? tr("not a recovery word") : QString();
}

QString WordFieldChain::invalidPhraseMessage()
{
    return tr("These words are not a valid recovery phrase. Check their order and spelling.");
}

bool WordFieldChain::eventFilter(QObject *watched, QEvent *event)
{
    int index = m_fields.indexOf(qobject_cast<QLineEdit *>(watched));
    // A popup is a window of its own: it would stay when its field's page goes.
    if (event->type() == QEvent::Hide && index >= 0)
        hideSuggestions(index);
    if (event->type() != QEvent::KeyPress)
        return false;
    bool atPopup = false;
    for (int i = 0; index < 0 && i < m_completers.size(); ++i)
        if (m_completers[i]->popup() == watched) {
            index = i;
            atPopup = true;
        }
    if (index < 0)
        return false;
    // Keys typed fast can reach a popup's window after Space closed it: the window system routed
    // them there. The completer would hand them to its own field; they belong where the focus is.
    if (atPopup && !suggesting(index)) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || focus == watched)
            return false;
        QCoreApplication::sendEvent(focus, event);
        return true;
    }
    const auto *key = static_cast<QKeyEvent *>(event);
    switch (key->key()) {
    case Qt::Key_Tab:
        if (!suggesting(index) || key->modifiers() != Qt::NoModifier)
            return false;
        [[fallthrough]];
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (suggesting(index))
            takeSuggestion(index);
        [[fallthrough]];
    case Qt::Key_Space:
        if (!m_fields[index]->text().trimmed().isEmpty())
            moveOn(index);
        return true;
    default:
        return false;
    }
}

void WordFieldChain::onEdited(int index, const QString &text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    const bool arrivedWhole = text.size() - m_lengths[index] > 1;
    if (!text.contains(whiteSpace)) {
        emit edited(index);
        if (arrivedWhole)
            moveOn(index);
        return;
    }
    const QStringList words = text.split(whiteSpace, Qt::SkipEmptyParts);
    int last = index;
    m_fields[index]->setText(words.value(0));
    emit edited(index);
    for (int i = 1; i < words.size() && index + i < m_fields.size(); ++i) {
        last = index + i;
        m_fields[last]->setText(words[i]);
        emit edited(last);
    }
    if (words.isEmpty())
        return;
    if (last + 1 < m_fields.size())
        moveOn(last);
    else
        m_fields[last]->setFocus(Qt::TabFocusReason);
}

void WordFieldChain::onChanged(int index, const QString &text)
{
    m_lengths[index] = text.size();
    const bool typed = m_typedInto == index;
    m_typedInto = -1;
    // A text set from outside while the field is not being typed in arrives finished.
    updateMark(index, !typed && !m_fields[index]->hasFocus());
}

void WordFieldChain::takeSuggestion(int index)
{
    QLineEdit *field = m_fields[index];
    const QModelIndex chosen = m_completers[index]->popup()->currentIndex();
    const QString suggestion = chosen.isValid() ? chosen.data().toString()
                                                : RecoveryPhrase::completions(field->text().trimmed()).value(0);
    if (!suggestion.isEmpty() && suggestion != field->text())
        field->setText(suggestion);
}

void WordFieldChain::moveOn(int index)
{
    hideSuggestions(index);
    updateMark(index, true);
    if (index + 1 < m_fields.size())
        m_fields[index + 1]->setFocus(Qt::TabFocusReason);
}

void WordFieldChain::hideSuggestions(int index)
{
    if (suggesting(index))
        m_completers[index]->popup()->hide();
}

bool WordFieldChain::suggesting(int index) const
{
    return m_completers[index]->popup()->isVisible();
}

void WordFieldChain::updateMark(int index, bool finished)
{
    QLineEdit *field = m_fields[index];
    const QString word = field->text().trimmed();
    const bool wrong = !word.isEmpty() && !RecoveryPhrase::isWord(word);
    const bool marked = field->property(kMarkProperty).toBool();
    if (wrong == marked || (wrong && !finished))
        return;
    field->setProperty(kMarkProperty, wrong);
    field->setAccessibleDescription(markDescription(index));
    // The style sheet reads the property only when the field is polished again.
    field->style()->unpolish(field);
    field->style()->polish(field);
}
