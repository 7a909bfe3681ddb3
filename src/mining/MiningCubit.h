#pragma once

#include "platform/Cubit.h"

#include <variant>

struct MiningInitial {};
using MiningState = std::variant<MiningInitial>;

// Registered for the whole application; its only state is MiningInitial.
class MiningCubit : public Cubit<MiningState> {
    Q_OBJECT
public:
    explicit MiningCubit(QObject *parent = nullptr) : Cubit(MiningInitial{}, parent) {}
};
