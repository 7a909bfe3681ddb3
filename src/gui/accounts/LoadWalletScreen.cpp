/*
 * Builds the restore screen: a paste row, a grid of 24 word fields tied together by a
 * WordFieldChain, and a submit button with a spinner inside it. Paste normalises the clipboard
 * text and spreads it over the fields. Submit checks for empty fields, then the chain's phrase
 * check, then repeats, and hands the lower-cased words to the CreateWalletCubit. The screen
 * follows the cubit's changed signal: a created key opens the wallet, a failure shows an error,
 * and a held key raises the ReplaceKeyQuestion. m_fieldErrors maps a field index to its message,
 * and showFieldErrors repaints every cell from it.
 */
#include "gui/accounts/LoadWalletScreen.h"

#include "accounts/CreateWalletCubit.h"
#include "gui/accounts/ReplaceKeyQuestion.h"
#include "gui/accounts/WordFieldChain.h"
#include "gui/widgets/FlowLayout.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/ScreenScaffold.h"
#include "gui/widgets/ScreenStack.h"
#include "gui/widgets/Spinner.h"
#include "gui/widgets/Theme.h"
#include "platform/Async.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>

using namespace std::chrono_literals;

namespace {
// kColumnWidth caps the scaffold's column; kMaxWordWidth caps each word cell in resizeEvent.
constexpr int kColumnWidth = 720;
constexpr int kMaxWordWidth = 120;

// Both section headings share this styling: body text, marked strong and section-sized through
// widget properties.
QLabel *sectionTitle(const char *objectName, const QString &text)
{
    auto *label = Theme::label(objectName, text, Theme::Text::body);
    label->setProperty("strong", true);
    label->setProperty("textSize", QStringLiteral("section"));
    return label;
}

// Every run of white space becomes one space; the ends are trimmed and the case lowered.
QString normalisePhrase(const QString &text)
{
    // Static, so it is compiled once; with Unicode properties \s also matches white space beyond
    // ASCII.
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Trimming comes first, so the ends leave no empty word for a later split: "  Apple\tBANANA\n"
    // becomes "apple banana".
    return text.trimmed().toLower().replace(whiteSpace, QStringLiteral(" "));
}
} // namespace

// The cubit is looked up once, and the reference is kept for the screen's whole life.
LoadWalletScreen::LoadWalletScreen(ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_cubit(context.registry.get<CreateWalletCubit>())
{
    setObjectName(QStringLiteral("loadWalletScreen"));
    // The foot leaves room for the window's message bar below the button.
    ScreenScaffold scaffold(this, {.title = tr("Load Existing Wallet"),
                                   .back = [this] { m_context.navigator.pop(); },
                                   .maxWidth = kColumnWidth,
                                   .margins = {24, 16, 24, 80}});
    QVBoxLayout *column = scaffold.column();
    column->addWidget(Theme::label("loadTitle", tr("Verify Secret Recovery Keys"), Theme::Text::headline));
    column->addSpacing(8);
    auto *line = Theme::label("loadText", tr("Enter your 24-word recovery phrase in the correct order."), Theme::Text::body);
    Theme::tone(line, "muted");
    column->addWidget(line);
    column->addSpacing(32);
    column->addWidget(buildPasteSection());
    column->addSpacing(32);
    column->addWidget(buildWordSection());
    column->addSpacing(32);
    column->addWidget(_buildSubmitButton());
    column->addStretch();

    // Connected before showSubmitState, so the button starts out matching the cubit's present
    // state, including a load already running.
    connect(&m_cubit, &CubitBase::changed, this, &LoadWalletScreen::onCreateWalletState);
    showSubmitState();
}

LoadWalletScreen::~LoadWalletScreen()
{
    // A restore waiting on the question goes with the screen that asked it.
    disconnect(&m_cubit, nullptr, this, nullptr);
    // The disconnect comes first, so any state change this call causes no longer reaches
    // onCreateWalletState while the screen is torn down.
    m_cubit.keepHeldKey();
    // The words leave the widgets with the screen; setText also drops the undo history.
    m_pasteField->setText(QString());
    for (const WordCell &cell : std::as_const(m_cells))
        cell.field->setText(QString());
}

QWidget *LoadWalletScreen::buildPasteSection()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle("pasteTitle", tr("Paste Recovery Phrase")));
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    m_pasteField = new QLineEdit;
    Theme::name(m_pasteField, "pasteField", tr("Paste your 24-word phrase here"));
    m_pasteField->setPlaceholderText(tr("Paste your 24-word phrase here"));
    Theme::formField(m_pasteField);
    auto *paste = new QPushButton(tr("Paste"));
    Theme::name(paste, "pasteButton", tr("Paste"));
    paste->setProperty("shape", QStringLiteral("beside"));
    // The button reads the clipboard, not the field; the field only shows the normalised result.
    connect(paste, &QPushButton::clicked, this, &LoadWalletScreen::_pasteAndFill);
    row->addWidget(m_pasteField, 1);
    row->addWidget(paste);
    layout->addLayout(row);
    return section;
}

