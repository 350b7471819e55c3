/*
 * Builds a strip of mode tabs plus a menu button and turns presses into calls on the editor and
 * the note store, both reached through the shared host. Changes in either come back through their
 * changed signals into sync, which updates the tabs. A menu choice goes from openMenu through a
 * zero timer to runMenu, which acts on the note at once, raises a request on the editor and then
 * calls ensureMode, or hands work to the host's afterDelay. That delayed work captures the host
 * and values such as the note id rather than the bar, since the bar may be gone when it runs.
 */
#include "editor/toolbars/tool_bar.h"
#include "editor/page/layer_modes.h"
#include "editor/page/ui_support.h"

#include "editor/page/editor_machine.h"
#include "editor/toolbars/tool_bar_host.h"
#include "editor/toolbars/tool_bar_icons.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_services.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolButton>

namespace {

Q_LOGGING_CATEGORY(lcToolBar, "kavenda.editor.toolbar", QtInfoMsg)

using LayerModes::kText;
using LayerModes::kPaint;

// One tab: the mode string it switches to, which is also its identity in the "mode" property, and
// the asset of its icon.
struct ModeTab
{
    QString mode;
    QString icon;
};

// The order here is the order of the tabs on screen and of tabModes. A mode added here also needs
// its tooltip in tabTip and its branch in pressTab, because both treat an unknown string as their
// last case.
const QList<ModeTab> &modeTabs()
{
    static const QList<ModeTab> specs = {
        {QStringLiteral("TEXT"), QStringLiteral("assets/images/keyboard.png")},
        {QStringLiteral("PAINT"), QStringLiteral("assets/images/pen44.png")},
        {QStringLiteral("MIND"), QStringLiteral("assets/images/mind-map.png")},
        {QStringLiteral("FLOW"), QStringLiteral("assets/images/flow_chat.png")},
        {QStringLiteral("RELATION"), QStringLiteral("assets/images/relation.png")},
    };
    return specs;
}

// RELATION has no test of its own: it is what remains after the other four, so any other string
// gets its text too.
QString tabTip(const QString &mode)
{
    const S s;
    if (mode == QLatin1String("TEXT"))
        return s.editor();
    if (mode == QLatin1String("PAINT"))
        return s.whiteboard();
    if (mode == QLatin1String("MIND"))
        return s.mindMap();
    if (mode == QLatin1String("FLOW"))
        return s.flow();
    return s.connection();
}

// Underline colour of the tabs that are not current. A theme that sets no valid secondary colour
// falls back to a light grey.
QColor secondaryColor()
{
    const ThemePalette &theme = currentAppTheme().palette;
    return theme.secondary.isValid() ? theme.secondary : QColor(0xf5, 0xf5, 0xf5);
}

// A failed save is logged and not reported to the caller, so the steps after it run either way.
void saveNote(Entity &note)
{
    QString error;
    if (!note.save(&error))
        qCWarning(lcToolBar) << "note" << note.id << "not saved:" << error;
}

} // namespace

