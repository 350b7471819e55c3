#pragma once

#include <QColor>

class QDialog;
class QPainter;
class QRect;
class QWidget;

// The look every dialog over the window shares: a box with corners of radius 10 on the dialog
// background, framed by a 1 px line, its shadow on the window behind it, and that window dimmed
// until the dialog closes. The workspace's choice dialogs paint it themselves; dialogs built on
// QDialog directly take it with frameDialog().

// The dialog background of the current theme.
[[nodiscard]] QColor dialogFrameBackground();
// The line around the box (the theme's divider colour, black without one).
[[nodiscard]] QColor dialogFrameLine();
// Paints the framed box filling `rect`.
void paintDialogFrame(QPainter &painter, const QRect &rect);
// Cuts `dialog`'s window to the box's rounded corners (after each resize).
void roundDialogCorners(QWidget *dialog);
// Dims `window` behind `dialog` and draws the dialog's shadow on it until the dialog closes;
// returns that sheet over the window (none without a window).
QWidget *dimWindowBehind(QDialog *dialog, QWidget *window);
// Gives a QDialog the look: no window-manager frame, the box painted under its contents, the
// rounded corners, and its window dimmed behind it whenever it is shown.
void frameDialog(QDialog *dialog);