QWidget *LoadWalletScreen::buildWordSection()
{
    auto *section = new QWidget;
    auto *layout = new QVBoxLayout(section);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(sectionTitle("wordsTitle", tr("Enter Recovery Words")));
    auto *grid = new QWidget;
    grid->setObjectName(QStringLiteral("wordGrid"));
    auto *flow = new FlowLayout(grid, 8);
    QVector<QLineEdit *> fields;
    // Cells are appended in order, so chain index i, m_cells[i] and m_fieldErrors key i all mean
    // the same word.
    for (int i = 0; i < kWordCount; ++i) {
        const WordCell cell = _buildWordField(i);
        flow->addWidget(cell.cell);
        m_cells.append(cell);
        fields.append(cell.field);
    }
    m_wordChain = new WordFieldChain(fields, this);
    // Editing a field clears only that field's error; QMap::remove returns the count it removed,
    // so a repaint happens only when there was one.
    connect(m_wordChain, &WordFieldChain::edited, this, [this](int index) {
        if (m_fieldErrors.remove(index))
            showFieldErrors();
    });
    layout->addWidget(grid);
    return section;
}

LoadWalletScreen::WordCell LoadWalletScreen::_buildWordField(int index)
{
    // Names and placeholders are 1-based: index 0 gives "wordField1" and "Word 1".
    const QString position = QString::number(index + 1);
    auto *cell = new QWidget;
    auto *layout = new QVBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *field = new QLineEdit;
    Theme::name(field, qPrintable(QStringLiteral("wordField%1").arg(position)), tr("Word %1").arg(position));
    field->setPlaceholderText(tr("Word %1").arg(position));
    field->setProperty("field", QStringLiteral("word"));
    auto *error = Theme::label(qPrintable(QStringLiteral("wordError%1").arg(position)), QString(), Theme::Text::small);
    Theme::tone(error, "danger");
    error->setProperty("textSize", QStringLiteral("note"));
    // Hidden until showFieldErrors gives it text.
    error->hide();
    layout->addWidget(field);
    layout->addWidget(error);
    layout->addStretch();

    return {cell, field, error};
}

QWidget *LoadWalletScreen::_buildSubmitButton()
{
    const QString label = tr("VERIFY AND LOAD WALLET");
    m_submitButton = new QPushButton(label);
    Theme::name(m_submitButton, "loadButton", label);
    m_submitButton->setMinimumHeight(56);
    m_submitButton->setProperty("shape", QStringLiteral("action"));
    // The layout inside the button centres the spinner on its face; showSubmitState clears the
    // text while busy, so the spinner shows alone.
    auto *inside = new QHBoxLayout(m_submitButton);
    m_submitSpinner = new Spinner(Theme::Token::onPrimary, 24, m_submitButton);
    m_submitSpinner->setObjectName(QStringLiteral("loadSpinner"));
    inside->addWidget(m_submitSpinner, 0, Qt::AlignCenter);
    m_submitSpinner->hide();
    connect(m_submitButton, &QPushButton::clicked, this, &LoadWalletScreen::_validateRecoveryPhrase);
    return m_submitButton;
}

void LoadWalletScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Four cells per row at most: a width of 400 gives 100 px each, while 800 gives 200, capped to
    // 120.
    const int wordWidth = qMin(width() / 4, kMaxWordWidth);
    for (const WordCell &cell : std::as_const(m_cells))
        cell.cell->setFixedWidth(wordWidth);
}

void LoadWalletScreen::_pasteAndFill()
{
    try {
        const QMimeData *clipboard = QGuiApplication::clipboard()->mimeData();
        if (!clipboard || !clipboard->hasText()) {
            _showError(tr("No text found in clipboard."));
            return;
        }
        // Empty clipboard text normalises to "", and that splits into one empty word, so it fails
        // the count below.
        const QString phrase = normalisePhrase(clipboard->text());
        const QStringList words = phrase.split(QLatin1Char(' '));
        // Anything but exactly 24 words, such as 12 or 25, changes no field.
        if (words.size() != kWordCount) {
            _showError(tr("Recovery phrase must contain exactly %n words.", nullptr, kWordCount));
            return;
        }
        for (int i = 0; i < kWordCount; ++i)
            m_cells[i].field->setText(words[i]);
        // The field shows the normalised phrase, with the cursor at its start so the first words
        // are visible.
        m_pasteField->setText(phrase);
        m_pasteField->setCursorPosition(0);
        // Every field is now filled, so earlier errors no longer hold.
        m_fieldErrors.clear();
        showFieldErrors();
        m_pasteField->clearFocus();
    } catch (const std::exception &) {
        _showError(tr("Error processing clipboard data"));
    }
}

