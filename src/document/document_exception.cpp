/*
 * Stores the message also as UTF-8, so that the pointer from what() stays valid as long as the
 * exception lives.
 */
#include "document/document_exception.h"

DocumentException::DocumentException(QString message)
    : m_message(std::move(message)), m_utf8(m_message.toUtf8())
{
}

DocumentException::~DocumentException() = default;
