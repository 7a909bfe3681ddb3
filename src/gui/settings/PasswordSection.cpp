/*
 * Lets the user change the local password. A button opens a form with current, new and repeated
 * fields, and refresh() enables saving only when PasswordRecord accepts the new password, both
 * copies match and no save is running. _save() gives the current and new text to
 * LocalPassword::change() and reports its outcome. closeForm() wipes all three fields and runs on
 * cancel, on success, on hide and on destruction.
 */
#include "gui/settings/PasswordSection.h"

#include "gui/settings/SettingsControls.h"
#include "gui/widgets/MessageBar.h"
#include "gui/widgets/Registry.h"
#include "gui/widgets/ScreenContext.h"
#include "gui/widgets/Theme.h"
#include "platform/Async.h"
#include "services/LocalPassword.h"
#include "services/PasswordRecord.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace SettingsControls;

PasswordSection::PasswordSection(ScreenContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    setObjectName(QStringLiteral("changePasswordSection"));
    QVBoxLayout *layout = bodyLayout(this);
    m_changePasswordButton = button("changePasswordButton", tr("Change password"));
    connect(m_changePasswordButton, &QPushButton::clicked, this, &PasswordSection::openForm);
    layout->addWidget(m_changePasswordButton, 0, Qt::AlignLeft);

    m_passwordForm = new QWidget;
    QVBoxLayout *form = bodyLayout(m_passwordForm);
    m_currentField = passwordField("currentPasswordField", tr("Current password"));
    m_newField = passwordField("newPasswordField", tr("New password"));
    m_repeatField = passwordField("repeatPasswordField", tr("Repeat new password"));
    for (QLineEdit *field : {m_currentField, m_newField, m_repeatField}) {
        // Every keystroke rechecks the mismatch note and the save button.
        connect(field, &QLineEdit::textChanged, this, &PasswordSection::refresh);
        // Return saves only when the button itself would, so it cannot skip refresh()'s
        // conditions.
        connect(field, &QLineEdit::returnPressed, this, [this] {
            if (m_saveButton->isEnabled())
                startDetached(_save());
        });
    }
    m_currentBox = Theme::captioned("currentPasswordCaption", m_currentField);
    form->addWidget(m_currentBox);
    form->addWidget(Theme::captioned("newPasswordCaption", m_newField));
    form->addWidget(Theme::captioned("repeatPasswordCaption", m_repeatField));
    // The rule of the create-password screen, said here because the button alone cannot say it.
    form->addWidget(muted("passwordRuleText",
                          tr("At least %n characters.", "", PasswordRecord::kMinimumLength)));
    m_mismatchNote = Theme::label("passwordMismatchText", tr("The new passwords do not match."), Theme::Text::small);
    Theme::tone(m_mismatchNote, "danger");
    form->addWidget(m_mismatchNote);
    m_saveButton = button("savePasswordButton", tr("Save password"));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { startDetached(_save()); });
    auto *cancel = button("cancelPasswordButton", tr("Cancel"), true);
    connect(cancel, &QPushButton::clicked, this, &PasswordSection::closeForm);
    form->addWidget(buttonRow({m_saveButton, cancel}));
    layout->addWidget(m_passwordForm);

    // The section starts with the form closed, showing only the change button.
    m_passwordForm->hide();
    refresh();
}

// Wipes the fields once more as the widget goes.
PasswordSection::~PasswordSection()
{
    closeForm();
}

void PasswordSection::hideEvent(QHideEvent *event)
{
    // Going back, or the wallet locking: no typed password stays behind.
    closeForm();
    QWidget::hideEvent(event);
}

void PasswordSection::openForm()
{
    // Without a record there is no current password to give.
    const bool recorded = m_context.registry.get<LocalPassword>().isSet();
    // With no record the current field is hidden and the focus starts on the new one.
    m_currentBox->setVisible(recorded);
    m_changePasswordButton->hide();
    m_passwordForm->show();
    refresh();
    (recorded ? m_currentField : m_newField)->setFocus(Qt::OtherFocusReason);
}

void PasswordSection::refresh()
{
    const QString fresh = m_newField->text();
    const QString repeated = m_repeatField->text();
    // The note waits until the repeat field has text, so it does not show while the user is still
    // on the new password.
    m_mismatchNote->setVisible(!repeated.isEmpty() && repeated != fresh);
    m_saveButton->setEnabled(!m_savingPassword && PasswordRecord::isAcceptable(fresh) && repeated == fresh);
}

QCoro::Task<void> PasswordSection::_save()
{
    // Guards Return and click alike against a second save and against a form refresh() would not
    // accept.
    if (m_savingPassword || !m_saveButton->isEnabled())
        co_return;
    LocalPassword &password = m_context.registry.get<LocalPassword>();
    // A form opened before a record existed has no current field; one appearing since is checked.
    if (password.isSet() && m_currentBox->isHidden()) {
        // Reopening shows the current field, so the user must fill it before saving.
        openForm();
        co_return;
    }
    QPointer<PasswordSection> self(this);
    ScreenContext &context = m_context;
    // Setting the flag then calling refresh() disables the button for the whole await.
    m_savingPassword = true;
    refresh();
    const PasswordChange outcome = co_await password.change(m_currentField->text(), m_newField->text());
    // A destroyed widget ends here with no message.
    if (!self)
        co_return;
    m_savingPassword = false;
    refresh();
    // A wrong current password keeps the form open with that field selected for retyping.
    if (outcome == PasswordChange::wrongPassword) {
        context.messages.show(tr("Incorrect password. Please try again."));
        m_currentField->setFocus(Qt::OtherFocusReason);
        m_currentField->selectAll();
        co_return;
    }
    if (outcome == PasswordChange::notStored) {
        context.messages.show(tr("The new password could not be saved. The password is unchanged."),
                              MessageBar::Kind::error);
        co_return;
    }
    // Success wipes and closes the form before the message and the saved() signal.
    closeForm();
    context.messages.show(tr("Your new password is saved."), MessageBar::Kind::success);
    emit saved();
}

void PasswordSection::closeForm()
{
    for (QLineEdit *field : {m_currentField, m_newField, m_repeatField})
        wipe(field);
    m_passwordForm->hide();
    m_changePasswordButton->show();
}
