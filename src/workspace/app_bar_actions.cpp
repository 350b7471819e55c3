/*
 * Carries out the app bar's commands: making dated notes, changing the editor's mode and running
 * the menu of the current note. menuValues lists the menu's keys, menuLabel gives their texts and
 * runMenu acts on the chosen one, so the three have to agree on the same strings. Menu requests to
 * the editor are flags, set before any refresh or mode change that goes with them. Delayed
 * callbacks hold the workspace context by reference, so it has to outlive them.
 */
#include "workspace/app_bar_actions.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/clock.h"
#include "store/note_machine.h"
#include "store/note_services.h"
#include "workspace/note_opener.h"
#include "workspace/note_row_actions.h"
#include "workspace/today_title.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_log.h"
#include "workspace/workspace_ui.h"

#include <QPointer>
#include <QTimer>

AppBarActions::AppBarActions(WorkspaceContext &context, Form form, QObject *parent)
    : QObject(parent)
    , m_context(context)
    , m_form(form)
{
}

// Only the note page is closed this way; for the tablet and phone forms this does nothing.
void AppBarActions::closePage()
{
    if (m_form == Form::Note)
        m_context.ui().popRoute();
}

void AppBarActions::today()
{
    NoteMachine &notes = m_context.notes();
    if (notes.curFoldType == QLatin1String("RECYCLE"))
        notes.setCurFoldType(QStringLiteral("ALL"));
    WorkspaceContext &context = m_context;
    const bool phone = m_form == Form::Phone;
    // The callback captures the context and a copy of the form test, not this object, so it still
    // works when the app bar is gone by then.
    context.opener().afterDelay([&context, phone] {
        NoteMachine &notes = context.notes();
        const QString tag = S::current().shorthand();
        // The -1 with an empty id makes a root note, where the menu's "new" passes 0 and the
        // parent's id.
        notes.addEntity(-1, QString(), tag, dateTitle(Clock::now()));
        notes.addTag(tag);
        // addTag leaves the index alone; the tag row must survive a restart.
        notes.save();
        context.opener().rebuildEditor();
        if (phone)
            context.ui().pushNamed(QStringLiteral("/note"));
    });
}

// Unlike today(), this hands the new note to the editor itself. It counts on addEntity having made
// the note current, because reInit takes curEntity; the page is pushed when the editor already
// holds the note.
void AppBarActions::recording()
{
    NoteMachine &notes = m_context.notes();
    EditorMachine &editor = m_context.editor();
    const QString tag = S::current().thoughts();
    notes.addEntity(-1, QString(), tag, dateTitle(Clock::now()));
    notes.addTag(tag);
    notes.save();
    editor.reInit(notes.curEntity);
    notes.refresh();
    m_context.ui().pushNamed(QStringLiteral("/note"));
    EditorMachine *target = &editor;
    // The request waits recordMs so that the pushed page can come up first. The editor is the
    // timer's context object, so Qt drops the call if the editor is destroyed before it fires.
    QTimer::singleShot(m_context.delays.recordMs, &editor, [target] { target->setNeedRecord(true); });
}

// A name that is not one of the five modes ends in "TEXT" rather than being passed on to the
// editor.
void AppBarActions::switchMode(const QString &mode)
{
    EditorMachine &editor = m_context.editor();
    if (mode == QLatin1String("PAINT") || mode == QLatin1String("MIND") || mode == QLatin1String("FLOW")) {
        m_context.notes().switchBar(1);
        editor.switchMode(mode);
    } else if (mode == QLatin1String("RELATION")) {
        editor.switchMode(mode);
        if (m_context.updateRelation)
            m_context.updateRelation();
    } else {
        editor.switchMode(QStringLiteral("TEXT"));
    }
}

// The order here is the order of the menu. A new key also needs a text in menuLabel and a branch
// in runMenu, otherwise it is shown as the detail entry and does nothing when chosen.
QStringList AppBarActions::menuValues() const
{
    const NoteMachine &notes = m_context.notes();
    const std::shared_ptr<Entity> note = notes.curEntity;
    if (!note)
        return {};
    if (notes.recycleList.contains(note->id))
        return {QStringLiteral("recycle"), QStringLiteral("delete")};
    QStringList values{QStringLiteral("new"), QStringLiteral("ai"),   QStringLiteral("record"),
                       QStringLiteral("bg"),  QStringLiteral("search"), QStringLiteral("fav"),
                       QStringLiteral("pdf")};
    if (!note->bgFilePath.isEmpty())
        values << QStringLiteral("pdfRemove");
    values << QStringLiteral("link") << QStringLiteral("copy") << QStringLiteral("print")
           << QStringLiteral("export") << QStringLiteral("imageTxt") << QStringLiteral("image")
           << QStringLiteral("delete") << QStringLiteral("info");
    return values;
}

