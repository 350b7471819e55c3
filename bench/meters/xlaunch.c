// xlaunch QUIET_MS TIMEOUT_MS PX PY PW PH CMD...: starts CMD and times the screen's repaints (XDamage on
// the root window, Xvfb, no compositor) until QUIET_MS pass without one (or TIMEOUT_MS). PX PY PW PH:
// the page area in root coordinates, as xswitch takes it. Prints
//   t0=<s> pid= first_ms= painted_ms= last_ms= damages= cpu_ms_at_last= hwm_mib=
// t0: the launch on CLOCK_MONOTONIC (the clock of stallmon's log); first/last: the first and the last
// repaint of at least XLAUNCH_MIN_AREA px^2 (default 2000: no caret blink), ms after the launch;
// painted_ms: the repaint after which a strip of the page area (XLAUNCH_STRIP "x y w h" inside it,
// default "80 0 70 PH": the start of the text lines) shows what it shows at the end, to fewer than
// XLAUNCH_SAME_PX differing pixels (default 200); -1 when the strip never changed.
// XLAUNCH_IGNORE="x y w h" (root coordinates): repaints lying wholly inside it do not count (a clock
// that ticks there, as "7 sec" in the note list of a new home).
// XLAUNCH_LOG=FILE gets every repaint ("D ms x y w h") and every new state of the strip ("S ms differing").
// The program's output goes to XLAUNCH_OUT (default /dev/null). It is left running (its pid printed)
// when XLAUNCH_KEEP is set, else ended.
// Build: cc -O2 -o xlaunch xlaunch.c -lX11 -lXdamage
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double now(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1e3 + t.tv_nsec / 1e6; }
static long hwm(pid_t p)
{
    char f[64], l[256]; snprintf(f, 64, "/proc/%d/status", p); FILE *F = fopen(f, "r"); long v = -1;
    if (!F) return -1;
    while (fgets(l, 256, F)) if (!strncmp(l, "VmHWM:", 6)) v = atol(l + 6);
    fclose(F); return v;
}
static double cpu(pid_t p)
{
    char f[64]; snprintf(f, 64, "/proc/%d/stat", p); FILE *F = fopen(f, "r"); if (!F) return -1;
    char b[4096]; size_t n = fread(b, 1, 4095, F); b[n] = 0; fclose(F);
    char *q = strrchr(b, ')'); if (!q) return -1;
    char *s = q + 2; for (int i = 0; i < 11; i++) s = strchr(s, ' ') + 1;
    unsigned long ut, st; sscanf(s, "%lu %lu", &ut, &st); return (ut + st) * 1000.0 / sysconf(_SC_CLK_TCK);
}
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

enum { kMaxStates = 400 };

