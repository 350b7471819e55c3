#pragma once

#include "document/block_node.h"

// An attached file or audio recording. `src` is "{FILE}/name" optionally followed by "||size"
// and "||url"; `altText` the shown name.
class FileNode : public BlockNode {
public:
    FileNode(QString altText, QString id, QString src, bool isRecord = false);

    const QString& src() const { return m_src; }
    void setSrc(const QString& src);
    const QString& altText() const { return m_altText; }
    void setAltText(const QString& altText);
    double progress() const { return m_progress; }
    // A NaN always counts as a change.
    void setProgress(double progress);
    bool isLoading() const { return m_isLoading; }
    void setIsLoading(bool isLoading);
    // Still being recorded. Only switches off: setIsRecord(false) clears a set flag and notifies;
    // anything else changes nothing.
    bool isRecord() const { return m_isRecord; }
    void setIsRecord(bool isRecord);
    bool isRight() const { return m_isRight; }
    void setIsRight(bool isRight);

    QString typeName() const override { return QStringLiteral("FileNode"); }
    bool equals(const DocumentNode& other) const override;
    size_t hashCode() const override;

protected:
    QString binaryContent() const override { return m_src; }

private:
    QString m_altText;
    QString m_src;
    double m_progress = 0;
    bool m_isLoading = false;
    bool m_isRecord;
    bool m_isRight = true;
};
