#pragma once

#include <QString>

// The printing logger: log(tag, message) writes "[name] - tag: message" as a debug record of the
// "editor.document" category, which is off unless turned on (QT_LOGGING_RULES="editor.document.debug=true").
class Logger {
public:
    explicit Logger(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    void log(const QString& tag, const QString& message) const;
    [[nodiscard]] QString format(const QString& tag, const QString& message) const;

private:
    QString m_name;
};