void LoadWalletScreen::_validateRecoveryPhrase()
{
    // Guards against a second submit while this one runs.
    if (m_isValidating)
        return;
    m_isValidating = true;
    m_fieldErrors.clear();
    m_wordChain->markWords();
    // With m_isValidating set, the button now shows the spinner and ignores clicks.
    showSubmitState();
    try {
        QStringList normalised;
        // The loops below index 0 to 23, so they rely on words() giving one entry per field.
        for (const QString &word : m_wordChain->words())
            normalised.append(word.toLower());
        for (int i = 0; i < kWordCount; ++i)
            if (normalised[i].isEmpty())
                m_fieldErrors.insert(i, tr("Required"));
        // The chain's own phrase check only counts once every field is filled.
        const bool valid = m_fieldErrors.isEmpty() && m_wordChain->holdsValidPhrase();
        if (!m_fieldErrors.isEmpty())
            _showError(tr("Please fill in all words"));
        // A valid phrase may hold a word twice (about one in eight do); only a phrase that fails
        // its checksum is refused for a repeat, the likelier slip then.
        else if (!valid && QSet<QString>(normalised.cbegin(), normalised.cend()).size() < kWordCount)
            _showError(tr("Duplicate words detected in recovery phrase"));
        else if (!valid)
            _showError(WordFieldChain::invalidPhraseMessage()); // a mistyped phrase is still a secret: it stays here
        else
            startDetached(m_cubit.validatedPasskey(normalised));
    } catch (const std::exception &) {
        _showError(tr("An error occurred while validating the recovery phrase"));
    }
    m_isValidating = false;
    // If the wallet opened while this ran, the screen is leaving, and its widgets are left as they
    // are.
    if (!m_leaving) {
        showFieldErrors();
        showSubmitState();
    }
}

void LoadWalletScreen::onCreateWalletState()
{
    // Once leaving, later state changes are ignored.
    if (m_leaving)
        return;
    showSubmitState();
    switch (m_cubit.state()) {
    case CreateWalletState::phraseKeyCreated:
        // Set before createAccount and openWallet, so any state change they cause returns early
        // above.
        m_leaving = true;
        _showSuccess();
        m_cubit.createAccount();
        emit openWallet();
        break;
    case CreateWalletState::failure:
        _showError(tr("Invalid recovery phrase. Please try again."));
        break;
    case CreateWalletState::keyHeld:
        // The overlay sends its answer straight to the cubit; this screen hears of the result
        // through a later state change.
        ReplaceKeyQuestion::ask(this, m_cubit);
        break;
    default:
        break;
    }
}

void LoadWalletScreen::showFieldErrors()
{
    for (int i = 0; i < kWordCount; ++i) {
        const WordCell &cell = m_cells[i];
        const QString error = m_fieldErrors.value(i);
        // Repolishes only when the flag flips, so a repaint does not restyle all 24 fields.
        if (cell.field->property("wordError").toBool() != !error.isEmpty()) {
            cell.field->setProperty("wordError", !error.isEmpty());
            Theme::repolish(cell.field);
        }
        // With no error, the field's accessible description falls back to the chain's mark for
        // that word.
        cell.field->setAccessibleDescription(error.isEmpty() ? m_wordChain->markDescription(i) : error);
        cell.error->setText(error);
        cell.error->setVisible(!error.isEmpty());
    }
}

void LoadWalletScreen::showSubmitState()
{
    // Busy while this screen validates or while the cubit reports loading.
    const bool busy = m_isValidating || m_cubit.state() == CreateWalletState::loading;
    m_submitButton->setEnabled(!busy);
    m_submitButton->setText(busy ? QString() : tr("VERIFY AND LOAD WALLET"));
    m_submitButton->setAccessibleDescription(busy ? tr("Loading") : QString());
    m_submitSpinner->setVisible(busy);
}

void LoadWalletScreen::_showError(const QString &text)
{
    // Errors stay up for 4 s, and the success note for 2 s.
    m_context.messages.show(text, MessageBar::Kind::error, 4s);
}

void LoadWalletScreen::_showSuccess()
{
    m_context.messages.show(tr("Wallet loaded successfully!"), MessageBar::Kind::success, 2s);
}

QWidget *LoadWalletScreen::firstField() const
{
    // Empty until buildWordSection has run.
    return m_cells.isEmpty() ? nullptr : m_cells.first().field;
}
