/* What an SDL program puts on screen and when, written down for tools/measure.sh: a library the
 * script preloads into karpo (LD_PRELOAD), so that the program measured is the one players get.
 * Built by the script with the C compiler:
 *
 *   cc -O2 -shared -fPIC -o sdl_trace.so bench/sdl_trace.c $(sdl2-config --cflags) -ldl
 *   SDL_TRACE=FILE LD_PRELOAD=./sdl_trace.so karpo ...
 *
 * FILE gets one line per call, times in nanoseconds of the steady clock (CLOCK_MONOTONIC):
 *   window W H              the window's size, before its first picture
 *   s NS N X Y W H ...      SDL_UpdateWindowSurfaceRects: N rectangles sent (N 0: the whole surface)
 *   u NS X Y W H            SDL_UpdateTexture: the part of the texture replaced
 *   p NS                    SDL_RenderPresent
 *   k NS                    a key press handed to the program (SDL_PollEvent, SDL_WaitEvent[Timeout],
 *                           SDL_PeepEvents taking events)
 * bench/sdl_baseline.c's "replay" shows the same rectangles at the same moments. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static FILE* trace_file(void) {
  static FILE* file = NULL;
  static int opened = 0;
  if (!opened) {
    opened = 1;
    const char* name = getenv("SDL_TRACE");
    if (name != NULL && *name != '\0') file = fopen(name, "w");
    /* Line by line: the script reads the file while the program runs. */
    if (file != NULL) setvbuf(file, NULL, _IOLBF, 0);
  }
  return file;
}

/* bench/monotonic_clock.cpp */
long long karpo_monotonic_ns(void);

static long long now_ns(void) { return karpo_monotonic_ns(); }

/* The library's own function of that name. */
#define REAL(function)                      \
  static __typeof__(&function) real = NULL; \
  if (real == NULL) real = (__typeof__(&function))dlsym(RTLD_NEXT, #function)

static void note_window(SDL_Window* window) {
  static int noted = 0;
  FILE* f = trace_file();
  if (noted || f == NULL || window == NULL) return;
  noted = 1;
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  fprintf(f, "window %d %d\n", w, h);
}

int SDL_UpdateWindowSurfaceRects(SDL_Window* window, const SDL_Rect* rects, int n) {
  REAL(SDL_UpdateWindowSurfaceRects);
  const int result = real(window, rects, n);
  FILE* f = trace_file();
  if (f != NULL) {
    note_window(window);
    fprintf(f, "s %lld %d", now_ns(), n);
    for (int i = 0; i < n; ++i) fprintf(f, " %d %d %d %d", rects[i].x, rects[i].y, rects[i].w, rects[i].h);
    fputc('\n', f);
  }
  return result;
}

int SDL_UpdateWindowSurface(SDL_Window* window) {
  REAL(SDL_UpdateWindowSurface);
  const int result = real(window);
  FILE* f = trace_file();
  if (f != NULL) {
    note_window(window);
    fprintf(f, "s %lld 0\n", now_ns());
  }
  return result;
}

int SDL_UpdateTexture(SDL_Texture* texture, const SDL_Rect* rect, const void* pixels, int pitch) {
  REAL(SDL_UpdateTexture);
  FILE* f = trace_file();
  if (f != NULL) {
    int w = 0, h = 0;
    SDL_QueryTexture(texture, NULL, NULL, &w, &h);
    const SDL_Rect all = {0, 0, w, h};
    const SDL_Rect* r = rect != NULL ? rect : &all;
    fprintf(f, "u %lld %d %d %d %d\n", now_ns(), r->x, r->y, r->w, r->h);
  }
  return real(texture, rect, pixels, pitch);
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
  REAL(SDL_RenderPresent);
  real(renderer);
  FILE* f = trace_file();
  if (f != NULL) {
    note_window(SDL_RenderGetWindow(renderer));
    fprintf(f, "p %lld\n", now_ns());
  }
}

static void note_keys(const SDL_Event* events, int n) {
  FILE* f = trace_file();
  if (f == NULL || events == NULL) return;
  for (int i = 0; i < n; ++i)
    if (events[i].type == SDL_KEYDOWN) fprintf(f, "k %lld\n", now_ns());
}

int SDL_PollEvent(SDL_Event* event) {
  REAL(SDL_PollEvent);
  const int got = real(event);
  if (got == 1) note_keys(event, 1);
  return got;
}

int SDL_WaitEvent(SDL_Event* event) {
  REAL(SDL_WaitEvent);
  const int got = real(event);
  if (got == 1) note_keys(event, 1);
  return got;
}

int SDL_WaitEventTimeout(SDL_Event* event, int timeout) {
  REAL(SDL_WaitEventTimeout);
  const int got = real(event, timeout);
  if (got == 1) note_keys(event, 1);
  return got;
}

int SDL_PeepEvents(SDL_Event* events, int n, SDL_eventaction action, Uint32 min_type, Uint32 max_type) {
  REAL(SDL_PeepEvents);
  const int got = real(events, n, action, min_type, max_type);
  if (action == SDL_GETEVENT && got > 0) note_keys(events, got);
  return got;
}
