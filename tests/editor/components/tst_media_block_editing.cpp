// The image and file blocks inside the interactive editor: the caret moves onto and past them,
// a click selects them, their own controls take the pointer without moving the caret, and
// Backspace / Delete remove a selected block.

#include "../../document_editor/editor_fixture.h"
#include "media_fixture.h"

#include "document/file_node.h"
#include "document/image_node.h"
#include "editor/components/block_button.h"
#include "editor/components/block_caret_edge.h"
#include "editor/components/image_component.h"
#include "editor/components/media_block_box.h"
#include "editor/components/media_block_builders.h"
#include "editor/components/mk_resize_image.h"
#include "editor/components/new_file_component.h"
#include "editor/components/picture_source.h"
#include "document_editor/default_component_builders.h"
#include "l10n/s.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// An editor over picture and file blocks whose attachments live in a temporary file folder.
struct MediaEditor
{
    QTemporaryDir dir;
    std::shared_ptr<FakeMediaHost> host;
    std::unique_ptr<EditorFixture> f;

    explicit MediaEditor(const QString& markdown)
        : host(std::make_shared<FakeMediaHost>(dir.path()))
    {
        writeTestPicture(dir.filePath(QStringLiteral("p.png")), 400, 300);
        QFile pdf(dir.filePath(QStringLiteral("d.pdf")));
        pdf.open(QIODevice::WriteOnly);
        pdf.write("%PDF");
        pdf.close();
        f = std::make_unique<EditorFixture>(markdown);
        f->blockEditor->setComponentBuilders(defaultComponentBuilders(mediaBlockBuilders(host)));
        f->blockEditor->layout()->flush();
    }

    template <typename View>
    View* view(int node) const
    {
        auto* box = dynamic_cast<MediaBlockBox*>(f->blockEditor->layout()->viewForNode(f->id(node)));
        return box ? dynamic_cast<View*>(box->child()) : nullptr;
    }
    DocumentSelection selection() const { return *f->composer->selection(); }
    bool onBlock(int node) const
    {
        const auto& s = f->composer->selection();
        return s && s->isCollapsed() && s->extent.nodeId == f->id(node) && s->extent.nodePosition.isBinary();
    }
    QPoint viewPoint(const QGraphicsItem* item, const QPointF& local) const
    {
        return f->view.mapFromScene(item->mapToScene(local));
    }
};

} // namespace

class TestMediaBlockEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(loadTestFonts());
        if (!S::isLoaded())
            S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
        MediaBlockTimings::measureMs = 10;
        MediaBlockTimings::caretBlinkMs = 30;
    }

    // Right from the end of the text before a block puts the caret on the block (selected: its
    // tools show, its caret edge blinks); Right again moves past it; Left comes back.
    void caretMovesOntoAndPastBlocks()
    {
        MediaEditor m(QStringLiteral("before\n\n![cap::400x300::]({FILE}/p.png)\n\n![Doc.pdf]({FILE}/d.pdf||4)\n\nafter"));
        m.f->caret(0, 6);
        QTest::keyClick(m.f->target(), Qt::Key_Right);
        QVERIFY(m.onBlock(1));
        auto* image = m.view<ImageComponent>(1);
        QVERIFY(image);
        QTRY_VERIFY(image->resizeView() && image->resizeView()->toolsShown());
        QVERIFY(image->caret()->isBlinking());
        QTest::keyClick(m.f->target(), Qt::Key_Right);
        QVERIFY(m.onBlock(2));
        QVERIFY(!image->caret()->isBlinking());
        QVERIFY(!image->resizeView()->toolsShown());
        auto* file = m.view<NewFileComponent>(2);
        QCOMPARE(file->shownButtons().size(), 4); // cloud, save as, background, open with
        QTest::keyClick(m.f->target(), Qt::Key_Right);
        QCOMPARE(m.selection().extent, DocumentPosition(m.f->id(3), TextNodePosition(0)));
        QVERIFY(file->shownButtons().isEmpty());
        QTest::keyClick(m.f->target(), Qt::Key_Left);
        QVERIFY(m.onBlock(2));
        QTest::keyClick(m.f->target(), Qt::Key_Up);
        QVERIFY(m.onBlock(1));
    }

    // Backspace or Delete on a selected block removes it; the caret goes to the block before.
    void deleteRemovesASelectedBlock_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("backspace") << int(Qt::Key_Backspace);
        QTest::newRow("delete") << int(Qt::Key_Delete);
    }
    void deleteRemovesASelectedBlock()
    {
        QFETCH(int, key);
        MediaEditor m(QStringLiteral("before\n\n![cap::400x300::]({FILE}/p.png)\n\n![Doc.pdf]({FILE}/d.pdf||4)\n\nafter"));
        m.f->composer->setSelection(DocumentSelection::collapsed({m.f->id(2), BinaryNodePosition::included()}));
        m.f->blockEditor->ime().syncWithDocument();
        QTest::keyClick(m.f->target(), Qt::Key(key));
        QCOMPARE(m.f->markdown(), QStringLiteral("before\n\n![cap::400x300::]({FILE}/p.png)\n\nafter\n\n"));
        QVERIFY(m.onBlock(1));
        QTest::keyClick(m.f->target(), Qt::Key(key));
        QCOMPARE(m.f->markdown(), QStringLiteral("before\n\nafter\n\n"));
        QCOMPARE(m.selection().extent.nodeId, m.f->id(0));
        QVERIFY(QFileInfo::exists(m.dir.filePath(QStringLiteral("p.png")))); // the attachment stays
    }

    // A click on the block selects it; a click on one of its controls runs the control and leaves
    // the caret where it was; dragging the resize handle resizes without selecting text.
    void pointerOnBlocksAndTheirControls()
    {
        MediaEditor m(QStringLiteral("before\n\n![cap::400x300::]({FILE}/p.png)\n\nafter"));
        auto* image = m.view<ImageComponent>(1);
        QTRY_VERIFY(image->picture() && image->picture()->state() == PictureSource::State::Ready);
        MKResizeImage* resize = image->resizeView();
        QTest::mouseClick(m.f->target(), Qt::LeftButton, {}, m.viewPoint(resize, resize->mediaRect().center()));
        QTRY_VERIFY(m.onBlock(1));
        QTRY_VERIFY(resize->toolsShown());

        BlockButton* right = resize->toolButtons().at(3);
        QTest::mouseClick(m.f->target(), Qt::LeftButton, {}, m.viewPoint(right, right->boundingRect().center()));
        QTRY_COMPARE(nodeAs<ImageNode>(m.f->document->nodeAt(1))->altText(), QStringLiteral("cap::400x300::r"));
        QVERIFY(m.onBlock(1));

        m.f->blockEditor->layout()->flush();
        QGraphicsItem* handle = resize->resizeHandle();
        const QPoint grip = m.viewPoint(handle, handle->boundingRect().center());
        QTest::mousePress(m.f->target(), Qt::LeftButton, {}, grip);
        QTest::mouseMove(m.f->target(), grip - QPoint(60, 0));
        QTest::mouseMove(m.f->target(), grip - QPoint(100, 0));
        QTest::mouseRelease(m.f->target(), Qt::LeftButton, {}, grip - QPoint(100, 0));
        QCOMPARE(nodeAs<ImageNode>(m.f->document->nodeAt(1))->altText(), QStringLiteral("cap::299x224::r"));
        QVERIFY(m.onBlock(1));
    }
};

QTEST_MAIN(TestMediaBlockEditing)
#include "tst_media_block_editing.moc"
