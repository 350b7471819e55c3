#pragma once

// The resize drag of an image or video: the display width follows the pointer, rounded to whole
// pixels, bounded by 100 and the block's measured width; the height follows the aspect ratio.
struct ResizeDrag
{
    double displayWidth = 360;
    double displayHeight = 200;
    double lastX = 0;

    void start(double x) { lastX = x; }
    // One pointer move to local x. A move to the left counts 1 % more. False when the pointer did
    // not move (nothing changes).
    bool update(double x, double maxWidth, double ratio);
};

// The aspect ratio (height / width) used for resizing: the known one, else the one given with
// the media (which then becomes the known one), else 0.75.
[[nodiscard]] double resizeAspectRatio(double& known, double given);
