#pragma once

#include <QWidget>

// Stands in for a view of a later subsystem: a title (may be empty) above "not available".
class NotAvailableView : public QWidget
{
    Q_OBJECT
public:
    NotAvailableView(const QString &objectName, const QString &title, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    [[nodiscard]] QString title() const;

private:
    class QLabel *m_title = nullptr;
};
