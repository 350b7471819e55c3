#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// One row of the settings page: a title (14 px, bold), an optional subtitle (12 px) and, on the
// right, an action text with an arrow that runs the row's handler unless the row is disabled. A
// click anywhere on the row runs it too.
// The version row uses `rightText` instead: a fixed text and no action.
class SettingFormRow : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString title;
        QString subtitle;
        QString actionText;
        bool enabled = true;
        bool showArrow = true;
        QString rightText; // a fixed text instead of the action
        std::function<void()> onTap;
    };

    explicit SettingFormRow(Options options, QWidget *parent = nullptr);

    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    [[nodiscard]] QString actionText() const;
    [[nodiscard]] QString rightText() const { return m_options.rightText; }
    [[nodiscard]] bool isTappable() const { return m_options.enabled && m_options.onTap && m_options.rightText.isEmpty(); }
    // What a tap on the right-hand part does.
    void tap();
    [[nodiscard]] QPushButton *actionButton() const { return m_action; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Options m_options;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QPushButton *m_action = nullptr;
};
