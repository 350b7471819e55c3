#pragma once

#include "diagram_editor/canvas_context/canvas_model.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The diagram JSON of a canvas kept record by record, so that after a change only the records that
// changed are written out again (a letter typed into one topic of a map of thousands writes one
// record, not the map).
//
// How a changed record is found: a record that notified is written again; after the model
// notified (records added, removed, reconnected, restacked) every record's own fields are compared
// with those it was written with, and a link has no others. A component's payload is written again
// when the component notifies, which every change of it does (its view repaints on that), but for
// a move: a component that only moved keeps its payload's text.
//
// Where the time goes: finding the changed records and taking a copy of their fields happens on
// the calling (UI) thread; writing their JSON happens when the text is joined, which a save
// leaves to a worker thread. A layout that moves half of a big map thus costs the UI thread a copy
// of the moved records' fields, not their text.
//
// The stored text a canvas was read from is read the same way (StoredRecords, made away from the UI
// thread): until a record changes, its text is the stored one, and a canvas whose records all
// still read as stored counts as unchanged.
class DiagramTextCache
{
public:
    class RecordText;
    struct ComponentEntry;
    struct LinkEntry;

    // The records of a stored diagram text, written out as the canvas writes them.
    struct StoredRecords
    {
        QHash<QString, std::shared_ptr<const ComponentEntry>> components;
        QHash<QString, std::shared_ptr<const LinkEntry>> links;
    };
    // Reads the readable parts of `text` (any thread); none when it is no diagram or holds a
    // number JSON cannot hold.
    [[nodiscard]] static std::shared_ptr<const StoredRecords> readStored(const QString &text,
                                                                         const PayloadDecoder &decoder);

    DiagramTextCache();
    ~DiagramTextCache();

    // Everything written is forgotten (a new load): the records of `model` now are those just read
    // from the stored text, whose stored text stands for each until it changes.
    void reset(const CanvasModel &model);
    // A component notified; `moved`: told only of a move (its payload is as it was).
    void recordChanged(const ComponentData *component, bool moved)
    {
        m_dirtyComponents.insert(component);
        if (!moved)
            m_rewritten.insert(component);
    }
    // A link notified.
    void recordChanged(const LinkData *link) { m_dirtyLinks.insert(link); }
    // Components that only moved and links re-routed, told in one notice (a layout): kept as
    // they come and sorted out when the text is next asked for, so that a layout moving half of a
    // big map costs its notice a copy of the two lists.
    void recordsMoved(const std::vector<ComponentData *> &components, const QList<LinkData *> &links);
    // The model notified.
    void modelChanged()
    {
        m_structure = true;
        m_pass.listed = false; // a comparison under way starts again
    }

    // The comparison of every record that a load or a notice of the model asks for, done a few
    // records at a time ahead of the text being asked for: after beginComparing(), each
    // compareSome() compares up to `count` records (with the stored records, or with what they
    // were written with), and text() or pieces() compare only what is left. A notice of the
    // model while it runs starts it again (a record compared before may have changed without
    // telling); a record that notifies after it was compared is compared again by the text.
    // beginComparing() is false when there is nothing to compare.
    bool beginComparing();
    // True when nothing is left to compare. A record that cannot be written (a number JSON cannot
    // hold) ends the comparison and is left to the text, which tells why. Waits while a layout
    // left placing for later (the records are compared once it is done).
    bool compareSome(const CanvasModel &model, const StoredRecords *stored, std::size_t count);
    [[nodiscard]] bool isComparing() const { return m_pass.open; }
    // Every record is compared: what is left is putting the records in order (a slice of its own).
    [[nodiscard]] bool isComparingLastStep() const
    {
        return m_pass.open && m_pass.listed && m_pass.next >= m_pass.components.size() + m_pass.links.size();
    }
    // How many records were compared since the last reset (each costs a copy of its fields).
    [[nodiscard]] quint64 comparedRecords() const { return m_compared; }

    struct Text
    {
        QString json;
        // Every record reads as in `stored` (the stored text stands for the canvas).
        bool asStored = false;
    };
    // The canvas's diagram JSON, records sorted by id; `stored` (may be null) gives the stored
    // records. None (and `error`) when a number is not finite.
    [[nodiscard]] std::optional<Text> text(const CanvasModel &model, const StoredRecords *stored,
                                           QString *error = nullptr);

