/*
 * Builds and takes down a whole workspace for a test, with fakes in place of dialogs and cloud
 * calls. A test calls setUpWorkspace(), sets public fields of the fakes to choose their answers,
 * drives the context, lets settle() run the timers and then compares the recorded lists. The fakes
 * call their handlers before they return, except for checks held back by holdChecks.
 * tearDownWorkspace() then undoes the setup, context first.
 */
#pragma once

// A workspace over the small note tree of the store tests: the NoteMachine, one EditorMachine,
// and a WorkspaceContext whose services record what the workspace asks of them. Delays are 0.

#include "../store/note_tree_fixture.h"

#include "editor/page/editor_machine.h"
#include "l10n/s.h"
#include "store/device.h"
#include "workspace/cloud_sync_service.h"
#include "workspace/layer_controls.h"
#include "workspace/note_opener.h"
#include "workspace/workspace_context.h"
#include "workspace/workspace_ui.h"

#include <QLocale>

// Toasts, questions, clipboard and routes, recorded. Questions are answered with `answer`.
class RecordingUi final : public WorkspaceUi
{
public:
    void toast(QWidget *, const QString &text, ToastKind kind, int ms, bool atBottom) override
    {
        // toasts and kinds grow together, so one index names the same toast in both. Duration and
        // position are not recorded.
        toasts.append(text);
        kinds.append(kind);
        Q_UNUSED(ms)
        Q_UNUSED(atBottom)
    }
    void confirm(QWidget *, const QString &title, const QString &message,
                 std::function<void()> onConfirm, std::function<void()> onCancel) override
    {
        questions.append(title + QLatin1Char('|') + message);
        // Each handler is tested before the call, since calling an empty std::function throws. A
        // confirmed question without onConfirm calls nothing; it does not fall through to
        // onCancel.
        if (answer && onConfirm)
            onConfirm();
        else if (!answer && onCancel)
            onCancel();
    }
    void select(QWidget *, const QString &title, const QStringList &options, int index, double height,
                std::function<void(int)> onSubmit, std::function<void()> onCancel) override
    {
        // One string holds the whole dialog: title "Sort", options a and b, index 1 and height 300
        // give "Sort|a,b|1|300".
        selections.append(title + QLatin1Char('|') + options.join(QLatin1Char(',')) + QLatin1Char('|')
                          + QString::number(index) + QLatin1Char('|') + QString::number(height));
        // choice is passed on without a look at options, so a test must pick an index that the
        // dialog offers.
        if (choice >= 0 && onSubmit)
            onSubmit(choice);
        else if (choice < 0 && onCancel)
            onCancel();
    }
    QString pickFile(QWidget *) override { return pickedFile; }
    QString pickFolder(QWidget *) override { return pickedFolder; }
    std::optional<QColor> pickColor(QWidget *, const QColor &initial) override
    {
        colorStarts.append(initial);
        // Without a value until a test sets pickedColor; the start colour is recorded in either
        // case.
        return pickedColor;
    }
    bool openUrl(const QString &address) override
    {
        urls.append(address);
        return true;
    }
    QString clipboardText() const override { return clipboard; }
    // Writes the field that clipboardText() reads, so a copy followed by a paste works within the
    // test.
    void setClipboardText(const QString &text) override { clipboard = text; }
    bool pushNamed(const QString &name) override
    {
        routes.append(name);
        return true;
    }
    bool popRoute() override
    {
        // Goes into the same list as the pushed names, so a test can check the order of pushes and
        // pops.
        routes.append(QStringLiteral("pop"));
        return true;
    }
    void closeApplication(QWidget *) override { ++closed; }

    bool answer = true;
    // The index the single-choice dialog confirms; below 0 it is cancelled.
    int choice = 0;
    QString pickedFile;
    QString pickedFolder;
    std::optional<QColor> pickedColor;
    QList<QColor> colorStarts;
    QStringList urls;
    QStringList selections;
    QStringList toasts;
    QList<ToastKind> kinds;
    QStringList questions;
    QString clipboard;
    QStringList routes;
    int closed = 0;
};