// The host must not be null: it is dereferenced here to connect the signals. The "narrow" flag
// affects just the right margin, while "portrait" is read later by sync for the bar's width.
ToolBar::ToolBar(std::shared_ptr<ToolBarHost> host, const QString &noteId, bool narrow, bool portrait, QWidget *parent)
    : QFrame(parent)
    , m_host(std::move(host))
    , m_noteId(noteId)
    , m_narrow(narrow)
    , m_portrait(portrait)
{
    setObjectName(QStringLiteral("noteToolBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, narrow ? 0 : 2, 0);
    row->setSpacing(2);
    for (const ModeTab &spec : modeTabs()) {
        auto *tab = new QToolButton(this);
        tab->setObjectName(QStringLiteral("modeTab") + spec.mode);
        // The property ties a button to its mode: sync and tab() read it back instead of relying
        // on the button's position in m_tabs.
        tab->setProperty("mode", spec.mode);
        tab->setAutoRaise(true);
        // Without focus on click, pressing a tab leaves the keyboard focus where it was, for
        // example in the note's text.
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setFixedSize(34, 30);
        tab->setIconSize(QSize(20, 20));
        tab->setIcon(toolBarIcon(spec.icon, surfaceColor()));
        tab->setToolTip(tabTip(spec.mode));
        // A copy for the lambda, which runs long after the loop variable is gone.
        const QString mode = spec.mode;
        connect(tab, &QToolButton::clicked, this, [this, mode] { pressTab(mode); });
        row->addWidget(tab);
        m_tabs << tab;
    }
    m_more = new QToolButton(this);
    m_more->setObjectName(QStringLiteral("noteToolBarMore"));
    m_more->setAutoRaise(true);
    m_more->setFocusPolicy(Qt::NoFocus);
    m_more->setFixedSize(34, 30);
    m_more->setIconSize(QSize(20, 20));
    m_more->setIcon(toolBarIcon(QStringLiteral("assets/images/more.png"), surfaceColor()));
    m_more->setToolTip(S().more());
    connect(m_more, &QToolButton::clicked, this, &ToolBar::openMenu);
    row->addWidget(m_more);

    // Both sources are needed: the current mode comes from the editor, the recycle-bin form from
    // the store. With this bar as receiver, Qt drops the connections when it is destroyed.
    connect(&m_host->editor(), &EditorMachine::changed, this, &ToolBar::sync);
    connect(&m_host->notes(), &NoteMachine::changed, this, &ToolBar::sync);
    // The signals report later changes only, so the first state is applied by hand, once all the
    // tabs exist.
    sync();
}

ToolBar::~ToolBar() = default;

// Built once from modeTabs on the first call, so the two lists cannot drift apart.
const QStringList &ToolBar::tabModes()
{
    static const QStringList modes = [] {
        QStringList list;
        for (const ModeTab &spec : modeTabs())
            list << spec.mode;
        return list;
    }();
    return modes;
}

// Returns null for an unknown mode and for every mode while the note is in the recycle bin, where
// sync keeps the buttons but hides them.
QToolButton *ToolBar::tab(const QString &mode) const
{
    for (QToolButton *tab : m_tabs) {
        if (tab->property("mode").toString() == mode && !isRecycledForm())
            return tab;
    }
    return nullptr;
}

// Looks the note up anew on each call rather than keeping a pointer, so the result follows the
// store. Callers check for null, as the id may no longer lead to a note.
std::shared_ptr<Entity> ToolBar::note() const
{
    return m_host->notes().getEntityById(m_noteId);
}

// The new note may be in the recycle bin when the old one was not, or the reverse, hence the sync.
// The same id again changes nothing and returns early.
void ToolBar::setNoteId(const QString &noteId)
{
    if (noteId == m_noteId)
        return;
    m_noteId = noteId;
    sync();
}

bool ToolBar::isRecycledForm() const
{
    return m_host->notes().recycleList.contains(m_noteId);
}

// Recomputes everything from the editor and the store, so it can run at any time and any number of
// times with the same result.
void ToolBar::sync()
{
    const bool recycled = isRecycledForm();
    const QString mode = m_host->editor().mode();
    const QString current = QStringLiteral("QToolButton{border:none;border-bottom:2px solid %1;}")
                                .arg(surfaceColor().name());
    const QString other = QStringLiteral("QToolButton{border:none;border-bottom:2px solid %1;}")
                              .arg(secondaryColor().name());
    for (QToolButton *tab : std::as_const(m_tabs)) {
        tab->setVisible(!recycled);
        const bool isCurrent = tab->property("mode").toString() == mode;
        tab->setProperty("current", isCurrent);
        const QString sheet = isCurrent ? current : other;
        // Setting a style sheet makes Qt restyle the widget even if the text is the same. As sync
        // runs on every change signal, the comparison spares the tabs that keep their look.
        if (tab->styleSheet() != sheet)
            tab->setStyleSheet(sheet);
    }
    // The recycle-bin form needs room for the menu button alone.
    setFixedWidth(recycled ? 47 : m_portrait ? 220 : 212);
    setFixedHeight(34);
}

// The values are the keys that runMenu tests, so the two must stay in step. Labels and icons of
// "bg" and "fav" name what a click will do or show the present state, which is why the list is
// made anew for each menu. An id without a note gives an empty list.
QList<ToolBar::Entry> ToolBar::menuEntries() const
{
    const S s;
    const std::shared_ptr<Entity> entity = note();
    if (!entity)
        return {};
    // "delete" appears in both forms with different effects: here it removes the note for good,
    // below it goes through deleteNote. runMenu tells them apart by asking isRecycledForm first.
    if (isRecycledForm()) {
        return {{QStringLiteral("recycle"), s.restore(), QStringLiteral("assets/images/restore.png")},
                {QStringLiteral("delete"), s.deletePermanently(), QStringLiteral("assets/images/delete.png")}};
    }
    const bool grid = m_host->editor().isShowBg();
    const bool fav = m_host->notes().favList.contains(m_noteId);
    QList<Entry> entries = {
        {QStringLiteral("new"), s.createNewChild(), QStringLiteral("assets/images/note-new.png")},
        {QStringLiteral("ai"), s.ai(), QStringLiteral("assets/images/ai_chat3.png")},
        {QStringLiteral("record"), s.recording1(), QStringLiteral("assets/images/record.png")},
        {QStringLiteral("bg"), grid ? s.gridHide() : s.gridShow(),
         grid ? QStringLiteral("assets/images/grid_off.png") : QStringLiteral("assets/images/grid_on.png")},
        {QStringLiteral("fav"), fav ? s.unFav() : s.fav(),
         fav ? QStringLiteral("assets/images/fav-fill.png") : QStringLiteral("assets/images/fav.png")},
        {QStringLiteral("pdf"), s.addPdf(), QStringLiteral("assets/images/pdf.png")},
    };
    // Offered only when there is a background to remove, and placed right after the entry that
    // adds one.
    if (!entity->bgFilePath.isEmpty())
        entries.append({QStringLiteral("pdfRemove"), s.removePdf(), QStringLiteral("assets/images/remove-pdf.png")});
    entries += QList<Entry>{
        {QStringLiteral("link"), s.copyLink(), QStringLiteral("assets/images/relation.png")},
        {QStringLiteral("copy"), s.copyAndNew(), QStringLiteral("assets/images/copy.png")},
        {QStringLiteral("print"), s.exportPdf1(), QStringLiteral("assets/images/printer.png")},
        {QStringLiteral("export"), s.exportTxt(), QStringLiteral("assets/images/export-file.png")},
        {QStringLiteral("imageTxt"), s.exportImage(), QStringLiteral("assets/images/export.png")},
        {QStringLiteral("image"), s.exportAllImage(), QStringLiteral("assets/images/export.png")},
        {QStringLiteral("delete"), s.delete_(), QStringLiteral("assets/images/recycle.png")},
        {QStringLiteral("info"), s.detail(), QStringLiteral("assets/images/info.png")},
    };
    return entries;
}

// The entry's value travels in the action's data, from which openMenu reads it back; the visible
// label is never used to identify a command. The leading space sets the label off from its icon.
QMenu *ToolBar::buildMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("noteToolBarMenu"));
    menu->setStyleSheet(QStringLiteral("QMenu{font-size:14px;} QMenu::item{min-height:48px;padding:0 16px 0 8px;}"
                                       "QMenu::icon{padding-left:8px;}"));
    for (const Entry &entry : menuEntries()) {
        QAction *action = menu->addAction(toolBarIcon(entry.icon, surfaceColor()), QStringLiteral(" ") + entry.label);
        action->setData(entry.value);
    }
    return menu;
}

