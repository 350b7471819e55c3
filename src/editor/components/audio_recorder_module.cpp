/*
 * Locates a shared library at run time, resolves two entry points by name and puts them behind
 * plain functions. makeRecorder and inputAvailable both go through module(), which makes one
 * attempt and keeps the outcome, good or bad, in a single static Module. isLoaded reads that same
 * state without starting an attempt. If the library can't be used, callers still get a recorder
 * object, one that refuses to start.
 */
#include "editor/components/audio_recorder_module.h"

#include "editor/components/editor_components_log.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace {

using MakeRecorder = AudioRecorder *(*)();
using InputAvailable = bool (*)();

struct Module
{
    bool tried = false;
    MakeRecorder make = nullptr;
    InputAvailable available = nullptr;
};

Module &loadedModule()
{
    static Module loaded;
    return loaded;
}

// Beside the program first (a program moved with its module), then where the build put it.
Module &module()
{
    Module &loaded = loadedModule();
    if (loaded.tried)
        return loaded;
    // Set before the search, so a failure is remembered too: later calls get the null pointers at
    // once, without another search or warning.
    loaded.tried = true;
    const QString built = QStringLiteral(KAVENDA_AUDIO_RECORDER_MODULE);
    QStringList candidates;
    // applicationDirPath needs an application object. If the first call comes before there is one,
    // only the build path is tried, and that result stands.
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QLatin1Char('/') + QFileInfo(built).fileName();
    candidates << built;
    QString errors;
    for (const QString &path : std::as_const(candidates)) {
        if (!QFileInfo::exists(path))
            continue;
        QLibrary library(path); // stays loaded: recorders made by it live on
        if (!library.load()) {
            errors += library.errorString() + QLatin1Char(' ');
            continue;
        }
        // The names are looked up as exact strings and the casts are unchecked, so the module must
        // export them unmangled, with the signatures of the two aliases.
        loaded.make = reinterpret_cast<MakeRecorder>(library.resolve("kavendaMakeAudioRecorder"));
        loaded.available = reinterpret_cast<InputAvailable>(library.resolve("kavendaAudioInputAvailable"));
        if (loaded.make && loaded.available) {
            qCInfo(lcBlocks) << "audio recorder loaded from" << path;
            return loaded;
        }
        // One of the two may have resolved. Both are cleared because makeRecorder tests only
        // `make`.
        loaded.make = nullptr;
        loaded.available = nullptr;
        errors += path + QStringLiteral(": entry points missing ");
    }
    qCWarning(lcBlocks).noquote() << "audio recording not available: no usable recorder module" << errors;
    return loaded;
}

// Stands in for the recorder when its module is missing.
class NoAudioRecorder final : public AudioRecorder
{
public:
    bool hasPermission() override { return false; }
    QString start(const QString &, const Settings &) override { return QStringLiteral("No recording device found"); }
    void pause() override {}
    void resume() override {}
    QString stop() override { return QString(); }
    State state() const override { return State::Stopped; }
    void release() override {}
};

} // namespace

namespace AudioRecorderModule {

std::unique_ptr<AudioRecorder> makeRecorder()
{
    if (const MakeRecorder make = module().make)
        return std::unique_ptr<AudioRecorder>(make());
    return std::make_unique<NoAudioRecorder>();
}

bool inputAvailable()
{
    const InputAvailable available = module().available;
    return available && available();
}

bool isLoaded()
{
    return loadedModule().make != nullptr;
}

} // namespace AudioRecorderModule
