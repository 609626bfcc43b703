/* The least an SDL program can do to show what karpo shows, for tools/measure.sh to set beside
 * the game's own figures. Built by the script with the C compiler and sdl2-config.
 *
 *   sdl_baseline replay TRACE     what a traced program showed (bench/sdl_trace.c), shown again the
 *                                 least costly way in the same kind of window: the same window size,
 *                                 the same rectangles sent the same way (window surface, or texture
 *                                 and renderer), at the same moments after the first picture, and
 *                                 between them asleep in SDL_WaitEventTimeout until the next one;
 *                                 then asleep until the window is closed or SIGTERM comes
 *   sdl_baseline first-frame      an accelerated renderer started, one frame cleared and presented;
 *                                 prints "first frame N ms after start" and ends
 */
#include <SDL.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static double now_ms(void) {
  return (double)SDL_GetPerformanceCounter() * 1000.0 / (double)SDL_GetPerformanceFrequency();
}

static int quit_seen(SDL_Event* e) {
  return e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE);
}

/* One picture of a trace: when, and the rectangles sent with it. */
typedef struct {
  double ms; /* after the trace's first picture */
  int first, count;
} Shown;

typedef struct {
  int width, height, surface;
  Shown* shown;
  int shown_count;
  SDL_Rect* rects;
  int rect_count;
} Trace;

/* Room for one more element: 16 at first, then twice as many each time 16, 32, 64, ... are full. */
static void* grow(void* p, int count, size_t size) {
  const int full = count == 0 || (count >= 16 && (count & (count - 1)) == 0);
  if (!full) return p;
  void* q = realloc(p, (size_t)(count == 0 ? 16 : 2 * count) * size);
  if (q == NULL) exit(1);
  return q;
}

static void add_rect(Trace* t, int x, int y, int w, int h) {
  t->rects = grow(t->rects, t->rect_count, sizeof(SDL_Rect));
  const SDL_Rect r = {x, y, w, h};
  t->rects[t->rect_count++] = r;
}

static int read_trace(const char* name, Trace* t) {
  FILE* f = fopen(name, "r");
  if (f == NULL) return 0;
  memset(t, 0, sizeof *t);
  t->width = 1280;
  t->height = 800;
  char kind[16];
  long long ns = 0, first_ns = -1;
  int pending = 0; /* texture rectangles since the last present */
  while (fscanf(f, "%15s", kind) == 1) {
    if (strcmp(kind, "window") == 0) {
      if (fscanf(f, "%d %d", &t->width, &t->height) != 2) break;
      continue;
    }
    if (fscanf(f, "%lld", &ns) != 1) break;
    if (strcmp(kind, "k") == 0) continue;
    if (strcmp(kind, "u") == 0) {
      int x, y, w, h;
      if (fscanf(f, "%d %d %d %d", &x, &y, &w, &h) != 4) break;
      add_rect(t, x, y, w, h);
      ++pending;
      continue;
    }
    int n = 0;
    if (strcmp(kind, "s") == 0) {
      t->surface = 1;
      if (fscanf(f, "%d", &n) != 1) break;
      for (int i = 0; i < n; ++i) {
        int x, y, w, h;
        if (fscanf(f, "%d %d %d %d", &x, &y, &w, &h) != 4) break;
        add_rect(t, x, y, w, h);
      }
    } else if (strcmp(kind, "p") == 0) {
      n = pending;
      pending = 0;
    } else {
      break;
    }
    if (first_ns < 0) first_ns = ns;
    t->shown = grow(t->shown, t->shown_count, sizeof(Shown));
    const Shown s = {(double)(ns - first_ns) / 1e6, t->rect_count - n, n};
    t->shown[t->shown_count++] = s;
  }
  fclose(f);
  return 1;
}

static int replay(const char* name) {
  Trace t;
  if (!read_trace(name, &t)) {
    fprintf(stderr, "sdl_baseline: cannot read %s\n", name);
    return 1;
  }
  if (t.surface) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "sdl_baseline: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("sdl_baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        t.width, t.height, SDL_WINDOW_RESIZABLE);
  if (window == NULL) {
    fprintf(stderr, "sdl_baseline: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* renderer = NULL;
  SDL_Texture* texture = NULL;
  static Uint32 frame[640 * 400];
  if (!t.surface) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == NULL) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 400);
  }
  SDL_Event e;
  const double start = now_ms();
  for (int i = 0; i < t.shown_count; ++i) {
    const Shown* s = &t.shown[i];
    for (;;) {
      const double left = start + s->ms - now_ms();
      if (left <= 0) break;
      if (SDL_WaitEventTimeout(&e, (int)left + (left > (int)left)) == 1 && quit_seen(&e)) goto done;
    }
    const Uint32 colour = 0xFF000000u | (Uint32)((uint32_t)i * 2654435761u >> 8);
    if (t.surface) {
      SDL_Surface* out = SDL_GetWindowSurface(window);
      if (out == NULL) continue;
      for (int k = 0; k < s->count; ++k) {
        SDL_Rect r = t.rects[s->first + k];
        SDL_FillRect(out, &r, colour);
      }
      if (s->count == 0)
        SDL_UpdateWindowSurface(window);
      else
        SDL_UpdateWindowSurfaceRects(window, t.rects + s->first, s->count);
    } else {
      for (int k = 0; k < s->count; ++k) {
        const SDL_Rect r = t.rects[s->first + k];
        for (int y = r.y; y < r.y + r.h && y < 400; ++y)
          for (int x = r.x; x < r.x + r.w && x < 640; ++x) frame[y * 640 + x] = colour;
        SDL_UpdateTexture(texture, &r, frame + r.y * 640 + r.x, 640 * 4);
      }
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, NULL, NULL);
      SDL_RenderPresent(renderer);
    }
  }
  while (SDL_WaitEvent(&e) == 1)
    if (quit_seen(&e)) break;
done:
  SDL_Quit();
  return 0;
}

int main(int argc, char** argv) {
  const double start = now_ms();
  const char* mode = argc > 1 ? argv[1] : "";
  if (strcmp(mode, "replay") == 0 && argc == 3) return replay(argv[2]);
  if (strcmp(mode, "first-frame") != 0 || argc != 2) {
    fprintf(stderr, "usage: sdl_baseline replay TRACE | first-frame\n");
    return 2;
  }
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "sdl_baseline: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("sdl_baseline", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 800, 0);
  if (window == NULL) {
    fprintf(stderr, "sdl_baseline: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Renderer* r = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (r == NULL) r = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
  SDL_RenderClear(r);
  SDL_RenderPresent(r);
  printf("first frame %.2f ms after start\n", now_ms() - start);
  fflush(stdout);
  SDL_Quit();
  return 0;
}
