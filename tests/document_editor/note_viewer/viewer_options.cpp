/*
 * Reads the command line in one pass from left to right into a ViewerOptions that starts with its
 * defaults. A missing value or an unknown gesture mode stops the pass with a message. A repeated
 * option overwrites its earlier value.
 */
#include "viewer_options.h"

// The match is exact and case-sensitive, so "iOS" gives none.
std::optional<DocumentGestureMode> gestureModeNamed(const QString& name)
{
    if (name == QLatin1String("mouse"))
        return DocumentGestureMode::mouse;
    if (name == QLatin1String("android"))
        return DocumentGestureMode::android;
    if (name == QLatin1String("ios"))
        return DocumentGestureMode::ios;
    return std::nullopt;
}

std::optional<ViewerOptions> parseViewerOptions(const QStringList& arguments, QString* error)
{
    ViewerOptions options;
    auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return std::nullopt;
    };
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments.at(i);
        // Checked before the branches, so each of them can step to its value with ++i without a
        // range test. A closing "--zoom" fails with "--zoom needs a value".
        const bool takesValue = arg == QLatin1String("--zoom") || arg == QLatin1String("--caret")
            || arg == QLatin1String("--scroll") || arg == QLatin1String("--select") || arg == QLatin1String("--gesture")
            || arg == QLatin1String("--touch");
        if (takesValue && i + 1 >= arguments.size())
            return fail(QStringLiteral("%1 needs a value").arg(arg));
        if (arg == QLatin1String("--zoom"))
            options.zoom = arguments.at(++i).toDouble();
        else if (arg == QLatin1String("--dark"))
            options.dark = true;
        else if (arg == QLatin1String("--caret"))
            options.caret = arguments.at(++i);
        else if (arg == QLatin1String("--scroll"))
            options.scroll = arguments.at(++i).toInt();
        else if (arg == QLatin1String("--select"))
            options.select = arguments.at(++i);
        else if (arg == QLatin1String("--touch"))
            options.touchScript = arguments.at(++i);
        else if (arg == QLatin1String("--gesture")) {
            const QString name = arguments.at(++i);
            const std::optional<DocumentGestureMode> mode = gestureModeNamed(name);
            if (!mode)
                return fail(QStringLiteral("unknown gesture mode \"%1\" (mouse, android or ios)").arg(name));
            options.gesture = *mode;
        } else {
            // Whatever is no known option is taken as the path, and the last one wins.
            options.path = arg;
        }
    }
    if (options.zoom <= 0)
        options.zoom = 1;
    return options;
}
