/*
 * Builds a complete, visible editor and gives tests the means to drive it and read it back. The
 * constructor parses the text, connects document, composer and layout, and shows the view before
 * the first layout, because the layout width comes from the viewport. Tests then send events to
 * target(), at points from pointAt(), and read the outcome through markdown(), text() and
 * caretOffset(), which look at the same document and composer that the editor changes.
 */
#pragma once

// A BlockEditor in a shown QGraphicsView over a document read from note text, with the document
// keyboard actions bound the way the note editor binds them (one key handler consuming its
// chords), for driving the editor with real key, mouse and input-method events.

#include "layout_fixture.h"

#include "document_editor/text_editing_value.h"
#include "document_editor/text_component.h"

#include "document/markdown/markdown_writer.h"
#include "document_editor/block_editor.h"
#include "document_editor/document_keyboard_actions.h"
#include "document_editor/graphics_view_scroll_controller.h"
#include "document_editor/ime_widget.h"

#include <QGraphicsView>
#include <QTest>

// Returning blocked consumes the key whether or not the called action changed anything; their
// results are not looked at here. Qt reports the Command key as ControlModifier on macOS, so the
// same chords work there.
inline KeyboardAction testKeyHandler()
{
    return [](EditContext& context, QKeyEvent& event) {
        const int key = event.key();
        const bool control = event.modifiers() & Qt::ControlModifier;
        if (key == Qt::Key_Backspace) {
            // Both calls are made for each Backspace, in this order, so the second works on
            // whatever the first has left.
            backspaceToClearParagraphBlockType(context, event);
            backspaceToRemoveUpstreamContent(context, event);
            return ExecutionInstruction::blocked;
        }
        if (key == Qt::Key_Delete) {
            backspaceToRemoveDownstreamContent(context, event);
            return ExecutionInstruction::blocked;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            moveUpDownLeftAndRightWithArrowKeys(context, event);
            return ExecutionInstruction::blocked;
        }
        // Enter with Control held skips this branch and falls to the default case below, which
        // passes it on.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !control) {
            context.operations().insertBlockLevelNewline();
            return ExecutionInstruction::blocked;
        }
        if (!control)
            return ExecutionInstruction::continueExecution;
        switch (key) {
        case Qt::Key_A: selectAllWhenCmdAIsPressed(context); return ExecutionInstruction::blocked;
        case Qt::Key_C: copyWhenCmdCIsPressed(context); return ExecutionInstruction::blocked;
        case Qt::Key_X: cutWhenCmdXIsPressed(context); return ExecutionInstruction::blocked;
        case Qt::Key_V: pasteWhenCmdVIsPressed(context); return ExecutionInstruction::blocked;
        case Qt::Key_B: cmdBToToggleBold(context); return ExecutionInstruction::blocked;
        default: return ExecutionInstruction::continueExecution;
        }
    };
}

// Member order matters: the view is built on the scene, and destruction runs in reverse, so the
// view goes before the scene, and the scene before the document, editor and composer.
struct EditorFixture {
    std::shared_ptr<MutableDocument> document;
    std::shared_ptr<DocumentEditor> editor;
    std::shared_ptr<DocumentComposer> composer = std::make_shared<DocumentComposer>();
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    // Owned by the scene once added to it, so it must not be deleted here.
    BlockEditor* blockEditor = nullptr;
    std::unique_ptr<GraphicsViewScrollController> scroll;

    explicit EditorFixture(const QString& markdown, QSize size = QSize(800, 600))
    {
        // Fonts come first, since text measured before they are loaded would give other sizes and
        // positions.
        loadTestFonts();
        document = documentFromMarkdown(markdown);
        document->addListeners();
        editor = std::make_shared<DocumentEditor>(document);
        blockEditor = new BlockEditor(editor, composer);
        blockEditor->setTextStyleBuilder(testTextStyle);
        blockEditor->setSelectionStyle(testSelectionStyle);
        blockEditor->setKeyboardActions({testKeyHandler()});
        scene.addItem(blockEditor);
        view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        view.setFrameShape(QFrame::NoFrame);
        view.resize(size);
        view.show();
        scroll = std::make_unique<GraphicsViewScrollController>(&view);
        blockEditor->setScrollController(scroll.get());
        blockEditor->setWidth(view.viewport()->width());
        // The layout is computed at once so that its size is known for the scene rectangle on the
        // next line.
        blockEditor->layout()->flush();
        scene.setSceneRect(QRectF(QPointF(), blockEditor->layout()->size()));
        // Edits can change the height, and the scene rectangle must follow or the scroll range
        // would be stale. The lambda captures this, so the fixture has to stay at one address.
        QObject::connect(blockEditor->layout(), &DefaultDocumentLayout::sizeChanged,
                         [this] { scene.setSceneRect(QRectF(QPointF(), blockEditor->layout()->size())); });
        QVERIFY_THROWS_NO_EXCEPTION(QTest::qWaitForWindowExposed(&view));
        view.activateWindow();
        blockEditor->setFocus();
        // Lets pending activation and focus events arrive before the test sends its own.
        QCoreApplication::processEvents();
    }

    QString markdown() const { return serializeDocumentToMarkdown(document->nodes()); }
    QString text(int node) const { return nodeAs<TextNode>(document->nodeAt(node))->plainText(); }
    QString id(int node) const { return document->nodeAt(node)->id(); }
    // The viewport point of a text position.
    QPoint pointAt(int node, int offset, double dy = 0.5) const
    {
        // The result is dereferenced unchecked, so the position must exist in the current layout.
        // The point lies half a pixel right of the position's left edge and dy of the height down:
        // a height of 20 with 0.5 gives 10.
        const QRectF rect = *blockEditor->layout()->getRectForPosition({id(node), TextNodePosition(offset)});
        const QPointF scenePoint = blockEditor->layout()->mapToScene(rect.topLeft() + QPointF(0.5, rect.height() * dy));
        return view.mapFromScene(scenePoint);
    }
    // Places the caret without a click, then syncs the input-method side so that following input
    // starts from the new position.
    void caret(int node, int offset)
    {
        composer->setSelection(DocumentSelection::collapsed({id(node), TextNodePosition(offset)}));
        blockEditor->ime().syncWithDocument();
    }
    // Empty when there is no selection or its extent is not in text. For an expanded selection
    // this is the moving end, not the start.
    std::optional<int> caretOffset() const
    {
        const auto& s = composer->selection();
        if (!s || !s->extent.nodePosition.asText())
            return std::nullopt;
        return s->extent.nodePosition.asText()->offset;
    }
    // A graphics view receives mouse input through its viewport, whose coordinates pointAt()
    // returns.
    QWidget* target() const { return view.viewport(); }
};
// Allows this type as a column in test data tables, whose values are stored as QVariant.
Q_DECLARE_METATYPE(TextEditingValue)
