#pragma once

#include <QObject>
#include <QString>

// The text of the global search field, kept by the note store so that the
// store can clear it (a tag row does). The field shows `text()` and writes
// back with setText().
class SearchFieldController : public QObject
{
    Q_OBJECT
public:
    explicit SearchFieldController(QObject *parent = nullptr);

    [[nodiscard]] QString text() const { return m_text; }
    void setText(const QString &text);
    void clear() { setText(QString()); }

signals:
    void textChanged(const QString &text);

private:
    QString m_text;
};
