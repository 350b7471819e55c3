/*
 * Formats tagged messages and sends them to the document debug category.
 */
#include "document/logger.h"

#include "document/document_log.h"

QString Logger::format(const QString& tag, const QString& message) const
{
    return QStringLiteral("[") + m_name + QStringLiteral("] - ") + tag + QStringLiteral(": ") + message;
}

void Logger::log(const QString& tag, const QString& message) const
{
    // While the category is off, qCDebug skips the streamed expressions, so format costs nothing.
    qCDebug(lcDocument).noquote() << format(tag, message);
}
