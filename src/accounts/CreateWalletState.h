#pragma once

#include "platform/Cubit.h"

#include <QString>

// The account controller's state; an equal state is not announced again. keyHeld: the keyring
// holds another account's key, and the new one waits for replaceHeldKey() or keepHeldKey().
enum class CreateWalletState { initial, loading, keysCreated, phraseKeyCreated, keyHeld, success, failure };

template<>
inline constexpr bool kSkipsEqualStates<CreateWalletState> = true;

// "CreateWalletState.success" and so on.
QString stateName(CreateWalletState state);