// The menu deletes itself on closing, so the value is copied out of the action before the timer is
// started. The bar is held by a QPointer because it may be destroyed before the timer fires. As
// for the position, the button is 34 px wide, so a menu 200 px wide starts 166 px to the left of
// the button's left edge.
void ToolBar::openMenu()
{
    QMenu *menu = buildMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ToolBar> self(this);
    connect(menu, &QMenu::triggered, this, [self](QAction *action) {
        const QString value = action->data().toString();
        // After the menu has closed (a command may replace this toolbar).
        QTimer::singleShot(0, self, [self, value] {
            if (self)
                self->runMenu(value);
        });
    });
    // 40 px below the button, its right edge under the button's.
    menu->popup(m_more->mapToGlobal(QPoint(m_more->width() - menu->sizeHint().width(), 40)));
}

// Each side is judged alone and never shrinks. With a window of 1280 x 800 the limits are 1164 and
// 740: a page of 1000 x 700 becomes 1164 x 744, while one of 1200 x 742 stays as it is. The extra
// 4 is added only when the height was too small, so a second call with the result changes nothing.
ToolBar::PageGrowth ToolBar::grownPage(qint64 width, qint64 height, double windowWidth, double windowHeight)
{
    const double w = windowWidth - 116;
    const double h = windowHeight - 60;
    PageGrowth growth{width, height};
    if (double(width) < w)
        growth.width = qint64(w);
    if (double(height) < h)
        growth.height = qint64(h) + 4;
    return growth;
}

