// The two presenters behind presenter.h, each in a file of its own.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "host/window/presenter.h"

namespace karpo {

// An SDL renderer; with `onlyHardware`, nothing when the accelerated one draws in software after all.
std::unique_ptr<Presenter> makeRenderer(SDL_Window* window, bool onlyHardware, std::string& error);
// The window's own surface.
std::unique_ptr<Presenter> makeSurface(SDL_Window* window, std::string& error);

}  // namespace karpo
