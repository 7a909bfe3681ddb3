/*
 * Offers Dark, Light and System in a drop-down, each item carrying its Theme::Choice as data,
 * preselected from the stored preference. Picking one applies it at once, writes it to the
 * preference store, and reports on the message bar if syncing fails.
 */
#include "gui/settings/ThemeSection.h"

#include "gui/settings/SettingsControls.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/Theme.h"
#include "platform/PreferenceStore.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using namespace SettingsControls;

ThemeSection::ThemeSection(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("themeSection"));
    QVBoxLayout *layout = bodyLayout(this);
    m_choice = choiceBox("themeCombo", tr("Theme"));
    m_choice->addItem(tr("Dark"), int(Theme::Choice::dark));
    m_choice->addItem(tr("Light"), int(Theme::Choice::light));
    m_choice->addItem(tr("System"), int(Theme::Choice::system));
    // findData gives -1 when the stored value matches no item; qMax turns that into index 0, Dark.
    m_choice->setCurrentIndex(qMax(0, m_choice->findData(int(Theme::stored(m_context.registry.context().preferences)))));
    auto *row = new QHBoxLayout;
    row->addWidget(m_choice);
    row->addStretch();
    layout->addLayout(row);
    // activated fires only on the user's pick, not on the setCurrentIndex above. Building the
    // section therefore applies and stores nothing.
    connect(m_choice, &QComboBox::activated, this, &ThemeSection::choose);
}

void ThemeSection::choose(int index)
{
    const auto choice = Theme::Choice(m_choice->itemData(index).toInt());
    // Shown at once; kept for the next start.
    Theme::choose(choice);
    PreferenceStore &preferences = m_context.registry.context().preferences;
    Theme::store(preferences, choice);
    // The theme stays applied even when syncing fails; only the failure to save it is reported.
    if (!preferences.sync())
        m_context.messages.show(tr("The theme could not be saved."), MessageBar::Kind::error);
}
