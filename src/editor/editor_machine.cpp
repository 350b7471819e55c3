#include "editor/editor_machine.h"

#include "store/device.h"
#include "store/entity.h"

namespace {
double numberOf(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}
} // namespace

EditorMachine::EditorMachine(QObject *parent)
    : QObject(parent)
    , m_width(numberOf(Device::info().value(QStringLiteral("width"))))
    , m_height(numberOf(Device::info().value(QStringLiteral("height"))))
{
}

EditorMachine::~EditorMachine() = default;

void EditorMachine::setIsInit()
{
    m_isInit = true;
    m_noteId.clear();
    emit changed();
}

void EditorMachine::reInit(const Entity *entity)
{
    m_noteId = entity ? entity->id : QString();
    // A note stored with the relation view opens as text.
    const QString mode = entity ? entity->mode : QStringLiteral("TEXT");
    m_mode = (mode == QLatin1String("PAINT") || mode == QLatin1String("FLOW")
              || mode == QLatin1String("MIND"))
        ? mode
        : QStringLiteral("TEXT");
}

void EditorMachine::reInitDone(bool isNeedRefresh)
{
    m_isInit = false;
    if (isNeedRefresh)
        emit changed();
}

void EditorMachine::flushPendingSaves()
{
    // Nothing is pending until the note editor keeps an open document.
}
