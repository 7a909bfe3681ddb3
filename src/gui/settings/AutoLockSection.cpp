/*
 * Fills a combo box with the minute values from Settings::kAutoLockChoices, labels each with
 * periodText, and selects the idle watcher's current period. When the settings say the period
 * comes from the environment, the box is disabled and a note is added. Otherwise choose applies
 * the picked period to the idle watcher and then stores it in the preferences.
 */
#include "gui/settings/AutoLockSection.h"

#include "gui/settings/SettingsControls.h"
#include "gui/widgets/IdleWatcher.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "platform/PreferenceStore.h"
#include "services/Settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace SettingsControls;

namespace {
QString periodText(std::chrono::milliseconds period)
{
    // A zero or negative period means the wallet never locks.
    if (period <= std::chrono::milliseconds::zero())
        return AutoLockSection::tr("Off");
    // Without any catalogue loaded (as in the tests) nothing picks the English plural form, so
    // the source texts carry both.
    if (period.count() % 60'000 == 0) {
        const int minutes = int(period.count() / 60'000);
        return minutes == 1 ? AutoLockSection::tr("%n minute", "", minutes)
                            : AutoLockSection::tr("%n minutes", "", minutes);
    }
    // A period that is not a whole number of minutes is rounded up to whole seconds: 1500 ms gives
    // (1500 + 999) / 1000 = 2, and 1 ms gives 1.
    const int seconds = int((period.count() + 999) / 1000);
    return seconds == 1 ? AutoLockSection::tr("%n second", "", seconds) : AutoLockSection::tr("%n seconds", "", seconds);
}
} // namespace

AutoLockSection::AutoLockSection(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("autoLockSection"));
    QVBoxLayout *layout = bodyLayout(this);
    const QString sentence = tr("Lock the wallet after this long without input");
    m_choice = choiceBox("autoLockChoice", sentence);
    for (const int minutes : Settings::kAutoLockChoices)
        m_choice->addItem(periodText(std::chrono::minutes(minutes)), minutes);
    layout->addLayout(choiceRow("autoLockText", sentence, m_choice));

    const std::chrono::milliseconds period = m_context.idle.period();
    // A period that is not whole minutes cannot match any item, so it gets -1 at once; for example
    // 90,000 ms leaves a remainder of 30,000.
    int index = period.count() % 60'000 == 0 ? m_choice->findData(int(period.count() / 60'000)) : -1;
    if (m_context.registry.context().settings.autoLockFromEnvironment) {
        // The environment outranks the choice: show its period, which may be none of the choices.
        if (index < 0) {
            // This added item carries no data, so choose would skip it.
            m_choice->addItem(periodText(period));
            index = m_choice->count() - 1;
        }
        m_choice->setCurrentIndex(index);
        m_choice->setEnabled(false);
        layout->addWidget(muted("autoLockNote", tr("Set by ORVAN_AUTO_LOCK_MINUTES in the environment.")));
    } else {
        // An index of -1 leaves the box with no selection.
        m_choice->setCurrentIndex(index);
        connect(m_choice, &QComboBox::activated, this, &AutoLockSection::choose);
    }
}

void AutoLockSection::choose(int index)
{
    const QVariant minutes = m_choice->itemData(index);
    if (!minutes.isValid())
        return;
    // The period is applied before it is saved, so it stays in force even if the save fails.
    m_context.idle.setPeriod(std::chrono::minutes(minutes.toInt()));
    PreferenceStore &preferences = m_context.registry.context().preferences;
    preferences.setString(PrefKey::autoLockMinutes, QString::number(minutes.toInt()));
    if (!preferences.sync())
        m_context.messages.show(tr("The auto-lock period could not be saved; it holds until the wallet closes."),
                                MessageBar::Kind::error);
}
