#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;

// The open note's tags as chips ("#" and the tag, with a clear icon), in the note's order.
class TagChipRow : public QWidget
{
    Q_OBJECT
public:
    explicit TagChipRow(QWidget *parent = nullptr);
    void setTags(const QStringList &tags);
    [[nodiscard]] const QStringList &tags() const { return m_tags; }
    // The chip texts as shown ("#tag").
    [[nodiscard]] QStringList chipTexts() const;

signals:
    void removeRequested(const QString &tag);

private:
    QHBoxLayout *m_row = nullptr;
    QStringList m_tags;
};
