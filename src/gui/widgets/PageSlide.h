#pragma once

#include <chrono>

class QStackedWidget;

// Shows page `index` of `stack` at once and slides it in from the right over `duration`, the
// old page leaving to the left (ease-in-out). Only the picture moves: the new page takes input
// and focus from the start.
void slideToPage(QStackedWidget *stack, int index, std::chrono::milliseconds duration);
