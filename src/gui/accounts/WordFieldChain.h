#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>

class QLineEdit;

// Typing a recovery phrase into a row of fields, one word each. Space, Enter and Tab end a word
// and move on (a space never enters a field); a text that arrives whole, pasted or committed by an
// input method, moves on too, and one that holds several words spreads them over the fields that
// follow. The words are read from the fields themselves, so a text set by a screen reader counts.
class WordFieldChain : public QObject {
    Q_OBJECT
public:
    WordFieldChain(QVector<QLineEdit *> fields, QObject *parent);

    // Every field's text, trimmed.
    QStringList words() const;

signals:
    // The user changed field `index` (by typing, pasting or a spread from an earlier field).
    void edited(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onEdited(int index, const QString &text);
    void moveOn(int index);

    QVector<QLineEdit *> m_fields;
    QVector<qsizetype> m_lengths; // each field's length before its latest change
};
