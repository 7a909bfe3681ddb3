/*
 * Shows the phrase words as numbered plain-text labels in a wrapping flow layout, and keeps the
 * word list for copying. setWords replaces all the labels. clear and the destructor blank each
 * label's text before deleting it. copyWords joins the words with spaces and hands them to
 * copySecret with the grid's clear-after time.
 */
#include "gui/widgets/PhraseWordGrid.h"

#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/SecretClipboard.h"
#include "gui/widgets/Theme.h"

PhraseWordGrid::PhraseWordGrid(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("phraseGrid"));
    new FlowLayout(this, 10);
}

PhraseWordGrid::~PhraseWordGrid()
{
    clear();
}

void PhraseWordGrid::setWords(const QStringList &words)
{
    // For an identical list the existing labels stay and nothing is rebuilt.
    if (words == m_words)
        return;
    clear();
    m_words = words;
    for (int i = 0; i < words.size(); ++i) {
        // Object names count from 1, so the third word gets phraseWord3 and shows "3. word".
        auto *word = Theme::label(qPrintable(QStringLiteral("phraseWord%1").arg(i + 1)),
                                  QStringLiteral("%1. %2").arg(i + 1).arg(words[i]), Theme::Text::body, this);
        word->setWordWrap(false);
        word->setProperty("cell", QStringLiteral("word"));
        layout()->addWidget(word);
        m_labels.append(word);
    }
}

void PhraseWordGrid::clear()
{
    // setText drops the label's copy of the word before the label itself goes.
    for (QLabel *word : std::as_const(m_labels)) {
        word->setText(QString());
        delete word;
    }
    m_labels.clear();
    m_words.clear();
}

void PhraseWordGrid::copyWords(MessageBar &messages) const
{
    copySecret(m_words.join(QLatin1Char(' ')), kClearAfter);
    messages.show(tr("Recovery phrase copied to clipboard"), MessageBar::Kind::info);
}

void PhraseWordGrid::describeCopyButton(QWidget *button)
{
    // %n with the count selects the plural form; 60 gives "60 seconds".
    const QString hint = tr("The copied phrase is cleared from the clipboard after %n seconds.", nullptr,
                            int(kClearAfter.count()));
    button->setToolTip(hint);
    button->setAccessibleDescription(hint);
}
