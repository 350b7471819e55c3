// Shows the relation graph of a note, for looking at it under Xvfb. Not part of the application.
//
//   relation_board_viewer [--demo] [--documents DIR] [--note TITLE]
//
// --documents names the Documents folder holding "kavenda/base_data.json" (default: the user's).
// --demo first writes a small tree of linked notes into that folder. --note picks the note by
// title (default: the first note of the list).

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/app_theme.h"
#include "store/credential_store.h"
#include "store/data_folder.h"
#include "store/device.h"
#include "store/entity.h"
#include "store/note_machine.h"
#include "store/note_relations.h"
#include "store/preference_store.h"
#include "workspace/relation_board.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLocale>

namespace {

// Creates the seven notes first and writes their texts second, since a link needs the id its
// target got on creation. Project plan, Reading list, Ideas and Budget are roots; Design notes and
// Tasks hang under the project, and the meeting under Design notes. The links add a loop across
// the tree: Design notes to Ideas, Ideas to Reading list, Reading list back to Design notes.
void writeDemo(NoteMachine &m)
{
    // Takes the new note's id from curEntityId, so it relies on addEntity leaving the note it made
    // as the current one. A root is asked for with -1 and no parent, a child with 0 and the
    // parent's id.
    auto add = [&m](const QString &title, const QString &parent = QString()) {
        if (parent.isEmpty())
            m.addEntity(-1, QString(), QString(), title);
        else
            m.addEntity(0, parent, QString(), title);
        return m.curEntityId;
    };
    const QString project = add(QStringLiteral("Project plan"));
    const QString design = add(QStringLiteral("Design notes"), project);
    const QString tasks = add(QStringLiteral("Tasks"), project);
    const QString meeting = add(QStringLiteral("Meeting 12 May"), design);
    const QString reading = add(QStringLiteral("Reading list"));
    const QString ideas = add(QStringLiteral("Ideas"));
    const QString budget = add(QStringLiteral("Budget"));
    auto text = [&m](const QString &id, const QString &content) {
        std::shared_ptr<Entity> note = m.getEntityDetailById(id);
        Entity::Update u;
        u.content = content;
        note->update(u);
        note->save();
    };
    text(design, QStringLiteral("See %1 and %2.").arg(noteLinkText(QStringLiteral("Ideas"), ideas),
                                                       noteLinkText(QStringLiteral("Budget"), budget)));
    text(reading, QStringLiteral("Background for %1").arg(noteLinkText(QStringLiteral("Design notes"), design)));
    text(ideas, QStringLiteral("Sketches from %1").arg(noteLinkText(QStringLiteral("Reading list"), reading)));
    text(meeting, QStringLiteral("Agreed on the plan."));
    text(tasks, QStringLiteral("- write the plan"));
    m.save();
    m.flushPendingSaves();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{QStringLiteral("demo"), QStringLiteral("Write demo notes first.")},
                       {QStringLiteral("documents"), QStringLiteral("Documents folder."), QStringLiteral("dir")},
                       {QStringLiteral("note"), QStringLiteral("Title of the note to show."), QStringLiteral("title")}});
    parser.process(app);
    // Has to come before the NoteMachine is initialised below, which reads its notes from this
    // folder.
    if (parser.isSet(QStringLiteral("documents")))
        setDocumentsFolder(parser.value(QStringLiteral("documents")));
    S::load(QLocale(QStringLiteral("en_US")));
    Device::setInfo({{QStringLiteral("dpr"), 1.0}, {QStringLiteral("width"), 1100.0},
                     {QStringLiteral("height"), 720.0}, {QStringLiteral("type"), QStringLiteral("Pc")}});
    setCurrentAppTheme(themeLight(QStringLiteral("light"), std::nullopt, QString(), 16));

    // With autoInit off, the explicit init() below loads the notes, and its failure ends the
    // program with 1. Credentials stay in memory and preferences go to an ini file in the
    // temporary folder.
    NoteMachine::Services services;
    services.autoInit = false;
    services.credentials = std::make_shared<MemoryCredentialStore>();
    services.preferences = std::make_shared<PreferenceStore>(QDir::tempPath() + QStringLiteral("/relation_viewer.ini"));
    NoteMachine notes(services);
    if (!notes.init())
        return 1;
    if (parser.isSet(QStringLiteral("demo")))
        writeDemo(notes);
    // An empty list gives an empty id. The loop runs to the end, so of two notes with the wanted
    // title the later one in the list is shown, and a title that matches nothing leaves the first
    // note.
    QString id = notes.allNoteList.value(0);
    const QString title = parser.value(QStringLiteral("note"));
    for (const QString &candidate : std::as_const(notes.allNoteList)) {
        const std::shared_ptr<Entity> note = notes.getEntityById(candidate);
        if (note && note->title == title)
            id = candidate;
    }
    notes.switchEntityOnly(id);
    EditorMachine editor;
    editor.reInit(notes.curEntity);
    editor.reInitDone();
    editor.switchMode(QStringLiteral("RELATION"));

    // Declared after the notes and the editor it is given, so it is destroyed before both of them.
    RelationBoard board(notes, editor, true);
    board.resize(1100, 720);
    board.setWindowTitle(QStringLiteral("Relation graph"));
    board.show();
    notes.updateRelation();
    return app.exec();
}
