#pragma once

#include <QString>

struct NodeOutcome;

// A node's last outcome in words, and the colour it is shown in; shared by every list of nodes.
QString nodeOutcomeText(const NodeOutcome &outcome);
QString nodeOutcomeColour(const NodeOutcome &outcome);
