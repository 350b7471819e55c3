// xswitch: clicks two points in turn (the rows of two notes in the note list) and times, for each
// click, the repaints of the page area that follow (XDamage on the root window, Xvfb, no compositor).
// Build: cc -O2 -o xswitch xswitch.c -lX11 -lXtst -lXdamage -lXfixes
// Use:   xswitch PAGE_X PAGE_Y PAGE_W PAGE_H AX AY BX BY SWITCHES WAIT_MS [LOG]
//        The first click goes to B, the next to A, and so on; WAIT_MS after each click.
// Prints one line per switch: "SWITCH i t_click first_ms last_ms damages", t_click in seconds on
// CLOCK_MONOTONIC (the clock of stallmon's log), first/last: the first and the last repaint of at
// least XSWITCH_MIN_AREA px^2 (default 2000: no caret blink) touching the page area, ms after the
// click (-1: none), and painted_ms: from the click to the repaint after which the page area shows
// what it shows at the end of the wait. To load the X server little, only a strip of the page is
// read back after each repaint: XSWITCH_STRIP "x y w h" inside the page area (default "80 0 70 H":
// the start of the text lines, where the two notes differ), compared with fewer than
// XSWITCH_SAME_PX differing pixels (default 200: a blinking caret is not a change). LOG (optional) gets every repaint: "D t_mono x y w h".
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static long differing(XImage *a, XImage *b)
{
    long n = 0;
    for (int y = 0; y < a->height; ++y) {
        const unsigned int *ra = (const unsigned int *)(a->data + (long)y * a->bytes_per_line);
        const unsigned int *rb = (const unsigned int *)(b->data + (long)y * b->bytes_per_line);
        for (int x = 0; x < a->width; ++x) n += (ra[x] & 0xffffff) != (rb[x] & 0xffffff);
    }
    return n;
}

enum { kMaxGrabs = 400 };
static double grabT[kMaxGrabs];
static XImage *grabs[kMaxGrabs];

static double now_s(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec + t.tv_nsec * 1e-9; }

int main(int argc, char **argv)
{
    if (argc < 11) { fprintf(stderr, "usage: xswitch PX PY PW PH AX AY BX BY SWITCHES WAIT_MS [LOG]\n"); return 2; }
    int px = atoi(argv[1]), py = atoi(argv[2]), pw = atoi(argv[3]), ph = atoi(argv[4]);
    int ax = atoi(argv[5]), ay = atoi(argv[6]), bx = atoi(argv[7]), by = atoi(argv[8]);
    int n = atoi(argv[9]); double wait = atof(argv[10]) / 1000.0;
    FILE *log = argc > 11 ? fopen(argv[11], "w") : NULL;
    long same = getenv("XSWITCH_SAME_PX") ? atol(getenv("XSWITCH_SAME_PX")) : 200;
    int sx = 80, sy = 0, sw = 70, sh = ph;
    if (getenv("XSWITCH_STRIP")) sscanf(getenv("XSWITCH_STRIP"), "%d %d %d %d", &sx, &sy, &sw, &sh);
    long minArea = getenv("XSWITCH_MIN_AREA") ? atol(getenv("XSWITCH_MIN_AREA")) : 2000;
    Display *d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "no display\n"); return 2; }
    int ev, er; if (!XDamageQueryExtension(d, &ev, &er)) { fprintf(stderr, "no damage\n"); return 2; }
    Window root = DefaultRootWindow(d);
    XDamageCreate(d, root, XDamageReportRawRectangles);
    XSync(d, False);
    int fd = ConnectionNumber(d);
    for (int i = 0; i < n; ++i) {
        int x = (i % 2 == 0) ? bx : ax, y = (i % 2 == 0) ? by : ay;
        XTestFakeMotionEvent(d, -1, x, y, 0); XSync(d, False); usleep(30000);
        while (XPending(d)) { XEvent e; XNextEvent(d, &e); }
        double t0 = now_s();
        XTestFakeButtonEvent(d, 1, True, 0); XTestFakeButtonEvent(d, 1, False, 0); XFlush(d);
        double first = -1, last = -1; long count = 0; int ngrabs = 0;
        for (;;) {
            double t = now_s();
            if (t - t0 >= wait) break;
            struct pollfd p = {fd, POLLIN, 0}; poll(&p, 1, 5);
            int touched = 0;
            while (XPending(d)) {
                XEvent e; XNextEvent(d, &e);
                if (e.type != ev + XDamageNotify) continue;
                XDamageNotifyEvent *de = (XDamageNotifyEvent *)&e;
                double tt = now_s();
                int x0 = de->area.x, y0 = de->area.y, w = de->area.width, h = de->area.height;
                if (log) fprintf(log, "D %.6f %d %d %d %d\n", tt, x0, y0, w, h);
                if ((long)w * h < minArea) continue;
                if (x0 + w <= px || x0 >= px + pw || y0 + h <= py || y0 >= py + ph) continue;
                double ms = (tt - t0) * 1000; if (first < 0) first = ms; last = ms; ++count; touched = 1;
            }
            if (touched && ngrabs < kMaxGrabs) {
                grabT[ngrabs] = last;
                grabs[ngrabs++] = XGetImage(d, root, px + sx, py + sy, sw, sh, AllPlanes, ZPixmap);
            }
        }
        XImage *final = XGetImage(d, root, px + sx, py + sy, sw, sh, AllPlanes, ZPixmap);
        double painted = -1;
        for (int k = ngrabs - 1; k >= 0; --k) {
            if (differing(grabs[k], final) >= same) break;
            painted = grabT[k];
        }
        if (getenv("XSWITCH_DUMP"))
            for (int k = 0; k <= ngrabs; ++k) {
                XImage *im = k < ngrabs ? grabs[k] : final;
                char name[512]; snprintf(name, sizeof name, "%s/s%d_%d.ppm", getenv("XSWITCH_DUMP"), i, k);
                FILE *f = fopen(name, "wb"); if (!f) continue;
                fprintf(f, "P6 %d %d 255\n", im->width, im->height);
                for (int y = 0; y < im->height; ++y)
                    for (int x = 0; x < im->width; ++x) {
                        unsigned int p = ((unsigned int *)(im->data + (long)y * im->bytes_per_line))[x];
                        unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8), (unsigned char)p};
                        fwrite(rgb, 1, 3, f);
                    }
                fclose(f);
            }
        if (getenv("XSWITCH_DEBUG"))
            for (int k = 0; k < ngrabs; ++k) fprintf(stderr, "  grab %.1f differs %ld\n", grabT[k], differing(grabs[k], final));
        for (int k = 0; k < ngrabs; ++k) XDestroyImage(grabs[k]);
        XDestroyImage(final);
        printf("SWITCH %d %.6f %.1f %.1f %ld painted_ms=%.1f\n", i, t0, first, last, count, painted); fflush(stdout);
    }
    if (log) fclose(log);
    return 0;
}
