/*
 * Turns a topic's stored link into the starting values of the link dialog and carries the answer
 * back to the policy set. showTopicLinkDialog reads the link, reports the dialog as open and hands
 * LinkDialog two callbacks. Each callback checks the lifetime token first and reports the dialog
 * as closed last.
 */
#include "mind_editor/topic_link_dialog.h"

#include "diagram_editor/canvas_context/component_data.h"
#include "editor/pickers/link_dialog.h"
#include "l10n/s.h"
#include "mind_editor/mind_component_data.h"
#include "mind_editor/mind_policy_set.h"

#include <QPointer>
#include <QRegularExpression>

TopicLinkStart topicLinkStart(const QString &storedLink)
{
    TopicLinkStart start;
    if (storedLink.isEmpty())
        return start;
    // The scheme is looked for anywhere in the text, so a note link inside "[text](address)" keeps
    // kind 1 too.
    if (!storedLink.contains(QLatin1String("kavenda://")))
        start.kind = 0;
    static const QRegularExpression pattern(QStringLiteral("\\[.*\\]\\(.*\\)$"));
    if (pattern.match(storedLink).hasMatch()) {
        // Drops the outer "[" and ")" and splits at the middle: "[Home](page)" becomes
        // "Home](page", then "Home" and "page".
        const QStringList pieces = storedLink.mid(1, storedLink.size() - 2).split(QStringLiteral("]("));
        start.text = pieces.first();
        start.url = pieces.last();
    } else {
        start.url = storedLink;
    }
    return start;
}

void showTopicLinkDialog(MindPolicySet &policy, const QString &topicId, QWidget *parent)
{
    if (!policy.isInitialized())
        return;
    ComponentData *topic = policy.canvasReader().modelReader.getComponent(topicId);
    const MindComponentData *data = topic && topic->data ? topic->data->mindData() : nullptr;
    if (!data)
        return;
    const TopicLinkStart start = topicLinkStart(data->link);
    policy.onLinkDialogShow(true);
    // The policy set lives as long as the note's canvas; the dialog may outlive it.
    std::weak_ptr<bool> alive = policy.lifetime();
    // The callbacks keep this raw pointer, which may be used only after the check of alive.
    MindPolicySet *set = &policy;
    LinkDialog::Options options;
    options.text = start.text;
    options.hint = S::current().linkTip();
    options.url = start.url;
    options.kind = start.kind;
    options.onSubmit = [set, alive, topicId](const QString &text, const QString &url, int, std::optional<int>,
                                             std::optional<int>) {
        if (alive.expired())
            return;
        set->submitTopicLink(topicId, text, url);
        set->onLinkDialogShow(false);
    };
    options.onCancel = [set, alive] {
        if (!alive.expired())
            set->onLinkDialogShow(false);
    };
    LinkDialog::ask(parent, std::move(options));
}
