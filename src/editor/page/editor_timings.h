#pragma once

// Delays of the editor's deferred steps, in milliseconds. Tests shorten them.
struct EditorTimings
{
    // A long note.
    int measurePass = 100;      // its background measuring starts this long after it is shown
    int windowPass = 600;       // the loaded window follows the scroll position (restarted)
    int imageCheck = 600;       // the heights are taken again after a picture loaded (restarted)
    int finalHeightCheck = 600; // the page grows to the whole text after the last measuring
    // A page a note left is freed (in slices) this long after it was left.
    int pageTeardown = 200;
    int batchedCaret = 600;     // caret of an undo entry, after the window is rebuilt
    int wholeCaret = 100;       // caret of an undo entry in a note shown whole

    // Page geometry.
    int pageHeightGrowth = 1000;
    int pageWidthGrowth = 1600;
    // The save of a page grown during a scroll step, once the page rests (restarted while it is
    // scrolled).
    int grownPageSave = 300;
    int pdfPageUpdate = 600;
    int horizontalSnap = 600;
    int zoomScroll = 1; // the zoom's position correction

    // Flags and notifications.
    int canvasTip = 6000;
    int ctrlRelease = 1600;
    int contentWidthNotify = 100;
    int emptyChangeNotify = 100;
    int pickerClose = 10;
    int searchFieldFocus = 600; // the side bar's search field gets the focus after it opens
    int pdfPoll = 600;          // the PDF background's readiness poll (periodic)
    int pdfSquare = 600;        // the page-size adjustment after the PDF's total height is known

    // Undo histories: an add closer than this to the last new entry replaces the current one.
    int historyMerge = 3000;
};
