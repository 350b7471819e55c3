#pragma once

#include <QString>

// The printing logger: log(tag, message) writes "[name] - tag: message" to the debug output.
class Logger {
public:
    explicit Logger(QString name) : m_name(std::move(name)) {}

    const QString& name() const { return m_name; }
    void log(const QString& tag, const QString& message) const;
    [[nodiscard]] QString format(const QString& tag, const QString& message) const;

private:
    QString m_name;
};
