#include "gui/accounts/WordFieldChain.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

WordFieldChain::WordFieldChain(QVector<QLineEdit *> fields, QObject *parent)
    : QObject(parent), m_fields(std::move(fields)), m_lengths(m_fields.size(), 0)
{
    for (int i = 0; i < m_fields.size(); ++i) {
        QLineEdit *field = m_fields[i];
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, i](const QString &text) { onEdited(i, text); });
        // After textEdited, so onEdited still sees the length before the change.
        connect(field, &QLineEdit::textChanged, this, [this, i](const QString &text) { m_lengths[i] = text.size(); });
    }
}

QStringList WordFieldChain::words() const
{
    QStringList words;
    for (const QLineEdit *field : m_fields)
        words.append(field->text().trimmed());
    return words;
}

bool WordFieldChain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int index = m_fields.indexOf(static_cast<QLineEdit *>(watched));
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (index < 0 || (key != Qt::Key_Space && key != Qt::Key_Return && key != Qt::Key_Enter))
        return false;
    if (!m_fields[index]->text().trimmed().isEmpty())
        moveOn(index);
    return true;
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

void WordFieldChain::moveOn(int index)
{
    if (index + 1 < m_fields.size())
        m_fields[index + 1]->setFocus(Qt::TabFocusReason);
}
