// Note relations: the links found in a text, the relation graph of a note built over a fixture
// data folder (tree relations, links out, links in, dangling links, unreadable notes), and the
// link picker's search (filter, ranking, the 20-row cap, superseded queries).

#include "note_tree_fixture.h"

#include "store/entity.h"
#include "store/note_relations.h"

#include <QFile>
#include <QSignalSpy>

class TestNoteRelations : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void linkForms_data();
    void linkForms();
    void graph_data();
    void graph();
    void unreadableCurrentNoteGivesAnEmptyGraph();
    void longLinkChainDoesNotOverflow();
    void changesWhileBuildingShow();
    void rebuildIsIgnoredWhileRunningAndUnloadsAfter();
    void showFatherIsSavedWithoutNotifying();
    void searchRelation_data();
    void searchRelation();
    void emptyQueryListsTwentyNewestRows();
    void newerQueryWins();

private:
    // Tree R(S) A(A1(A1a) A2) B, plus the roots C and D.
    void buildFolder();
    void setText(const QString &title, const QString &content, const QString &mind = QString(),
                 const QString &flow = QString());
    QString link(const QString &title) const { return noteLinkText(title, f.id(title)); }
    void rebuild();
    QString vertexText() const;
    QString edgeText() const;

    NoteTreeFixture f;
};

void TestNoteRelations::init()
{
    QVERIFY(f.setUp());
    f.m->relationUnloadDelayMs = 0;
}

void TestNoteRelations::cleanup()
{
    f.tearDown();
}

void TestNoteRelations::buildFolder()
{
    f.buildTree();
    f.add(QStringLiteral("C"));
    f.add(QStringLiteral("D"));
}

void TestNoteRelations::setText(const QString &title, const QString &content, const QString &mind,
                                const QString &flow)
{
    std::shared_ptr<Entity> note = f.m->getEntityDetailById(f.id(title));
    QVERIFY(note);
    f.tick();
    Entity::Update u;
    u.content = content;
    u.mindMapContent = mind;
    u.flowChartContent = flow;
    note->update(u);
    QVERIFY(note->save());
    if (note != f.m->curEntity)
        note->clearContent();
}

void TestNoteRelations::rebuild()
{
    QSignalSpy done(f.m.get(), &NoteMachine::changed);
    f.m->updateRelation();
    QVERIFY(f.m->isRelationLoading);
    QTRY_VERIFY(!f.m->isRelationLoading);
    QCOMPARE(done.size(), 1);
}

QString TestNoteRelations::vertexText() const
{
    QStringList out;
    for (const RelationVertex &v : f.m->relationVertexes) {
        if (v.tags() != QStringList({v.tag, v.tag}))
            return QStringLiteral("bad tags of ") + v.id;
        out.append(f.titleOf(v.id) + QLatin1Char(':') + v.tag);
    }
    return out.join(QLatin1Char(' '));
}

QString TestNoteRelations::edgeText() const
{
    QStringList out;
    for (const RelationEdge &e : f.m->relationEdges)
        out.append(f.titleOf(e.srcId) + QLatin1Char('>') + f.titleOf(e.dstId) + QLatin1Char(':') + e.edgeName);
    return out.join(QLatin1String(", "));
}

void TestNoteRelations::linkForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("linksInTo");

    QTest::newRow("written form") << "see [T](kavenda://abc) end" << QStringList{"abc"} << "abc";
    QTest::newRow("two, left to right") << "(kavenda://a)(kavenda://b)" << QStringList{"a", "b"} << "b";
    QTest::newRow("bare address: in only") << "kavenda://abc plain" << QStringList{} << "abc";
    QTest::newRow("empty target skipped") << "(kavenda://)(kavenda://x)" << QStringList{"x"} << "x";
    QTest::newRow("unclosed") << "(kavenda://abc" << QStringList{} << "abc";
    QTest::newRow("nested scheme removed") << "(kavenda://(kavenda://q)" << QStringList{"q"} << "(kavenda://q";
    QTest::newRow("target spans a line") << "(kavenda://a\nb)" << QStringList{"a\nb"} << "a\nb";
}

