// Compiled only by the layering tests: code that links the engine alone cannot reach SDL's headers.
#include <SDL.h>

int includesSdl() { return SDL_MAJOR_VERSION; }
