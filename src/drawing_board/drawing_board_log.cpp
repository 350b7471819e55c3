/*
 * Defines the drawing board's logging category; debug messages are off by default.
 */
#include "drawing_board/drawing_board_log.h"

Q_LOGGING_CATEGORY(lcDrawingBoard, "kavenda.drawing_board", QtInfoMsg)