// For a recycled note "delete" has another text, so the bin is tested first. A key without a test
// of its own falls through to the detail text, which is how "info" gets its label.
QString AppBarActions::menuLabel(const QString &value) const
{
    const S &s = S::current();
    const NoteMachine &notes = m_context.notes();
    const EditorMachine &editor = m_context.editor();
    const QString id = notes.curEntity ? notes.curEntity->id : QString();
    if (notes.recycleList.contains(id))
        return value == QLatin1String("recycle") ? s.restore() : s.deletePermanently();
    if (value == QLatin1String("new"))
        return s.createNewChild();
    if (value == QLatin1String("ai"))
        return s.ai();
    if (value == QLatin1String("record"))
        return s.recording1();
    if (value == QLatin1String("bg"))
        return editor.isShowBg() ? s.gridHide() : s.gridShow();
    if (value == QLatin1String("search"))
        return editor.isSearchBarShow() ? s.hideContentSearch() : s.showContentSearch();
    if (value == QLatin1String("fav"))
        return notes.favList.contains(id) ? s.unFav() : s.fav();
    if (value == QLatin1String("pdf"))
        return s.addPdf();
    if (value == QLatin1String("pdfRemove"))
        return s.removePdf();
    if (value == QLatin1String("link"))
        return s.copyLink();
    if (value == QLatin1String("copy"))
        return s.copyAndNew();
    if (value == QLatin1String("print"))
        return s.exportPdf1();
    if (value == QLatin1String("export"))
        return s.exportTxt();
    if (value == QLatin1String("imageTxt"))
        return s.exportImage();
    if (value == QLatin1String("image"))
        return s.exportAllImage();
    if (value == QLatin1String("delete"))
        return s.delete_();
    return s.detail();
}

// Callers set their request flag first. In another mode the switch makes the editor look at it; in
// text mode there is nothing to switch, so a refresh takes its place.
void AppBarActions::showTextMode()
{
    EditorMachine &editor = m_context.editor();
    if (editor.mode() == QLatin1String("TEXT"))
        editor.refresh();
    else
        editor.switchMode(QStringLiteral("TEXT"));
}

// The mode is remembered only when it really changes. Exporting all images from "MIND" stores
// "MIND" and switches to "PAINT"; from "PAINT" itself the editor is just refreshed and an earlier
// remembered mode stays as it was.
void AppBarActions::switchForExport(const QString &mode)
{
    EditorMachine &editor = m_context.editor();
    if (editor.mode() == mode) {
        editor.refresh();
        return;
    }
    editor.setRememberedMode(editor.mode());
    editor.switchMode(mode);
}

// The id is copied out of the note because another note may be current when the delayed callbacks
// run. A key that matches no branch does nothing.
void AppBarActions::runMenu(const QString &value, QWidget *anchor)
{
    WorkspaceContext &context = m_context;
    NoteMachine &notes = context.notes();
    EditorMachine &editor = context.editor();
    const std::shared_ptr<Entity> note = notes.curEntity;
    if (!note)
        return;
    const QString id = note->id;

    if (notes.recycleList.contains(id)) {
        if (value == QLatin1String("recycle")) {
            context.opener().afterDelay([&context, id] {
                // The note is looked up again because it may have gone during the delay; the
                // editor is rebuilt either way.
                if (context.notes().getEntityById(id))
                    context.notes().recycleEntity(id);
                context.opener().rebuildEditor();
            });
        } else if (value == QLatin1String("delete")) {
            context.opener().afterDelay([&context, id] {
                context.notes().deleteEntityForever(id);
                // With no note current the editor still lets go of the deleted one.
                context.opener().rebuildEditor();
            });
            closePage();
        }
        return;
    }

    if (value == QLatin1String("new")) {
        context.opener().afterDelay([&context, id] {
            context.notes().addEntity(0, id);
            context.opener().rebuildEditor();
        });
    } else if (value == QLatin1String("ai")) {
        editor.setNeedOpenAi(true);
        showTextMode();
    } else if (value == QLatin1String("record")) {
        editor.setNeedRecord(true);
        showTextMode();
    } else if (value == QLatin1String("bg")) {
        Entity::Update u;
        // The opposite of what the editor shows now is stored on the note first, then the editor
        // follows with switchBg. A failed save is logged and does not hold back the change on
        // screen.
        u.isShowBg = !editor.isShowBg();
        note->update(u);
        QString error;
        if (!note->save(&error))
            qCWarning(lcWorkspace) << "note" << id << "not saved:" << error;
        editor.switchBg();
    } else if (value == QLatin1String("search")) {
        editor.setIsNeedSearchBarShow(true);
    } else if (value == QLatin1String("fav")) {
        notes.toggleFav(id);
    } else if (value == QLatin1String("pdf")) {
        insertFileAndShow(anchor);
    } else if (value == QLatin1String("pdfRemove")) {
        Entity::Update u;
        // With the path empty, menuValues no longer offers "pdfRemove" for this note. The cloud is
        // told and the editor refreshed even when the local save fails.
        u.bgFilePath = QString();
        note->update(u);
        QString error;
        if (!note->save(&error))
            qCWarning(lcWorkspace) << "note" << id << "not saved:" << error;
        notes.cloud().updateExtraApi(notes, id, QStringLiteral("bgFilePath"), QString());
        editor.refresh();
    } else if (value == QLatin1String("link")) {
        NoteRowActions(context).copyLink(note->title, id, anchor);
    } else if (value == QLatin1String("copy")) {
        NoteRowActions(context).copyNote(id);
    } else if (value == QLatin1String("print")) {
        context.ui().toast(anchor, S::current().pcOnlyFeature(), ToastKind::Warning, 3000);
    } else if (value == QLatin1String("export")) {
        editor.setNeedExportFile(true);
        editor.setNeedExportType(QStringLiteral("TEXT"));
        switchForExport(QStringLiteral("TEXT"));
    } else if (value == QLatin1String("imageTxt")) {
        editor.setNeedExport(true);
        editor.setNeedExportType(QStringLiteral("TEXT"));
        switchForExport(QStringLiteral("TEXT"));
    } else if (value == QLatin1String("image")) {
        editor.setNeedExport(true);
        editor.setNeedExportType(QStringLiteral("ALL"));
        switchForExport(QStringLiteral("PAINT"));
    } else if (value == QLatin1String("delete")) {
        deleteCurrent(anchor);
    } else if (value == QLatin1String("info")) {
        editor.setNeedShowInfo(true);
        showTextMode();
    }
}

