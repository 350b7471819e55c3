#pragma once

// The Windows touch keyboard. This build runs on Linux, where the desktop opens its own on-screen
// keyboard: both calls do nothing.
class WindowsOSK {
public:
    static void show() {}
    static void close() {}
};
