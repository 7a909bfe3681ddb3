#pragma once

#include <QString>

struct NodeOutcome;

// A node's last outcome in words, and the tone it is shown in (Theme::tone: "success", "faint" or
// "danger"); shared by every list of nodes.
QString nodeOutcomeText(const NodeOutcome &outcome);
const char *nodeOutcomeTone(const NodeOutcome &outcome);