// A current note that the lookup by id does not find is left alone. A note without children is
// deleted without a question, one with children from the confirmation's callback.
void AppBarActions::deleteCurrent(QWidget *anchor)
{
    WorkspaceContext &context = m_context;
    NoteMachine &notes = context.notes();
    const std::shared_ptr<Entity> note = notes.curEntity ? notes.getEntityById(notes.curEntity->id) : nullptr;
    if (!note)
        return;
    const QString id = note->id;
    if (note->children.isEmpty()) {
        context.opener().afterDelay([&context, id] {
            context.notes().deleteEntity(id);
            context.opener().rebuildEditor();
        });
        closePage();
        return;
    }
    const S &s = S::current();
    // The answer can come after this object is destroyed, so the callback checks a QPointer before
    // closing the page. The deletion itself needs just the context and goes ahead in both cases.
    QPointer<AppBarActions> self(this);
    context.ui().confirm(anchor, s.deleteConfirm(), s.confirmTip(), [&context, self, id] {
        if (self)
            self->closePage();
        context.opener().afterDelay([&context, id] {
            context.notes().deleteEntity(id, true);
            context.opener().rebuildEditor();
        });
    });
}

void AppBarActions::insertFileAndShow(QWidget *anchor)
{
    if (!m_context.notes().curEntity)
        return;
    const QString path = m_context.ui().pickFile(anchor);
    if (path.isEmpty())
        return;
    getPdfFile(path, anchor);
}

void AppBarActions::getPdfFile(const QString &path, QWidget *anchor)
{
    WorkspaceContext &context = m_context;
    NoteMachine &notes = context.notes();
    const S &s = S::current();
    // The test looks at the name, not at the contents, and knows just two spellings: "plan.pdf"
    // and "plan.PDF" pass, "plan.Pdf" is turned down with a message.
    if (!path.endsWith(QLatin1String(".pdf")) && !path.endsWith(QLatin1String(".PDF"))) {
        context.ui().toast(anchor, s.pdfTip(), ToastKind::Error, 3000);
        return;
    }
    const std::shared_ptr<Entity> note = notes.curEntity ? notes.getEntityById(notes.curEntity->id) : nullptr;
    if (!note)
        return;
    const QString reference = notes.saveWithoutUploadFile(path);
    if (reference.isEmpty()) {
        // Nothing was copied: the note keeps its background rather than a reference to no file.
        context.ui().toast(anchor, s.cannotAccessFile(), ToastKind::Error, 3000);
        return;
    }
    const QString id = note->id;
    // The note and the cloud field get the path with the prefix, the upload gets the bare
    // reference: for "a.pdf" they are "{FILE}/a.pdf" and "a.pdf".
    const QString background = QStringLiteral("{FILE}/") + reference;
    Entity::Update u;
    u.bgFilePath = background;
    note->update(u);
    QString error;
    if (!note->save(&error))
        qCWarning(lcWorkspace) << "note" << id << "not saved:" << error;
    notes.cloud().updateExtraApi(notes, id, QStringLiteral("bgFilePath"), background);
    context.opener().afterDelay([&context, reference] {
        context.opener().rebuildEditor();
        NoteMachine &notes = context.notes();
        notes.cloud().upLoadFile(notes, reference, QStringLiteral("pdf"));
    });
}

#include "moc_app_bar_actions.cpp"