void TestNoteRelations::linkForms()
{
    QFETCH(QString, text);
    QFETCH(QStringList, out);
    QFETCH(QString, linksInTo);
    const NoteLinks links = extractNoteLinks(text, QString(), QString());
    QCOMPARE(links.linksOut, out);
    QVERIFY(links.linksTo(linksInTo));
    QVERIFY(!links.linksTo(QStringLiteral("zzz")));
    // The diagram texts count too, after the text.
    const NoteLinks all = extractNoteLinks(QStringLiteral("(kavenda://t)"), QStringLiteral("(kavenda://m)"),
                                           QStringLiteral("(kavenda://f)"));
    QCOMPARE(all.linksOut, (QStringList{"t", "m", "f"}));
    QCOMPARE(noteLinkText(QString(), QStringLiteral("id1")), QStringLiteral("[](kavenda://id1)"));
    QCOMPARE(noteIdOfLinkTarget(QStringLiteral("kavenda://id1")), std::optional<QString>(QStringLiteral("id1")));
    QCOMPARE(noteIdOfLinkTarget(QStringLiteral("https://x")), std::nullopt);
}

void TestNoteRelations::graph_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("showFather");
    QTest::addColumn<QString>("vertexes");
    QTest::addColumn<QString>("edges");

    // A1 links to B, a deleted note, its own child A1a and itself; B links back; C names A1
    // without parentheses; A2's mind map links to D.
    QTest::newRow("A1 with tree") << "A1" << true
                                  << "A1:tag0 A:tag1 A2:tag6 D:tag5 A1a:tag2 B:tag3 C:tag4"
                                  << "A2>D:Link, A>A2:Parent and child, A>A1:Parent notes, A1>A1a:Sub note, "
                                     "A1>B:Link to, A1>A1:Link to, A1>C:Link to";
    QTest::newRow("A1 without tree") << "A1" << false << "A1:tag0 B:tag3 A1a:tag3 C:tag4"
                                     << "A1>B:Link to, A1>A1a:Link to, A1>A1:Link to, A1>C:Link to";
    // Reached notes are indirect; an edge follows the nested visit; A1's link to itself is an
    // edge "a_a"; A1's link back to B adds no second edge.
    QTest::newRow("B: reached notes are indirect")
        << "B" << false << "B:tag0 A1:tag3 A1a:tag5 C:tag5"
        << "A1>A1a:Link, A1>A1:Link, A1>C:Link, B>A1:Link to";
    QTest::newRow("lone note") << "R" << false << "R:tag0" << "";
    // D is linked from A2's mind map; through A2 the whole tree of A is reached. A2 does not
    // follow its link back to D, the note it was reached from.
    QTest::newRow("D with tree: linked from A2")
        << "D" << true << "D:tag0 A2:tag4 A:tag5 A1:tag5 A1a:tag5 B:tag5 C:tag5"
        << "A1>A1a:Parent and child, A1>B:Link, A1>A1:Link, A1>C:Link, A>A1:Parent and child, "
           "A>A2:Parent and child, D>A2:Link to";
}

void TestNoteRelations::graph()
{
    QFETCH(QString, current);
    QFETCH(bool, showFather);
    QFETCH(QString, vertexes);
    QFETCH(QString, edges);

    buildFolder();
    const QString deleted = QStringLiteral("deadbeef-0000-4000-8000-000000000000");
    setText(QStringLiteral("A1"), QStringLiteral("see %1, %2 and %3 %4")
                                      .arg(link(QStringLiteral("B")), noteLinkText(QStringLiteral("gone"), deleted),
                                           link(QStringLiteral("A1a")), link(QStringLiteral("A1"))));
    setText(QStringLiteral("B"), QStringLiteral("back to ") + link(QStringLiteral("A1")));
    setText(QStringLiteral("C"), QStringLiteral("mentions kavenda://") + f.id(QStringLiteral("A1")) + QStringLiteral(" bare"));
    setText(QStringLiteral("A2"), QStringLiteral("text"), QStringLiteral("{\"link\":\"%1\"}").arg(link(QStringLiteral("D"))));

    f.m->switchEntityOnly(f.id(current));
    f.m->setShowFather(showFather);
    rebuild();
    QCOMPARE(vertexText(), vertexes);
    QCOMPARE(edgeText(), edges);
    // Titles and summaries come from the note map.
    QCOMPARE(f.m->relationVertexes.first().title, current);
}

