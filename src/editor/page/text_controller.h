#pragma once

#include "document/change_notifier.h"

#include <QString>

// The text of a single-line field (the note title, the note-link picker's search), shared
// between the editor state and the field's view. Notifies when the text changes.
class TextController : public ChangeNotifier
{
public:
    explicit TextController(QString text = QString()) : m_text(std::move(text)) {}

    [[nodiscard]] const QString &text() const { return m_text; }
    void setText(const QString &text)
    {
        if (text == m_text)
            return;
        m_text = text;
        notifyListeners();
    }

private:
    QString m_text;
};
