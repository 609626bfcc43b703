/* Keys for a window, sent as a keyboard sends them (XTest), each told with the moment the X server
 * took it: for tools/measure.sh, which sets those moments beside the pictures the window showed.
 * Built by the script with the C compiler:
 *
 *   cc -O2 -o x_keys bench/x_keys.c -lXtst -lX11
 *   x_keys WINDOW < SCRIPT
 *
 * SCRIPT, one command a line:
 *   hold KEYSYM MS    press the key, keep it down MS milliseconds (the server repeats it as a held
 *                     key repeats), let it go
 *   tap KEYSYM        press and let go
 *   sleep MS          nothing for MS milliseconds
 * Prints on standard output, for every key press the window received (repeats too):
 *   key SERVER_MS MONOTONIC_MS
 * SERVER_MS the event's own time (the X server's milliseconds: on Linux its CLOCK_MONOTONIC), and the
 * sender's CLOCK_MONOTONIC when it read the event, so that the reader can check the two clocks agree. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* bench/monotonic_clock.cpp */
long long karpo_monotonic_ns(void);

static double mono_ms(void) { return (double)karpo_monotonic_ns() / 1e6; }

/* Reads the window's key presses until `until` (CLOCK_MONOTONIC ms). */
static void read_until(Display* x, double until) {
  const int fd = ConnectionNumber(x);
  for (;;) {
    while (XPending(x) > 0) {
      XEvent e;
      XNextEvent(x, &e);
      if (e.type == KeyPress) printf("key %lu %.3f\n", (unsigned long)e.xkey.time, mono_ms());
    }
    const double left = until - mono_ms();
    if (left <= 0) return;
    struct pollfd p = {fd, POLLIN, 0};
    poll(&p, 1, (int)left + 1);
  }
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: x_keys WINDOW < SCRIPT\n");
    return 2;
  }
  Display* x = XOpenDisplay(NULL);
  if (x == NULL) {
    fprintf(stderr, "x_keys: cannot open the display\n");
    return 1;
  }
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(x, &event_base, &error_base, &major, &minor)) {
    fprintf(stderr, "x_keys: the X server has no XTest\n");
    return 1;
  }
  const Window window = (Window)strtoul(argv[1], NULL, 0);
  /* Key presses are one of the events any number of clients may select on a window. */
  XSelectInput(x, window, KeyPressMask);
  XSetInputFocus(x, window, RevertToPointerRoot, CurrentTime);
  XSync(x, False);
  char line[256];
  while (fgets(line, sizeof line, stdin) != NULL) {
    char word[32], name[64];
    int ms = 0;
    const int n = sscanf(line, "%31s %63s %d", word, name, &ms);
    if (n < 1) continue;
    if (strcmp(word, "sleep") == 0 && n >= 2) {
      read_until(x, mono_ms() + atoi(name));
      continue;
    }
    const KeySym sym = n >= 2 ? XStringToKeysym(name) : NoSymbol;
    const KeyCode code = sym != NoSymbol ? XKeysymToKeycode(x, sym) : 0;
    if (code == 0 || (strcmp(word, "hold") != 0 && strcmp(word, "tap") != 0)) {
      fprintf(stderr, "x_keys: cannot do: %s", line);
      return 2;
    }
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XFlush(x);
    read_until(x, mono_ms() + (strcmp(word, "hold") == 0 ? ms : 20));
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XFlush(x);
    read_until(x, mono_ms() + 5);
  }
  read_until(x, mono_ms() + 50);
  fflush(stdout);
  XCloseDisplay(x);
  return 0;
}
