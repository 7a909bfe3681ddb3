#pragma once

#include <QStringList>
#include <QVector>
#include <QWidget>

#include <chrono>

class MessageBar;
class QLabel;

// A recovery phrase to write down: each word in a small box that reads its position ("1. word"),
// in a flow that wraps with the width. The words leave the labels with the grid or at clear().
class PhraseWordGrid : public QWidget {
    Q_OBJECT
public:
    explicit PhraseWordGrid(QWidget *parent = nullptr);
    ~PhraseWordGrid() override;

    // Rebuilds the boxes only when the words differ from those shown.
    void setWords(const QStringList &words);
    void clear();
    // Copies the words as a secret (cleared after kClearAfter) and says so in the message bar.
    void copyWords(MessageBar &messages) const;
    // The copy button tells how long the words stay (tooltip and accessible description): the
    // message of the copy itself is the short one.
    static void describeCopyButton(QWidget *button);
    static constexpr std::chrono::seconds kClearAfter{60};

private:
    QStringList m_words;
    QVector<QLabel *> m_labels;
};
