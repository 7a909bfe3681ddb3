/*
 * Shows a wrapped, muted note on what the diagnostics report contains, then the copy and save
 * buttons of a DiagnosticsButtons the section creates, both styled as outlined. The section
 * neither copies nor saves anything; buttons() hands the buttons to whoever answers their clicks.
 */
#include "gui/settings/DiagnosticsSection.h"

#include "gui/settings/SettingsControls.h"
#include "gui/widgets/DiagnosticsButtons.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DiagnosticsSection::DiagnosticsSection(QWidget *parent) : QWidget(parent), m_buttons(new DiagnosticsButtons)
{
    setObjectName(QStringLiteral("diagnosticsSection"));
    QVBoxLayout *layout = SettingsControls::bodyLayout(this);
    QLabel *note = SettingsControls::muted(
        "diagnosticsText", tr("A report to send when asking for help: the versions, the settings, what each node last "
                              "answered, the mining programs and the recent log lines. Keys, recovery words and "
                              "passwords are never in it; addresses are shortened."));
    note->setWordWrap(true);
    layout->addWidget(note);
    // Secondary to the sections above: outlined.
    SettingsControls::dress(m_buttons->copyButton(), true);
    SettingsControls::dress(m_buttons->saveButton(), true);
    // Adding the buttons to the layout makes them children of this section; they were created
    // without a parent.
    layout->addWidget(m_buttons);
}
