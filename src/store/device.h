#pragma once

#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// Program-wide device information and platform flags.
//
// Device::info() starts with the six entries "dpr", "widthOrigin", "width",
// "height", "type" and "openFile", each the empty text. A null entry is an
// invalid QVariant. The map is written only through setInfo() and read by key.
class Device {
public:
    // The shared device map.
    [[nodiscard]] static const QVariantMap& info();

    // The six keys of info() in their declared order.
    [[nodiscard]] static const QStringList& infoKeys();

    // Records new information from `map`: "dpr", "width", "height" and "type"
    // are copied (a missing key becomes null), "widthOrigin" becomes width × dpr
    // (null when either is not a number) and "openFile" is copied (null when
    // missing). Returns info().
    static const QVariantMap& setInfo(const QVariantMap& map);

    // Puts every entry back to the empty text, as at program start (tests).
    static void resetInfo();

    // Platform flags, fixed at build time for the running system.
    static constexpr bool isWindows =
#ifdef Q_OS_WIN
        true;
#else
        false;
#endif
    static constexpr bool isMacOS =
#ifdef Q_OS_MACOS
        true;
#else
        false;
#endif
    static constexpr bool isLinux =
#if defined(Q_OS_LINUX) && !defined(Q_OS_ANDROID)
        true;
#else
        false;
#endif
    static constexpr bool isAndroid =
#ifdef Q_OS_ANDROID
        true;
#else
        false;
#endif
    static constexpr bool isIOS =
#ifdef Q_OS_IOS
        true;
#else
        false;
#endif
    static constexpr bool isPc = isLinux || isMacOS || isWindows;
    static constexpr bool isMobile = isAndroid || isIOS;
    // Reserved for a further operating system; never true.
    static constexpr bool isOhsMobile = false;
    static constexpr bool isOhsPc = false;
};
