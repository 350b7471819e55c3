#pragma once

#include <QSize>

class EmojiPicker;
class QString;
class QToolButton;
class QWidget;

// The box both emoji panels draw: inset 6, the theme's on-secondary colour with a border of the
// same colour, corner radius 6, a soft shadow; the picker, then a 20 x 40 cell with the close
// button. Returns the close button.
QToolButton *buildEmojiBox(QWidget *panel, EmojiPicker *picker, QSize pickerSize);
