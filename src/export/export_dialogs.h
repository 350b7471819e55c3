#pragma once

#include "workspace/choice_dialog.h"

#include <QString>

#include <functional>

class RadioSelectList;

// The file-type dialog of the single-note export: "markdown" or "txt", Cancel and Save. Save
// hands over an empty name (the note's own name is used) and "md" or "txt". Exactly one of the
// two handlers runs, once; closing it without a button counts as Cancel.
class ExportDialog : public ChoiceDialog
{
    Q_OBJECT
public:
    ExportDialog(std::function<void(const QString &name, const QString &type)> onSubmit,
                 std::function<void()> onCancel, QWidget *parent = nullptr);
    static ExportDialog *ask(QWidget *anchor, std::function<void(const QString &, const QString &)> onSubmit,
                             std::function<void()> onCancel);

    [[nodiscard]] RadioSelectList *list() const { return m_list; }

protected:
    void runSubmit() override;

private:
    int m_index = 0;
    RadioSelectList *m_list = nullptr;
    std::function<void(const QString &, const QString &)> m_onSubmit;
};

// The background dialog of the image export: "Default" or "Transparent", the size tip beneath,
// Cancel and Save. Save hands over the background index, `defaultName` and "png".
class ExportImgDialog : public ChoiceDialog
{
    Q_OBJECT
public:
    ExportImgDialog(const QString &defaultName, const QString &tipText,
                    std::function<void(int background, const QString &name, const QString &extension)> onSubmit,
                    std::function<void()> onCancel, QWidget *parent = nullptr);
    static ExportImgDialog *ask(QWidget *anchor, const QString &defaultName, const QString &tipText,
                                std::function<void(int, const QString &, const QString &)> onSubmit,
                                std::function<void()> onCancel);

    [[nodiscard]] RadioSelectList *list() const { return m_list; }

protected:
    void runSubmit() override;

private:
    int m_index = 0;
    QString m_name;
    RadioSelectList *m_list = nullptr;
    std::function<void(int, const QString &, const QString &)> m_onSubmit;
};
