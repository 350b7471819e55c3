#pragma once

#include "editor/components/audio_recorder.h"

#include <memory>

// The system's audio recorder (Qt Multimedia) lives in a module of its own, loaded the first time a
// recorder is made or the audio input is checked: Qt Multimedia and the sound libraries it pulls in
// stay unloaded in a session that never records.
namespace AudioRecorderModule {

// A recorder over the default audio input. Without the module: one that has no input and whose
// start says so.
[[nodiscard]] std::unique_ptr<AudioRecorder> makeRecorder();
// Whether the system has an audio input (false without the module).
[[nodiscard]] bool inputAvailable();
// Whether the module has been loaded (it is, after either call above, unless it is missing).
[[nodiscard]] bool isLoaded();

} // namespace AudioRecorderModule
