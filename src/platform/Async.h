#pragma once

#include <QCoroTask>

// Starts `task` without waiting for it. A failure nobody awaits would be lost, so it is
// written to the diagnostic output instead.
void startDetached(QCoro::Task<void> task);
