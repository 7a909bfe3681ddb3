/*
 * Builds the overlay that asks whether to replace a key already held, and sends its answer back to
 * the controller: Replace starts replaceHeldKey detached, and Cancel calls keepHeldKey. The text
 * names the held account by a shortened address, or says it could not be read.
 */
#include "gui/accounts/ReplaceKeyQuestion.h"

#include "accounts/CreateWalletCubit.h"
#include "gui/widgets/ConfirmOverlay.h"
#include "platform/Async.h"

#include <QLabel>

ConfirmOverlay *ReplaceKeyQuestion::ask(QWidget *screen, CreateWalletCubit &cubit)
{
    auto *question = new ConfirmOverlay(screen, text(cubit.heldAddress()), tr("Replace"), tr("Cancel"));
    question->setObjectName(QStringLiteral("replaceKeyQuestion"));
    QObject::connect(question, &ConfirmOverlay::answered, screen, [&cubit](bool replace) {
        if (replace)
            startDetached(cubit.replaceHeldKey());
        else
            cubit.keepHeldKey();
    });
    return question;
}

QString ReplaceKeyQuestion::text(const QString &heldAddress)
{
    if (heldAddress.isEmpty())
        return tr("This computer holds the key of another account, whose address could not be read. Replace it?");
    return tr("This computer holds the key of account %1. Replace it?").arg(shortAddress(heldAddress));
}

QString ReplaceKeyQuestion::shortAddress(const QString &address)
{
    constexpr int kHead = 4, kTail = 2;
    // Seven characters or fewer are returned whole; "abcdefghij" becomes "abcd…ij".
    if (address.size() <= kHead + kTail + 1)
        return address;
    return address.left(kHead) + QChar(0x2026) + address.right(kTail);
}