// PAINT, MIND and FLOW switch the mode and then call hidePanesForCanvas; PAINT alone goes on to
// enlarge the page to the window. Any string that is none of the named modes leads to the text
// layer.
void ToolBar::pressTab(const QString &mode)
{
    // Switching the mode can rebuild the pane that holds this bar: past the first switch only
    // locals are used.
    const std::shared_ptr<ToolBarHost> host = m_host;
    const QString noteId = m_noteId;
    EditorMachine &editor = host->editor();
    NoteMachine &notes = host->notes();
    if (mode == QLatin1String("PAINT") || mode == QLatin1String("MIND") || mode == QLatin1String("FLOW")) {
        editor.switchMode(mode);
        notes.hidePanesForCanvas();
        if (mode != kPaint)
            return;
        const std::shared_ptr<Entity> entity = notes.getEntityById(noteId);
        if (!entity)
            return;
        const QSize window = host->windowSize();
        const PageGrowth growth = grownPage(entity->width, entity->height, window.width(), window.height());
        // Only a side that really grew is put into the update.
        Entity::Update change;
        if (growth.width != entity->width)
            change.width = growth.width;
        if (growth.height != entity->height)
            change.height = growth.height;
        entity->update(change);
        saveNote(*entity);
    } else if (mode == QLatin1String("RELATION")) {
        editor.switchMode(mode);
        host->updateRelation();
    } else {
        editor.switchMode(kText);
    }
}

// Callers raise their request on the editor before calling this, as the refresh or the mode switch
// is what makes the page build again and serve it.
void ToolBar::ensureMode(const QString &mode, bool remember)
{
    EditorMachine &editor = m_host->editor();
    // Already in the right mode there is no switch to trigger a build, so a refresh takes its
    // place. The remembered mode stays untouched here, as no mode is left.
    if (editor.mode() == mode) {
        editor.refresh();
        return;
    }
    // Must come before the switch, after which mode() would no longer give the mode being left.
    if (remember)
        editor.setRememberedMode(editor.mode());
    editor.switchMode(mode);
}

// A value that matches no entry, or a note that is no longer found, does nothing.
void ToolBar::runMenu(const QString &value)
{
    const std::shared_ptr<Entity> entity = note();
    if (!entity)
        return;
    // Local copies, so that the delayed lambdas keep the host alive and work on the note chosen
    // now, even if the bar is given another id or destroyed in the meantime.
    const std::shared_ptr<ToolBarHost> host = m_host;
    EditorMachine &editor = host->editor();
    NoteMachine &notes = host->notes();
    const QString id = m_noteId;

    if (isRecycledForm()) {
        if (value == QLatin1String("recycle")) {
            host->afterDelay([host, id] {
                // Checked again because the note may have vanished during the delay. The current
                // note is opened in either case, which takes the page out of its loading state.
                if (host->notes().getEntityById(id))
                    host->notes().recycleEntity(id);
                host->openCurrentNote();
            });
        } else if (value == QLatin1String("delete")) {
            host->afterDelay([host, id] {
                host->notes().deleteEntityForever(id);
                // With no current note left the editor still lets go of the deleted one.
                host->openCurrentNote();
            });
        }
        return;
    }

    if (value == QLatin1String("new")) {
        host->afterDelay([host, id] {
            host->notes().addEntity(0, id);
            host->openCurrentNote();
        });
    } else if (value == QLatin1String("ai")) {
        editor.setNeedOpenAi(true);
        ensureMode(kText, false);
    } else if (value == QLatin1String("record")) {
        editor.setNeedRecord(true);
        ensureMode(kText, false);
    } else if (value == QLatin1String("bg")) {
        Entity::Update change;
        // The note stores the opposite of what the editor shows now, so this is read before
        // switchBg is called.
        change.isShowBg = !editor.isShowBg();
        entity->update(change);
        saveNote(*entity);
        editor.switchBg();
    } else if (value == QLatin1String("fav")) {
        notes.toggleFav(id);
    } else if (value == QLatin1String("pdf")) {
        insertFileAndShow();
    } else if (value == QLatin1String("pdfRemove")) {
        Entity::Update change;
        change.bgFilePath = QString();
        entity->update(change);
        notes.cloud().updateExtraApi(notes, id, QStringLiteral("bgFilePath"), QString());
        saveNote(*entity);
        // The pages drawn behind the note go with it.
        editor.setPdfBackground(PdfBackground());
        editor.refresh();
    } else if (value == QLatin1String("link")) {
        host->setClipboardText(QStringLiteral("[") + entity->title + QStringLiteral("](kavenda://") + id
                               + QStringLiteral(")"));
        host->toast(this, S().copyTip(), ToolBarHost::ToastKind::Success, 3000);
    } else if (value == QLatin1String("copy")) {
        if (const std::shared_ptr<Entity> copy = notes.copyEntity(id)) {
            editor.reInit(copy);
            notes.refresh();
        }
    } else if (value == QLatin1String("print") || value == QLatin1String("export")) {
        // Printing and text export share one request and differ in the type; the two image exports
        // below use another request, also told apart by type. "image" is the one that needs the
        // whiteboard layer.
        editor.setNeedExportFile(true);
        editor.setNeedExportType(value == QLatin1String("print") ? QStringLiteral("PRINT") : QStringLiteral("TEXT"));
        ensureMode(kText, true);
    } else if (value == QLatin1String("imageTxt")) {
        editor.setNeedExport(true);
        editor.setNeedExportType(QStringLiteral("TEXT"));
        ensureMode(kText, true);
    } else if (value == QLatin1String("image")) {
        editor.setNeedExport(true);
        editor.setNeedExportType(QStringLiteral("ALL"));
        ensureMode(kPaint, true);
    } else if (value == QLatin1String("delete")) {
        deleteNote();
    } else if (value == QLatin1String("info")) {
        editor.setNeedShowInfo(true);
        ensureMode(kText, false);
    }
}