// A cloud whose replies the test chooses; replies can be held back and released later.
class FakeCloudSync final : public CloudSyncService
{
public:
    bool isLogin(const NoteMachine &) const override { return login; }
    bool isEncryptOpen(const NoteMachine &) const override { return encryptOpen; }
    void getUserInfoApi(NoteMachine &, ResultHandler done) override
    {
        calls.append(QStringLiteral("getUserInfoApi"));
        done(profile);
    }
    void commonDataInit(NoteMachine &, QWidget *, std::function<void()> done) override
    {
        calls.append(QStringLiteral("commonDataInit"));
        done();
    }
    void checkDockApi(NoteMachine &, const QString &id, qint64, ResultHandler done) override
    {
        calls.append(QStringLiteral("checkDockApi ") + id);
        // The held handler keeps its own copy of the reply as it is now; a later change to
        // checkReply does not reach it. The test runs the entries of heldChecks itself, in
        // whatever order it wants to try.
        if (holdChecks)
            heldChecks.append([done, reply = checkReply] { done(reply); });
        else
            done(checkReply);
    }
    void getDockNewApi(NoteMachine &m, const QString &id, FetchHandler done) override
    {
        calls.append(QStringLiteral("getDockNewApi ") + id);
        // The note comes from the machine's own tree. fetchOk decides only about the note, not the
        // status in fetchReply, so a test of a failed fetch may need to set both.
        done(fetchReply, fetchOk ? m.getEntityById(id) : nullptr);
    }
    void setIsUpdating(NoteMachine &m, bool updating) override
    {
        calls.append(QStringLiteral("setIsUpdating ") + (updating ? QStringLiteral("true") : QStringLiteral("false")));
        // Unlike the other calls here, this one also runs the real base code, so the machine's
        // state changes as well.
        CloudSyncService::setIsUpdating(m, updating);
    }
    void initCurrentEntityUpdateCheck(NoteMachine &, EditorMachine &) override
    {
        calls.append(QStringLiteral("initCurrentEntityUpdateCheck"));
    }
    void closeUpdateCheck() override { calls.append(QStringLiteral("closeUpdateCheck")); }

    bool login = false;
    bool encryptOpen = false;
    // The profile request fails by default, while the check and the fetch below succeed.
    QVariantMap profile{{QStringLiteral("status"), QStringLiteral("ERROR")}};
    QVariantMap checkReply{{QStringLiteral("status"), QStringLiteral("OK")},
                           {QStringLiteral("isNeedUpdate"), false}};
    QVariantMap fetchReply{{QStringLiteral("status"), QStringLiteral("OK")}};
    bool fetchOk = true;
    bool holdChecks = false;
    QList<std::function<void()>> heldChecks;
    // Calls in the order they came, with the id or flag after a space where one is recorded.
    // isLogin() and isEncryptOpen() leave no entry.
    QStringList calls;
};

class WorkspaceFixture : public NoteTreeFixture
{
public:
    std::unique_ptr<EditorMachine> editor;
    std::shared_ptr<RecordingUi> ui;
    std::shared_ptr<FakeCloudSync> sync;
    // Null unless a test assigns it before setUpWorkspace(), which hands it to the context.
    // Teardown leaves it set.
    std::shared_ptr<LayerControls> layers;
    // Declared last, so it is destroyed before the editor and the services even if a test ends
    // without the teardown.
    std::unique_ptr<WorkspaceContext> context;

    bool setUpWorkspace(const QString &deviceType = QStringLiteral("Pc"))
    {
        S::load(QLocale(QStringLiteral("en_US")));
        Device::setInfo({{QStringLiteral("dpr"), 1.0},
                         {QStringLiteral("width"), 1200.0},
                         {QStringLiteral("height"), 800.0},
                         {QStringLiteral("type"), deviceType}});
        // On false, the editor and the context have not been created, so a test must check the
        // result before it uses them.
        if (!setUp())
            return false;
        editor = std::make_unique<EditorMachine>();
        ui = std::make_shared<RecordingUi>();
        sync = std::make_shared<FakeCloudSync>();
        WorkspaceContext::Services services;
        services.ui = ui;
        services.cloud = sync;
        services.layers = layers;
        context = std::make_unique<WorkspaceContext>(*m, *editor, services);
        // A delay of 0 still waits for the event loop, so results of timers show only after
        // settle().
        context->delays.switchMs = 0;
        context->delays.openFileMs = 0;
        context->delays.clearOpenFileMs = 0;
        context->delays.reloadMs = 0;
        context->delays.focusSearchMs = 0;
        context->delays.paneAnimationMs = 0;
        return true;
    }

    void tearDownWorkspace()
    {
        // The context was built over the machine and the editor, so it goes first. ui and sync
        // stay, and their records can still be read until the next setup replaces them.
        context.reset();
        editor.reset();
        tearDown();
        // The device info is shared by the whole process; without this the chosen type would carry
        // over into later tests.
        Device::resetInfo();
    }

    // Runs the event loop until the pending 0 ms timers have fired.
    static void settle(int ms = 10) { QTest::qWait(ms); }
};