    // The records in the order of the diagram JSON: what text() joins. Taking them costs a
    // reference to the cache's list (copied only when a change comes while an earlier take is
    // still held); joining them (writing the text of the records that changed, then the whole
    // diagram's length) may be left to another thread.
    template <class Entry>
    using List = std::vector<std::shared_ptr<const Entry>>;
    struct Pieces
    {
        std::shared_ptr<const List<ComponentEntry>> components;
        std::shared_ptr<const List<LinkEntry>> links;
        bool asStored = false; // as in Text: then there is nothing to join
        // What the canvas no longer holds, freed with the pieces (by whoever joins them).
        std::vector<std::shared_ptr<const void>> retired;
    };
    [[nodiscard]] std::optional<Pieces> pieces(const CanvasModel &model, const StoredRecords *stored,
                                               QString *error = nullptr);
    // The diagram JSON of `pieces` (any thread; more than one may join the same records). None
    // when a record holds a number that is not finite.
    [[nodiscard]] static std::optional<QString> join(const Pieces &pieces);

private:
    bool refresh(const CanvasModel &model, const StoredRecords *stored, QString *error);
    // Makes the entry of a component that is new, notified or (after the model notified) changed.
    // `notified`: it notified since it was last compared; `moved`: of a move only.
    bool updateComponent(const ComponentData &component, bool notified, bool moved, const StoredRecords *stored,
                         QString *error);
    void updateLink(const LinkData &link, bool notified, const StoredRecords *stored);
    enum class Step { more, done, failed };
    Step compare(CanvasModel &model, const StoredRecords *stored, std::size_t count, QString *error);
    // Ends the comparison; what it had not told the records yet goes back to the notices.
    void abandonComparing();
    // Forgets the entries of records the model no longer holds.
    void dropGone(CanvasModel &model);
    void sortEntries();

    // Each record's entry, and its place in the list of its kind while that is in order.
    template <class Entry>
    struct Slot
    {
        std::shared_ptr<const Entry> entry;
        std::size_t index = 0;
    };
    template <class Entry>
    void setEntry(Slot<Entry> &slot, std::shared_ptr<const Entry> entry, std::shared_ptr<List<Entry>> &list);
    QHash<const ComponentData *, Slot<ComponentEntry>> m_components;
    QHash<const LinkData *, Slot<LinkEntry>> m_links;
    // The entries sorted by id; made again when records come, go or change their id.
    std::shared_ptr<List<ComponentEntry>> m_componentList;
    std::shared_ptr<List<LinkEntry>> m_linkList;
    bool m_orderValid = false;
    // Entries replaced since the last pieces were taken: freed with the next ones.
    std::vector<std::shared_ptr<const void>> m_retired;
    // The records that notified since the last refresh, and the components of them told of more
    // than a move.
    QSet<const ComponentData *> m_dirtyComponents;
    QSet<const LinkData *> m_dirtyLinks;
    QSet<const ComponentData *> m_rewritten;
    // Told by recordsMoved() since the last refresh, not yet in the sets above.
    std::vector<const ComponentData *> m_movedLater;
    std::vector<const LinkData *> m_routedLater;
    void takeMovedLater();
    bool m_structure = true;
    // The records read by the last load that have not been written since.
    QSet<const void *> m_loaded;
    // The records whose entry is their own, not a stored record's: only they can make the
    // canvas read other than as stored.
    QSet<const ComponentData *> m_ownComponents;
    QSet<const LinkData *> m_ownLinks;

    // The comparison under way (see compareSome()). The records are held weakly: one that goes
    // meanwhile is passed over.
    struct Pass
    {
        bool open = false;
        // The records are listed (again after a notice of the model).
        bool listed = false;
        std::vector<std::weak_ptr<ComponentData>> components;
        std::vector<std::weak_ptr<LinkData>> links;
        std::size_t next = 0;
        // The notices taken when the records were listed, each told to its record when it is
        // compared (a record no longer held may stay in them: they are only looked up).
        QSet<const ComponentData *> dirtyComponents;
        QSet<const ComponentData *> rewritten;
        QSet<const LinkData *> dirtyLinks;
    };
    Pass m_pass;
    quint64 m_compared = 0;
};
