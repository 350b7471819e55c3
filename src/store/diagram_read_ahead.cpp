#include "store/diagram_read_ahead.h"

DiagramTextRead::~DiagramTextRead() = default;

namespace {

DiagramTextReader &installedReader()
{
    static DiagramTextReader reader;
    return reader;
}

} // namespace

void setDiagramTextReader(DiagramTextReader reader)
{
    installedReader() = std::move(reader);
}

const DiagramTextReader &diagramTextReader()
{
    return installedReader();
}

DiagramReadAhead::DiagramReadAhead(QString text, std::shared_ptr<DiagramTextRead> read)
    : m_text(std::move(text))
    , m_read(std::move(read))
{
}

std::shared_ptr<DiagramTextRead> DiagramReadAhead::take(const QString &text)
{
    // The same data: comparing the characters would cost a good part of what reading ahead saves.
    if (text.constData() != m_text.constData() || text.size() != m_text.size())
        return nullptr;
    const std::lock_guard<std::mutex> locker(m_lock);
    return std::exchange(m_read, nullptr);
}
