#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A broken precondition inside the document model. message() is the model's own message text;
// the operation that threw left its object unchanged. See README.md "Errors".
class DocumentException : public std::exception {
public:
    explicit DocumentException(QString message);
    ~DocumentException() override;

    const QString& message() const { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
