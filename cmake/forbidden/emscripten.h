// Game code reaches files, the screen and the platform only through the engine.
#error "game/ and board/ may not include <emscripten.h>: use the engine's modules"
