#include "document/logger.h"

#include <QDebug>

QString Logger::format(const QString& tag, const QString& message) const
{
    return QStringLiteral("[") + m_name + QStringLiteral("] - ") + tag + QStringLiteral(": ") + message;
}

void Logger::log(const QString& tag, const QString& message) const
{
    qDebug().noquote() << format(tag, message);
}
