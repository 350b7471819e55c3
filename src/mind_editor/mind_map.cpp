/*
 * Hosts the mind map's canvas view as one focusable graphics item that paints nothing itself. A
 * listener on the canvas model calls refresh, which creates or deletes the child view as the root
 * topic comes and goes, while followScene ties its size to the scene rectangle. Keys reach
 * keyPressEvent through the item's focus or, for Tab, through the event filter on the scene, and
 * go on to the policy set. The set's requestKeyboard callback points back here, so the set has to
 * outlive this item.
 */
#include "mind_editor/mind_map.h"

#include "diagram_editor/diagram_editor.h"
#include "mind_editor/mind_policy_set.h"
#include "mind_editor/mind_topic_ids.h"
#include "mind_editor/topic_text_editor.h"

#include <QGraphicsScene>
#include <QKeyEvent>

MindMap::MindMap(DiagramEditorContext &context, MindPolicySet &policy, QGraphicsItem *parent)
    : QGraphicsObject(parent)
    , m_context(&context)
    , m_policy(policy)
{
    setFlag(ItemIsFocusable);
    setFlag(ItemHasNoContents);
    m_policy.requestKeyboard = [this] {
        if (scene())
            setFocus(Qt::MouseFocusReason);
    };
    setContext(context);
}

MindMap::~MindMap()
{
    if (m_filteredScene)
        m_filteredScene->removeEventFilter(this);
    // The callback captures `this`; emptied here, it cannot be called on a destroyed item.
    m_policy.requestKeyboard = nullptr;
    dropEditor();
}

void MindMap::dropEditor()
{
    // Uses the context still stored in m_context, so a context that is being replaced must exist
    // until setContext has passed this point. Key 0 means that no listener is registered.
    if (m_modelKey)
        m_context->canvasModel().removeListener(m_modelKey);
    m_modelKey = 0;
    delete m_editor;
    m_editor = nullptr;
}

void MindMap::setContext(DiagramEditorContext &context)
{
    dropEditor();
    m_context = &context;
    m_modelKey = ChangeNotifier::newListenerKey();
    m_context->canvasModel().addListener(m_modelKey, [this] { refresh(); });
    refresh();
}

void MindMap::refresh()
{
    const bool hasRoot = m_context->canvasModel().getComponent(kRootTopicId) != nullptr;
    if (hasRoot && !m_editor) {
        m_editor = new DiagramEditor(*m_context, this);
        m_editor->setPos(5, 5);
        // Passing the stored area again sizes the new view: 870 by 1168 for the default area of
        // 880 by 1258.
        setAreaSize(m_area);
    } else if (!hasRoot && m_editor) {
        delete m_editor;
        m_editor = nullptr;
    }
}

void MindMap::setAreaSize(QSizeF size)
{
    if (size != m_area)
        prepareGeometryChange();
    m_area = size;
    if (m_editor)
        m_editor->setCanvasSize(QSizeF(std::max(0.0, size.width() - 10), std::max(0.0, size.height() - 80 - 10)));
}

QRectF MindMap::boundingRect() const
{
    return QRectF(QPointF(), QSizeF(m_area.width(), std::max(0.0, m_area.height() - 80)));
}

void MindMap::keyPressEvent(QKeyEvent *event)
{
    if (!event->isAutoRepeat() && m_policy.handleKey(event->key(), event->modifiers())) {
        event->accept();
        return;
    }
    if (event->isAutoRepeat() && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Return
                                  || event->key() == Qt::Key_Delete)) {
        event->accept(); // holding a key adds or deletes once
        return;
    }
    event->ignore();
}

QVariant MindMap::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == ItemSceneHasChanged)
        followScene();
    // The note page enables only the layer on top: the mind map shows only in its own mode.
    if (change == ItemEnabledHasChanged)
        setVisible(value.toBool());
    return QGraphicsObject::itemChange(change, value);
}

bool MindMap::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched == scene()) {
        auto *key = static_cast<QKeyEvent *>(event);
        // The topic's text editor takes Tab itself (a new child).
        TopicTextEditor *editor = m_policy.textEditor();
        if (editor && scene()->focusItem() == editor && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab))
            return editor->handleKey(key);
    }
    if (event->type() == QEvent::KeyPress && watched == scene() && scene()->focusItem() == this) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Called directly, since the Tab would otherwise become the scene's focus move;
            // returning the accepted state stops the event there.
            keyPressEvent(key);
            return key->isAccepted();
        }
    }
    return QGraphicsObject::eventFilter(watched, event);
}

void MindMap::followScene()
{
    disconnect(m_sceneConnection);
    if (m_filteredScene)
        m_filteredScene->removeEventFilter(this);
    QGraphicsScene *s = scene();
    m_filteredScene = s;
    if (!s)
        return;
    s->installEventFilter(this);
    // The page's paint area is the scene rectangle; the canvas covers it.
    const auto follow = [this](const QRectF &rect) {
        if (!rect.isEmpty())
            setAreaSize(rect.size());
    };
    m_sceneConnection = connect(s, &QGraphicsScene::sceneRectChanged, this, follow);
    // The signal reports later changes only, so the current rectangle is applied once by hand. An
    // empty one leaves the last size standing.
    follow(s->sceneRect());
}

#include "moc_mind_map.cpp"
