#pragma once

#include <QList>
#include <functional>
#include <QVariantMap>
#include <QWidget>

class QVBoxLayout;

// The read-only reference of the editing shortcuts at the route "/keymap": a header line and one
// line per tool of the editor's tool table, then undo and redo, each with its icon, its localised
// name, its key chord and, where there is one, the Markdown shorthand. It changes nothing.
class KeyMapPage : public QWidget
{
    Q_OBJECT
public:
    KeyMapPage(bool isPhone, std::function<void()> onBack, QWidget *parent = nullptr);

    // The rows shown: the tool table followed by undo and redo ({"type", "icon", "key", "md",
    // "name"}).
    [[nodiscard]] static QList<QVariantMap> rows();
    // The localised name shown for a tool type.
    [[nodiscard]] static QString nameOf(const QString &type);
    // The text run after the name: " : ", the chord, and " | " + Markdown when there is some, then " ".
    [[nodiscard]] static QString chordText(const QVariantMap &row);

    // Builds the lines again in the current language.
    void rebuild();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool m_isPhone;
    QWidget *m_column = nullptr;
    QVBoxLayout *m_lines = nullptr;
    class BackTitleBar *m_bar = nullptr;
};
