/*
 * Holds nothing but the defaulted destructor of the recorder interface.
 */
#include "editor/components/audio_recorder.h"

AudioRecorder::~AudioRecorder() = default;
