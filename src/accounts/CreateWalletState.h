#pragma once

#include "platform/Cubit.h"

#include <QString>

// The account controller's state; an equal state is not announced again.
enum class CreateWalletState { initial, loading, keysCreated, phraseKeyCreated, success, failure };

template<>
inline constexpr bool kSkipsEqualStates<CreateWalletState> = true;

// "CreateWalletState.success" and so on.
QString stateName(CreateWalletState state);