// A note without children is deleted without a question. One with children asks first and passes
// true to deleteEntity. The delay starts inside the confirm callback, so cancelling never puts the
// page into its loading state.
void ToolBar::deleteNote()
{
    const std::shared_ptr<Entity> entity = note();
    if (!entity)
        return;
    const std::shared_ptr<ToolBarHost> host = m_host;
    const QString id = entity->id;
    if (entity->children.isEmpty()) {
        host->afterDelay([host, id] {
            host->notes().deleteEntity(id);
            host->openCurrentNote();
        });
        return;
    }
    const S s;
    host->confirm(this, s.deleteConfirm(), s.confirmTip(), [host, id] {
        host->afterDelay([host, id] {
            host->notes().deleteEntity(id, true);
            host->openCurrentNote();
        });
    });
}

// An empty path means the dialog was cancelled, and nothing is changed.
void ToolBar::insertFileAndShow()
{
    const QString path = m_host->pickPdfFile(this);
    if (path.isEmpty())
        return;
    insertPdfFile(path);
}

// Checks and copies the file first, and touches the note only once the copy has a reference.
// Reopening the note and uploading the file then follow on separate timers.
void ToolBar::insertPdfFile(const QString &path)
{
    const std::shared_ptr<ToolBarHost> host = m_host;
    NoteMachine &notes = host->notes();
    const std::shared_ptr<Entity> entity = note();
    if (!entity)
        return;
    const QFileInfo info(path);
    const QString name = info.fileName();
    // Takes what follows the last dot: "a.b.PDF" gives "PDF", which passes the comparison without
    // regard to case, and a name without a dot gives an empty string, which fails it.
    const QString extension = name.contains(QLatin1Char('.')) ? name.mid(name.lastIndexOf(QLatin1Char('.')) + 1) : QString();
    // The dialog offers PDF files only, but a typed name can still be anything.
    if (extension.compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0) {
        host->toast(this, S().pdfTip(), ToolBarHost::ToastKind::Error, 3000);
        return;
    }
    const qint64 size = info.size();
    // Whole megabytes, rounded down: a file one byte short of 1025 MB counts as 1024 and is still
    // within the limit below.
    const qint64 megabytes = size / 1024 / 1024;
    const QString reference = notes.saveWithoutUploadFile(path, size);
    if (reference.isEmpty()) {
        // Nothing was copied: the note keeps its background rather than a reference to no file.
        host->toast(this, S().cannotAccessFile(), ToolBarHost::ToastKind::Error, 3000);
        return;
    }
    // The note stores the prefixed form, such as "{FILE}/x.pdf" for the reference "x.pdf"; the
    // upload below takes the bare reference.
    const QString background = QStringLiteral("{FILE}/") + reference;
    Entity::Update change;
    change.bgFilePath = background;
    entity->update(change);
    saveNote(*entity);
    notes.cloud().updateExtraApi(notes, entity->id, QStringLiteral("bgFilePath"), background);
    host->afterDelay([host] { host->openCurrentNote(); });
    // By now the note has its background locally; without a cloud status of "OK" just the upload
    // is left out.
    if (notes.cloud().verifyCloud(notes).value(QStringLiteral("status")).toString() != QLatin1String("OK"))
        return;
    if (megabytes <= 1024) {
        // A plain timer rather than afterDelay, which would put the page into its loading state a
        // second time. It is bound to the store, so it does not depend on this bar.
        QTimer::singleShot(host->delayMs, &notes, [host, reference, extension] {
            host->notes().cloud().upLoadFile(host->notes(), reference, extension);
        });
    } else {
        host->toast(this, S().fileTooLargeCloud(), ToolBarHost::ToastKind::Warning, 3000);
    }
}

#include "moc_tool_bar.cpp"
