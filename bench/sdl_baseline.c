/* The least an SDL program can do to show what karpo shows, for tools/measure.sh to set beside
 * the game's own figures. Built by the script with the C compiler and sdl2-config.
 *
 *   sdl_baseline surface RATE     a 1280 x 800 window surface (SDL's native framebuffer), waking
 *                                 every 16 ms like the game's main loop, RATE times a second
 *                                 changing a 64 x 32 rectangle and sending only it
 *   sdl_baseline renderer RATE    the same through an accelerated SDL renderer: a 640 x 400
 *                                 streaming texture, the rectangle uploaded, the picture drawn x 2
 *                                 and presented
 *   sdl_baseline wait MS          a window and nothing else: SDL_WaitEventTimeout(MS) in a loop
 *                                 (MS 0: SDL_WaitEvent, no wake-up of its own)
 *   sdl_baseline first-frame      an accelerated renderer started, one frame cleared and presented;
 *                                 prints "first frame N ms after start" and ends
 *
 * All but first-frame run until the window is closed or SIGTERM comes. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static double now_ms(void) {
  return (double)SDL_GetPerformanceCounter() * 1000.0 / (double)SDL_GetPerformanceFrequency();
}

static int quit_seen(SDL_Event* e) {
  return e->type == SDL_QUIT || (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE);
}

int main(int argc, char** argv) {
  const double start = now_ms();
  const char* mode = argc > 1 ? argv[1] : "";
  const int value = argc > 2 ? atoi(argv[2]) : 0;
  if (strcmp(mode, "surface") == 0) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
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
  SDL_Event e;
  if (strcmp(mode, "first-frame") == 0) {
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
  if (strcmp(mode, "wait") == 0) {
    for (;;) {
      const int got = value > 0 ? SDL_WaitEventTimeout(&e, value) : SDL_WaitEvent(&e);
      if (got == 1 && quit_seen(&e)) break;
    }
    SDL_Quit();
    return 0;
  }
  const int surface = strcmp(mode, "surface") == 0;
  if (!surface && strcmp(mode, "renderer") != 0) {
    fprintf(stderr, "usage: sdl_baseline surface|renderer RATE | wait MS | first-frame\n");
    return 2;
  }
  SDL_Renderer* renderer = NULL;
  SDL_Texture* texture = NULL;
  static Uint32 frame[640 * 400];
  if (!surface) {
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (renderer == NULL) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 400);
  }
  const double interval = value > 0 ? 1000.0 / value : 1e12;
  double next_change = now_ms();
  int step = 0;
  for (;;) {
    if (SDL_WaitEventTimeout(&e, 16) == 1 && quit_seen(&e)) break;
    while (SDL_PollEvent(&e) == 1)
      if (quit_seen(&e)) goto done;
    const double t = now_ms();
    if (t < next_change) continue;
    next_change += interval;
    if (next_change < t) next_change = t + interval;
    /* A 32 x 16 rectangle of the picture (64 x 32 in the window) moves along. */
    const int x = (step * 37) % (640 - 32), y = (step * 11) % (400 - 16);
    const Uint32 colour = 0xFF000000u | (Uint32)(step * 2654435761u >> 8);
    ++step;
    if (surface) {
      SDL_Surface* s = SDL_GetWindowSurface(window);
      if (s == NULL) continue;
      for (int row = 0; row < 32; ++row) {
        Uint32* line = (Uint32*)((Uint8*)s->pixels + (y * 2 + row) * s->pitch) + x * 2;
        for (int col = 0; col < 64; ++col) line[col] = colour;
      }
      const SDL_Rect rect = {x * 2, y * 2, 64, 32};
      SDL_UpdateWindowSurfaceRects(window, &rect, 1);
    } else {
      for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 32; ++col) frame[(y + row) * 640 + x + col] = colour;
      const SDL_Rect rect = {x, y, 32, 16};
      SDL_UpdateTexture(texture, &rect, frame + y * 640 + x, 640 * 4);
      SDL_RenderClear(renderer);
      SDL_RenderCopy(renderer, texture, NULL, NULL);
      SDL_RenderPresent(renderer);
    }
  }
done:
  SDL_Quit();
  return 0;
}
