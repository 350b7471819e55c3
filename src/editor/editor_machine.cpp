/*
 * Holds the editor state that the workspace sets and listeners read, and announces it through one
 * changed() signal that does not say what changed. Setters differ in this: some emit at once, some
 * only when the value differs, the content width after a delay, and several store silently.
 * Re-initialising runs from setIsInit() through reInit() for the note to reInitDone(), which
 * notifies.
 */
#include "editor/editor_machine.h"

#include "store/device.h"
#include "store/entity.h"

namespace {
double numberOf(const QVariant &v)
{
    bool ok = false;
    const double d = v.toDouble(&ok);
    // A missing key gives an invalid QVariant, whose conversion fails, so the size becomes 0.
    return ok ? d : 0.0;
}
} // namespace

EditorMachine::EditorMachine(QObject *parent)
    : QObject(parent)
    , m_width(numberOf(Device::info().value(QStringLiteral("width"))))
    , m_height(numberOf(Device::info().value(QStringLiteral("height"))))
{
    // Each new width restarts the timer: changes at 0, 40 and 80 ms lead to one notification, at
    // 180 ms.
    m_contentWidthTimer.setSingleShot(true);
    m_contentWidthTimer.setInterval(100);
    connect(&m_contentWidthTimer, &QTimer::timeout, this, [this] { emit changed(); });
    m_ctrlTimer.setSingleShot(true);
    connect(&m_ctrlTimer, &QTimer::timeout, this, [this] { m_ctrlPress = false; });
}

EditorMachine::~EditorMachine() = default;

void EditorMachine::setIsInit()
{
    m_isInit = true;
    // Cleared before the signal, so that listeners see the editor without a note while it
    // re-initialises.
    m_noteId.clear();
    emit changed();
}

void EditorMachine::reInit(const Entity *entity)
{
    // Building the editor ends re-initialising (listeners hear of it through reInitDone).
    m_isInit = false;
    m_noteId = entity ? entity->id : QString();
    // A note stored with the relation view opens as text.
    const QString mode = entity ? entity->mode : QStringLiteral("TEXT");
    // Whatever is not one of the three canvas layers, unknown text included, falls back to "TEXT".
    m_mode = (mode == QLatin1String("PAINT") || mode == QLatin1String("FLOW")
              || mode == QLatin1String("MIND"))
        ? mode
        : QStringLiteral("TEXT");
}

void EditorMachine::reInitDone(bool isNeedRefresh)
{
    // Cleared here too, so that the state also ends when reInit() was not called.
    m_isInit = false;
    if (isNeedRefresh)
        emit changed();
}

void EditorMachine::flushPendingSaves()
{
    // Nothing is pending until the note editor keeps an open document.
}

void EditorMachine::refresh(bool isDrawToolChange)
{
    // The whiteboard re-renders from here once the note editor keeps one.
    Q_UNUSED(isDrawToolChange)
    emit changed();
}

void EditorMachine::setIsDark(bool dark)
{
    if (m_isDark == dark)
        return;
    m_isDark = dark;
    emit changed();
}

void EditorMachine::setPageWidth(double width)
{
    m_pageWidth = width;
}

void EditorMachine::setPageHeight(double height)
{
    m_pageHeight = height;
}

void EditorMachine::setContentWidth(double width)
{
    // An unchanged width does not restart the timer, so repeated layout passes cannot put off a
    // pending notification.
    if (m_contentWidth == width)
        return;
    m_contentWidth = width;
    m_contentWidthTimer.start();
}

void EditorMachine::setContentHeight(double height)
{
    m_contentHeight = height;
}

void EditorMachine::setBgColor(const QColor &color)
{
    m_bgColor = color;
}

void EditorMachine::switchSecreting()
{
    // This does not toggle: it lifts the lock, and a second call leaves it lifted.
    m_isSecreting = false;
    emit changed();
}

void EditorMachine::setNeedSearch(const QString &text)
{
    if (m_needSearch == text)
        return;
    m_needSearch = text;
    // Clearing the text leaves the mode alone. Neither case notifies.
    if (!text.isEmpty())
        m_mode = QStringLiteral("TEXT");
}

void EditorMachine::setShiftPress(bool pressed)
{
    m_shiftPress = pressed;
}

void EditorMachine::setCtrlPress(bool pressed)
{
    m_ctrlPress = pressed;
    // Each press starts the full time anew, and a release stops the timer so that it cannot clear
    // a later press. If no release is reported, the timeout clears the flag.
    if (pressed)
        m_ctrlTimer.start(ctrlReleaseMs);
    else
        m_ctrlTimer.stop();
}

void EditorMachine::setIsNeedSearchBarShow(bool need)
{
    if (m_isNeedSearchBarShow == need)
        return;
    m_isNeedSearchBarShow = need;
    refresh();
}

void EditorMachine::switchOverLayerModel(bool over)
{
    // Giving the focus back to the canvas is the note editor's part once it has canvases.
    if (m_isOverLayer == over)
        return;
    m_isOverLayer = over;
}

void EditorMachine::setInitSelectionNeed(bool need)
{
    m_initSelectionNeed = need;
}

void EditorMachine::showRelation(const QRectF &caret, const QString &text)
{
    m_relationShow = true;
    m_relationRect = caret;
    m_relationText = text;
    emit changed();
}

void EditorMachine::showSelect()
{
    m_selectShow = true;
    emit changed();
}

void EditorMachine::showEmoji()
{
    m_emojiShow = true;
    emit changed();
}

void EditorMachine::showLink()
{
    m_linkShow = true;
    emit changed();
}

void EditorMachine::hideRelation()
{
    m_relationShow = false;
    // The text passed to showRelation() stays; hideAllPanel() clears it as well.
    m_relationRect = QRectF();
    emit changed();
}

void EditorMachine::hideAllPanel()
{
    m_relationShow = m_selectShow = m_emojiShow = m_linkShow = false;
    m_relationRect = QRectF();
    m_relationText.clear();
    emit changed();
}

void EditorMachine::setPageTiles(const PageTiles &tiles)
{
    m_pageTiles = tiles;
    emit changed();
}

void EditorMachine::setPdfBackground(const PdfBackground &pdf)
{
    m_pdf = pdf;
    // A background without a positive height leaves the page height as it was.
    if (pdf.pageHeight > 0)
        m_pageHeight = pdf.pageHeight;
    emit changed();
}

void EditorMachine::setExportSize(const std::optional<QSizeF> &size)
{
    m_exportSize = size;
    emit changed();
}