int main(int argc, char **argv)
{
    if (argc < 8) { fprintf(stderr, "usage: xlaunch QUIET_MS TIMEOUT_MS PX PY PW PH CMD...\n"); return 2; }
    double quiet = atof(argv[1]), timeout = atof(argv[2]);
    int px = atoi(argv[3]), py = atoi(argv[4]), pw = atoi(argv[5]), ph = atoi(argv[6]);
    long minArea = getenv("XLAUNCH_MIN_AREA") ? atol(getenv("XLAUNCH_MIN_AREA")) : 2000;
    int ix = 0, iy = 0, iw = 0, ih = 0;
    if (getenv("XLAUNCH_IGNORE")) sscanf(getenv("XLAUNCH_IGNORE"), "%d %d %d %d", &ix, &iy, &iw, &ih);
    long same = getenv("XLAUNCH_SAME_PX") ? atol(getenv("XLAUNCH_SAME_PX")) : 200;
    int sx = 80, sy = 0, sw = 70, sh = ph;
    if (getenv("XLAUNCH_STRIP")) sscanf(getenv("XLAUNCH_STRIP"), "%d %d %d %d", &sx, &sy, &sw, &sh);
    if (sx + sw > pw) sw = pw - sx;
    if (sw < 1) { fprintf(stderr, "xlaunch: the strip lies outside the page area\n"); return 2; }
    Display *d = XOpenDisplay(NULL);
    if (!d) { fprintf(stderr, "no display\n"); return 2; }
    int ev, er; if (!XDamageQueryExtension(d, &ev, &er)) { fprintf(stderr, "no damage\n"); return 2; }
    Window root = DefaultRootWindow(d);
    XDamageCreate(d, root, XDamageReportRawRectangles); XSync(d, False);
    while (XPending(d)) { XEvent e; XNextEvent(d, &e); }
    // The strip's states: a new one is kept whenever it differs from the one before.
    static XImage *states[kMaxStates]; static double stateT[kMaxStates]; int nstates = 0;
    states[nstates] = XGetImage(d, root, px + sx, py + sy, sw, sh, AllPlanes, ZPixmap); stateT[nstates++] = 0;
    double t0 = now(); pid_t pid = fork();
    if (pid == 0) {
        // The program's output goes to XLAUNCH_OUT (default /dev/null), not to whoever reads ours.
        int o = open(getenv("XLAUNCH_OUT") ? getenv("XLAUNCH_OUT") : "/dev/null", O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (o >= 0) { dup2(o, 1); dup2(o, 2); close(o); }
        execvp(argv[7], argv + 7); _exit(127);
    }
    double first = -1, last = -1, lastcpu = 0; long n = 0, peak = 0;
    FILE *log = getenv("XLAUNCH_LOG") ? fopen(getenv("XLAUNCH_LOG"), "w") : NULL;
    int fd = ConnectionNumber(d);
    for (;;) {
        double t = now() - t0;
        if (t > timeout || (last >= 0 && t - last > quiet)) break;
        struct pollfd p = {fd, POLLIN, 0}; poll(&p, 1, 20);
        int touched = 0;
        while (XPending(d)) {
            XEvent e; XNextEvent(d, &e);
            if (e.type != ev + XDamageNotify) continue;
            XDamageNotifyEvent *de = (XDamageNotifyEvent *)&e;
            int x0 = de->area.x, y0 = de->area.y, w = de->area.width, h = de->area.height;
            if (log) fprintf(log, "D %.1f %d %d %d %d\n", now() - t0, x0, y0, w, h);
            if ((long)w * h < minArea) continue;
            if (iw > 0 && x0 >= ix && y0 >= iy && x0 + w <= ix + iw && y0 + h <= iy + ih) continue;
            double tt = now() - t0; if (first < 0) first = tt; last = tt; ++n; lastcpu = cpu(pid);
            if (!(x0 + w <= px + sx || x0 >= px + sx + sw || y0 + h <= py + sy || y0 >= py + sy + sh)) touched = 1;
        }
        if (touched && nstates < kMaxStates) {
            XImage *im = XGetImage(d, root, px + sx, py + sy, sw, sh, AllPlanes, ZPixmap);
            long diff = differing(im, states[nstates - 1]);
            if (diff >= same) {
                if (log) fprintf(log, "S %.1f %ld\n", last, diff);
                stateT[nstates] = last; states[nstates++] = im;
            }
            else XDestroyImage(im);
        }
        long h = hwm(pid); if (h > peak) peak = h;
    }
    if (log) fclose(log);
    XImage *final = XGetImage(d, root, px + sx, py + sy, sw, sh, AllPlanes, ZPixmap);
    double painted = -1;
    for (int k = nstates - 1; k >= 1; --k) {
        if (differing(states[k], final) >= same) break;
        painted = stateT[k];
    }
    printf("t0=%.6f pid=%d first_ms=%.0f painted_ms=%.0f last_ms=%.0f damages=%ld cpu_ms_at_last=%.0f hwm_mib=%.1f\n",
           t0 / 1000, pid, first, painted, last, n, lastcpu, peak / 1024.0);
    fflush(stdout);
    if (getenv("XLAUNCH_KEEP")) return 0;
    kill(pid, SIGTERM);
    for (int i = 0; i < 60; i++) { if (waitpid(pid, NULL, WNOHANG) == pid) return 0; usleep(50000); }
    kill(pid, SIGKILL); waitpid(pid, NULL, 0);
    return 0;
}
