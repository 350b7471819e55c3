#pragma once

#include <QString>

#include <utility>

class MindPolicySet;
class QWidget;

// What the link dialog of a topic opens with: the link text, the address and the kind (0 web
// link, 1 note link) read from the topic's stored link (empty: a new note link).
struct TopicLinkStart
{
    QString text;
    QString url;
    int kind = 1;
};
[[nodiscard]] TopicLinkStart topicLinkStart(const QString &storedLink);

// Opens the note editor's link dialog for a topic over `parent`; a confirmed link is stored on the
// topic. The policy's link-dialog callback hears true while the dialog is open and false after.
void showTopicLinkDialog(MindPolicySet &policy, const QString &topicId, QWidget *parent);
