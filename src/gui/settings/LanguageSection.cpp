/*
 * Builds the language choice: a first item, "System language", with an empty code, then each
 * available language with its code as the item data. An environment variable that maps to a listed
 * language selects it and locks the box. Otherwise the stored code is selected, and choose stores
 * a new pick and reports whether it was saved.
 */
#include "gui/settings/LanguageSection.h"

#include "gui/settings/SettingsControls.h"
#include "gui/widgets/Language.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "platform/PreferenceStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace SettingsControls;

LanguageSection::LanguageSection(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("languageSection"));
    QVBoxLayout *layout = bodyLayout(this);
    const QString sentence = tr("The language of the wallet");
    m_choice = choiceBox("languageChoice", sentence);
    m_choice->addItem(tr("System language"), QString());
    // Each language under its own name, as the people who read it look for it.
    for (const Language::Option &option : Language::available())
        m_choice->addItem(option.nativeName, option.code);
    layout->addLayout(choiceRow("languageText", sentence, m_choice));

    // ORVAN_LANGUAGE outranks the choice when it names a language the wallet has.
    const int fromEnvironment = m_choice->findData(Language::codeOf(qEnvironmentVariable("ORVAN_LANGUAGE")));
    // The test is > 0, not >= 0, because index 0 is System language with its empty code. So an
    // environment value that maps to an empty code, or to one not in the list (-1), leaves the box
    // free.
    if (fromEnvironment > 0) {
        m_choice->setCurrentIndex(fromEnvironment);
        m_choice->setEnabled(false);
        layout->addWidget(muted("languageNote", tr("Set by ORVAN_LANGUAGE in the environment.")));
    } else {
        const QString stored = Language::stored(m_context.registry.context().preferences);
        // A stored code that is not in the list gives -1, which qMax turns into 0, System
        // language.
        m_choice->setCurrentIndex(qMax(0, m_choice->findData(stored)));
        connect(m_choice, &QComboBox::activated, this, &LanguageSection::choose);
    }
}

void LanguageSection::choose(int index)
{
    PreferenceStore &preferences = m_context.registry.context().preferences;
    Language::store(preferences, m_choice->itemData(index).toString());
    if (preferences.sync())
        m_context.messages.show(Language::changeNotice(), MessageBar::Kind::success);
    else
        m_context.messages.show(tr("The language could not be saved."), MessageBar::Kind::error);
}
