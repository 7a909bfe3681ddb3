#pragma once

#include <QObject>
#include <QStringList>
#include <QVector>

class QCompleter;
class QLineEdit;

// Typing a recovery phrase into a row of fields, one word each. Space, Enter and Tab end a word
// and move on (a space never enters a field); a text that arrives whole, pasted or committed by an
// input method, moves on too, and one that holds several words spreads them over the fields that
// follow. The words are read from the fields themselves, so a text set by a screen reader counts.
//
// Each field offers the list words that start with what it holds; Tab or Enter takes the chosen
// one, else the first. A finished word that is not a list word is marked (the dynamic property
// "notARecoveryWord", drawn by the stylesheet, and an accessible description) until it is fixed.
class WordFieldChain : public QObject {
    Q_OBJECT
public:
    WordFieldChain(QVector<QLineEdit *> fields, QObject *parent);

    // Every field's text, trimmed.
    QStringList words() const;
    // Whether words() is a recovery phrase: 24 list words with a matching checksum.
    bool holdsValidPhrase() const;
    // Ends every word, as a screen does before it reads them: suggestions close, and each word
    // that is not a list word is marked.
    void markWords();
    // The field's accessible description from its mark: empty when unmarked.
    QString markDescription(int index) const;

    // What a screen shows when holdsValidPhrase() is false.
    static QString invalidPhraseMessage();

signals:
    // The user changed field `index` (by typing, pasting or a spread from an earlier field).
    void edited(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onEdited(int index, const QString &text);
    void onChanged(int index, const QString &text);
    void takeSuggestion(int index);
    void moveOn(int index);
    void hideSuggestions(int index);
    bool suggesting(int index) const;
    // `finished`: the word is complete, so it may be marked; else a mark can only go.
    void updateMark(int index, bool finished);

    QVector<QLineEdit *> m_fields;
    QVector<QCompleter *> m_completers;
    QVector<qsizetype> m_lengths; // each field's length before its latest change
    int m_typedInto = -1;         // the field just typed into, until its textChanged
};
