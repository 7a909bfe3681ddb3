/*
 * Maps each NodeOutcome kind to a translated sentence and to a tone name. notAsked, and any value
 * the switch does not list, falls to the text after it. refused and failed share the "danger"
 * tone, and any unlisted value gets it too.
 */
#include "gui/widgets/NodeOutcomeText.h"

#include "services/NodeList.h"

#include <QCoreApplication>

// The texts keep the context they are translated under.
QString nodeOutcomeText(const NodeOutcome &outcome)
{
    switch (outcome.kind) {
    case NodeOutcome::Kind::answered:
        return QCoreApplication::translate("NodeStatusScreen", "answered in %1 ms").arg(outcome.milliseconds);
    case NodeOutcome::Kind::refused:
        return QCoreApplication::translate("NodeStatusScreen", "refused with status %1").arg(outcome.status);
    case NodeOutcome::Kind::failed:
        return QCoreApplication::translate("NodeStatusScreen", "failed: %1").arg(outcome.error);
    case NodeOutcome::Kind::notAsked:
        break;
    }
    return QCoreApplication::translate("NodeStatusScreen", "not yet asked");
}

const char *nodeOutcomeTone(const NodeOutcome &outcome)
{
    switch (outcome.kind) {
    case NodeOutcome::Kind::answered:
        return "success";
    case NodeOutcome::Kind::notAsked:
        // A node not yet asked is neither success nor failure, so it is shown faint.
        return "faint";
    case NodeOutcome::Kind::refused:
    case NodeOutcome::Kind::failed:
        break;
    }
    return "danger";
}
