/*
 * Preparation comes in two steps. The constructor makes the folder the fake host points at, so
 * that a test can put files there, and open() then builds document, layout and scene over the
 * nodes. view(), select(), deselect() and drag() go through that layout or its scene, so they come
 * after open(); until then the layout pointer is null. Mouse input goes to the scene as made-up
 * events, with no graphics view in between.
 */
#pragma once

// A page of image and file blocks for the block tests: a document over the given nodes, a layout
// in a scene with the media builders installed, and the fake host.

#include "media_fixture.h"

#include "document/mutable_document.h"
#include "document_editor/component_extensions.h"
#include "document_editor/default_component_builders.h"
#include "document_editor/default_document_layout.h"
#include "document_editor/selection_style.h"
#include "editor/components/media_block_box.h"
#include "editor/components/media_block_builders.h"
#include "editor/page/note_page_scene.h"
#include "l10n/s.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QTemporaryDir>

inline const SelectionStyle kTestSelection{QColor(Qt::black), QColor(0x80ACCEF7)};

struct MediaPage
{
    // Declared before the host because members are initialised in this order and the host's path
    // is built from dir.path().
    QTemporaryDir dir;
    std::shared_ptr<FakeMediaHost> host;
    std::shared_ptr<MutableDocument> document;
    NotePageScene scene;
    DefaultDocumentLayout* layout = nullptr;
    // Raised by the document's change callback, which open() sets; it stays 0 until then.
    int changes = 0;

    // `width` is the layout width; the blocks' content is 50 narrower (the slot's margins).
    explicit MediaPage(double width = 850) : host(std::make_shared<FakeMediaHost>(dir.path() + QStringLiteral("/file")))
    {
        QDir().mkpath(host->directory);
        m_width = width;
    }

    // Call after the files are in place.
    void open(NodeList nodes)
    {
        document = std::make_shared<MutableDocument>(std::move(nodes));
        document->addListeners();
        document->setChangeCallback([this] { ++changes; });
        layout = new DefaultDocumentLayout(document);
        ComponentExtensions extensions;
        extensions.set<SelectionStyle>(ComponentExtensions::selectionStylesKey, kTestSelection);
        layout->setExtensions(extensions);
        layout->setComponentBuilders(defaultComponentBuilders(mediaBlockBuilders(host)));
        layout->setWidth(m_width);
        // The scene takes ownership of the layout here, which is why the raw pointer is not
        // deleted by this struct.
        scene.addItem(layout);
        layout->ensureLaidOut();
    }

    QString filePath(const QString& name) const { return host->directory + QLatin1Char('/') + name; }

    // Gives null when the node's view is no MediaBlockBox and also when the box holds a child of
    // another type.
    template <typename View>
    View* view(const QString& id) const
    {
        auto* box = dynamic_cast<MediaBlockBox*>(layout->viewForNode(id));
        return box ? dynamic_cast<View*>(box->child()) : nullptr;
    }

    void select(const QString& id)
    {
        layout->setSelection(DocumentSelection::collapsed(DocumentPosition(id, BinaryNodePosition::included())));
        layout->flush();
    }
    void deselect()
    {
        layout->setSelection(std::nullopt);
        layout->flush();
    }

    // A left-button press, moves and release at scene points, as the scene delivers them.
    void drag(const QPointF& from, const QList<QPointF>& moves)
    {
        // A move names no button of its own but reports the left one as held; the release names
        // the left button with none held any more. With no moves the release lands on the press
        // point, which makes a plain click.
        auto send = [this, from](QEvent::Type type, const QPointF& at, Qt::MouseButtons buttons) {
            QGraphicsSceneMouseEvent event(type);
            event.setScenePos(at);
            event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
            event.setButtons(buttons);
            event.setButtonDownScenePos(Qt::LeftButton, from);
            event.setLastScenePos(at);
            QCoreApplication::sendEvent(&scene, &event);
        };
        send(QEvent::GraphicsSceneMousePress, from, Qt::LeftButton);
        for (const QPointF& p : moves)
            send(QEvent::GraphicsSceneMouseMove, p, Qt::LeftButton);
        send(QEvent::GraphicsSceneMouseRelease, moves.isEmpty() ? from : moves.last(), Qt::NoButton);
    }

private:
    double m_width = 850;
};

inline void loadEnglish()
{
    // Makes repeated calls from several tests harmless: strings already loaded stay in place.
    if (!S::isLoaded())
        S::load(LocaleId{QStringLiteral("en"), QStringLiteral("US")});
}
