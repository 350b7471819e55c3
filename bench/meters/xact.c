// xact WAIT_MS QUIET_MS ACTION...: one input with XTest, and the repaints of the screen that follow it
// (XDamage on the root window, Xvfb, no compositor).
//   ACTION: key COMBO   keys named as xdotool names them, joined by '+' (ctrl+v, ctrl+z, Return)
//           click X Y [BUTTON]   the pointer to (X, Y) in root coordinates, then a click
// Waits up to WAIT_MS, or until QUIET_MS pass without a repaint once one came. Prints
//   t0=<s> first_ms= last_ms= damages= gap_max_ms=
// t0 on CLOCK_MONOTONIC (the clock of stallmon's log), first/last: the first and the last repaint of
// at least XACT_MIN_AREA px^2 (default 2000: no caret blink), ms after the input (-1: none),
// gap_max_ms: the longest time between two such repaints from the first to the last.
// XACT_SHOT=FILE.ppm with XACT_SHOT_MS=N: a picture of the screen N ms after the input (the wait goes
// on at least that long).
// Build: cc -O2 -o xact xact.c -lX11 -lXtst -lXdamage -lXfixes
#include "xdamage-wait.h"
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <string.h>

static KeySym named(const char *s)
{
    static const char *alias[][2] = {{"ctrl", "Control_L"}, {"shift", "Shift_L"}, {"alt", "Alt_L"},
                                     {"super", "Super_L"}, {"Enter", "Return"}, {"Esc", "Escape"}};
    for (unsigned i = 0; i < sizeof alias / sizeof alias[0]; ++i)
        if (!strcasecmp(s, alias[i][0])) return XStringToKeysym(alias[i][1]);
    return XStringToKeysym(s);
}

static void shot(const char *path)
{
    Window root = DefaultRootWindow(d);
    XWindowAttributes a; XGetWindowAttributes(d, root, &a);
    XImage *im = XGetImage(d, root, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    FILE *f = fopen(path, "wb");
    if (!im || !f) { fprintf(stderr, "xact: no picture\n"); return; }
    fprintf(f, "P6 %d %d 255\n", im->width, im->height);
    for (int y = 0; y < im->height; ++y)
        for (int x = 0; x < im->width; ++x) {
            unsigned int p = ((unsigned int *)(im->data + (long)y * im->bytes_per_line))[x];
            unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
            fwrite(rgb, 1, 3, f);
        }
    fclose(f); XDestroyImage(im);
}

int main(int argc, char **argv)
{
    if (argc < 5) { fprintf(stderr, "usage: xact WAIT_MS QUIET_MS key COMBO | click X Y [BUTTON]\n"); return 2; }
    double wait = atof(argv[1]), quiet = atof(argv[2]);
    long minArea = getenv("XACT_MIN_AREA") ? atol(getenv("XACT_MIN_AREA")) : 2000;
    const char *shotPath = getenv("XACT_SHOT");
    double shotMs = getenv("XACT_SHOT_MS") ? atof(getenv("XACT_SHOT_MS")) : -1;
    d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "no display\n"); return 2; }
    int er; if (!XDamageQueryExtension(d, &ev, &er)) { fprintf(stderr, "no damage\n"); return 2; }
    XDamageCreate(d, DefaultRootWindow(d), XDamageReportRawRectangles);
    KeyCode codes[8]; int ncodes = 0; int button = 1;
    if (!strcmp(argv[3], "key")) {
        char buf[256]; snprintf(buf, sizeof buf, "%s", argv[4]);
        for (char *tok = strtok(buf, "+"); tok && ncodes < 8; tok = strtok(NULL, "+")) {
            KeySym ks = named(tok);
            KeyCode c = ks == NoSymbol ? 0 : XKeysymToKeycode(d, ks);
            if (!c) { fprintf(stderr, "xact: no key %s\n", tok); return 2; }
            codes[ncodes++] = c;
        }
    } else if (!strcmp(argv[3], "click") && argc >= 6) {
        XTestFakeMotionEvent(d, -1, atoi(argv[4]), atoi(argv[5]), 0);
        if (argc > 6) button = atoi(argv[6]);
        XSync(d, False); usleep(100000);
    } else { fprintf(stderr, "xact: unknown action %s\n", argv[3]); return 2; }
    XSync(d, False); usleep(30000); drain();
    double t0 = now();
    if (ncodes) {
        for (int i = 0; i < ncodes; ++i) XTestFakeKeyEvent(d, codes[i], True, 0);
        for (int i = ncodes - 1; i >= 0; --i) XTestFakeKeyEvent(d, codes[i], False, 0);
    } else {
        XTestFakeButtonEvent(d, button, True, 0); XTestFakeButtonEvent(d, button, False, 0);
    }
    XFlush(d);
    double first = -1, last = -1, gap = 0; long count = 0; int shotDone = !shotPath || shotMs < 0;
    int fd = ConnectionNumber(d);
    for (;;) {
        double t = now() - t0;
        if (!shotDone && t >= shotMs) { shot(shotPath); shotDone = 1; continue; }
        if (t >= wait && shotDone) break;
        if (last >= 0 && t - last > quiet && shotDone) break;
        struct pollfd p = {fd, POLLIN, 0}; poll(&p, 1, 2);
        while (XPending(d)) {
            XEvent e; XNextEvent(d, &e);
            if (e.type != ev + XDamageNotify) continue;
            XDamageNotifyEvent *de = (XDamageNotifyEvent *)&e;
            if ((long)de->area.width * de->area.height < minArea) continue;
            double tt = now() - t0;
            if (first < 0) first = tt; else if (tt - last > gap) gap = tt - last;
            last = tt; ++count;
        }
    }
    printf("t0=%.6f first_ms=%.1f last_ms=%.1f damages=%ld gap_max_ms=%.1f\n", t0 / 1000, first, last, count, gap);
    return 0;
}