void TestNoteRelations::unreadableCurrentNoteGivesAnEmptyGraph()
{
    buildFolder();
    f.m->switchEntityOnly(f.id(QStringLiteral("B")));
    f.m->curEntity->clearContent();
    QFile file(getLocalPath() + QStringLiteral("/entity/") + f.id(QStringLiteral("B")) + QStringLiteral(".json"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not json kavenda://");
    file.close();
    // A note linking to an unreadable one still shows it, but the visit stops there.
    setText(QStringLiteral("C"), link(QStringLiteral("B")));
    rebuild();
    QVERIFY(f.m->relationVertexes.isEmpty());
    QVERIFY(f.m->relationEdges.isEmpty());

    f.m->switchEntityOnly(f.id(QStringLiteral("C")));
    f.m->setShowFather(false);
    rebuild();
    QCOMPARE(vertexText(), QStringLiteral("C:tag0 B:tag3"));
}

void TestNoteRelations::longLinkChainDoesNotOverflow()
{
    // 3000 notes, each linking to the next: the visit nests 3000 deep.
    RelationGraphBuilder::Input input;
    input.showFather = false;
    const int n = 3000;
    QStringList ids;
    for (int i = 0; i < n; ++i)
        ids.append(QStringLiteral("%1-0000-4000-8000-000000000000").arg(i, 8, 10, QLatin1Char('0')));
    for (int i = 0; i < n; ++i) {
        input.notes.insert(ids[i], {QString::number(i), {}, {}, {}});
        ScannedNote s{true, i + 1 < n ? extractNoteLinks(noteLinkText({}, ids[i + 1]), {}, {}) : NoteLinks{}};
        input.scanned.insert(ids[i], s);
    }
    input.liveNotes = ids;
    RelationGraphBuilder builder(input);
    builder.build(ids[0]);
    QCOMPARE(builder.vertexes().size(), n);
    QCOMPARE(builder.edges().size(), n - 1);
    QCOMPARE(builder.vertexes().at(1).tag, RelationTag::linkTo);
    QCOMPARE(builder.vertexes().last().tag, RelationTag::indirect);
}

// The graph is built away from the window from the store as it was when the build began; what
// changed meanwhile still shows: a link typed into the current note, a title the store changed.
void TestNoteRelations::changesWhileBuildingShow()
{
    buildFolder();
    f.m->switchEntityOnly(f.id(QStringLiteral("C")));
    f.m->setShowFather(false);
    f.m->updateRelation();
    Entity::Update text;
    text.content = link(QStringLiteral("D"));
    f.m->curEntity->update(text);
    QTRY_VERIFY(!f.m->isRelationLoading);
    QCOMPARE(vertexText(), QStringLiteral("C:tag0 D:tag3"));

    f.m->updateRelation();
    Entity::Update title;
    title.title = QStringLiteral("D renamed");
    f.m->getEntityById(f.id(QStringLiteral("D")))->update(title);
    emit f.m->changed();
    QTRY_VERIFY(!f.m->isRelationLoading);
    QCOMPARE(f.m->relationVertexes.size(), 2);
    QCOMPARE(f.m->relationVertexes.at(1).title, QStringLiteral("D renamed"));
}

void TestNoteRelations::rebuildIsIgnoredWhileRunningAndUnloadsAfter()
{
    buildFolder();
    f.m->switchEntityOnly(f.id(QStringLiteral("A")));
    QVERIFY(f.m->getEntityDetailById(f.id(QStringLiteral("B")))->isLoaded());
    QSignalSpy spy(f.m.get(), &NoteMachine::relationChanged);
    f.m->updateRelation();
    f.m->updateRelation(); // ignored
    QCOMPARE(spy.size(), 1);
    QTRY_VERIFY(!f.m->isRelationLoading);
    QCOMPARE(spy.size(), 2);
    QTRY_VERIFY(!f.m->entityVos.value(f.id(QStringLiteral("B")))->isLoaded());
    QVERIFY(f.m->curEntity->isLoaded());

    // No current note: nothing happens.
    f.m->curEntityId.clear();
    f.m->updateRelation();
    QVERIFY(!f.m->isRelationLoading);
}

void TestNoteRelations::showFatherIsSavedWithoutNotifying()
{
    QSignalSpy spy(f.m.get(), &NoteMachine::changed);
    f.m->setShowFather(false);
    QVERIFY(f.m->flushPendingSaves());
    QCOMPARE(spy.size(), 0);
    std::unique_ptr<NoteMachine> again = f.makeMachine();
    QVERIFY(again->init());
    QCOMPARE(again->showFather, false);
}

void TestNoteRelations::searchRelation_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("titles");

    QTest::newRow("tag, any case") << "PROJECT" << QStringList{"B"};
    QTest::newRow("tag only as a whole") << "proj" << QStringList{};
    QTest::newRow("title substring, newest first") << "a1" << QStringList{"A1a", "A1"};
    QTest::newRow("summary") << "first line" << QStringList{"C"};
    QTest::newRow("text past the summary") << "needle" << QStringList{"A2", "D"};
    QTest::newRow("mind map") << "mindword" << QStringList{"A2"};
    QTest::newRow("as typed, no trimming") << " needle" << QStringList{"A2"};
    QTest::newRow("nothing") << "zebra" << QStringList{};
}

void TestNoteRelations::searchRelation()
{
    QFETCH(QString, query);
    QFETCH(QStringList, titles);
    buildFolder();
    const QString pad(80, QLatin1Char('x'));
    setText(QStringLiteral("D"), pad + QStringLiteral("needle"));
    setText(QStringLiteral("C"), QStringLiteral("first line of C"));
    setText(QStringLiteral("A2"), pad + QStringLiteral(" needle"), QStringLiteral("{\"t\":\"MindWord\"}"));
    std::shared_ptr<Entity> b = f.m->getEntityDetailById(f.id(QStringLiteral("B")));
    Entity::Update u;
    u.tags = QStringList{QStringLiteral("Project")};
    b->update(u);
    QVERIFY(b->save());
    f.m->setToSecret(f.id(QStringLiteral("B")), true);
    f.m->switchEntityOnly(f.id(QStringLiteral("R")));

    QSignalSpy spy(f.m.get(), &NoteMachine::relationChanged);
    f.m->searchRelation(query);
    QTRY_COMPARE(spy.size(), 1);
    QStringList got;
    for (const NoteListRow &row : f.m->relationSearchList)
        got.append(row.title);
    QCOMPARE(got, titles);
    for (const NoteListRow &row : f.m->relationSearchList)
        QCOMPARE(row.isSecret, row.title == QLatin1String("B"));
    // Only the current note stays loaded.
    for (const char *t : {"A2", "C", "D"})
        QVERIFY(!f.note(QString::fromLatin1(t))->isLoaded());
}

void TestNoteRelations::emptyQueryListsTwentyNewestRows()
{
    for (int i = 0; i < 25; ++i)
        f.add(QStringLiteral("N%1").arg(i));
    f.m->updateSearchList(f.m->allNoteList);
    QSignalSpy spy(f.m.get(), &NoteMachine::relationChanged);
    f.m->searchRelation(QString());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(f.m->relationSearchList.size(), 20);
    QCOMPARE(f.m->relationSearchList.first().title, QStringLiteral("N24"));
    QCOMPARE(f.m->relationSearchList.last().title, QStringLiteral("N5"));
}

void TestNoteRelations::newerQueryWins()
{
    buildFolder();
    f.add(QStringLiteral("Zq"));
    QSignalSpy spy(f.m.get(), &NoteMachine::relationChanged);
    f.m->searchRelation(QStringLiteral("a"));
    f.m->searchRelation(QStringLiteral("b"));
    f.m->searchRelation(QStringLiteral("zq"));
    QTRY_COMPARE(spy.size(), 1);
    QTest::qWait(50);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(f.m->relationSearchList.size(), 1);
    QCOMPARE(f.m->relationSearchList.first().title, QStringLiteral("Zq"));
}

QTEST_GUILESS_MAIN(TestNoteRelations)
#include "tst_note_relations.moc"
