#pragma once

#include <QString>

// Text from a person or from outside, made fit for one line beside other text: each run of line
// breaks and other control characters becomes one space, the bidirectional embeddings,
// overrides, isolates and marks go (they would reorder what is drawn around them), and the ends
// are trimmed.
QString oneLine(const QString &text);
