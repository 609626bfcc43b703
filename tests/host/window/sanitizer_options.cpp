// In a build with AddressSanitizer: the libraries SDL loads for the window (X11 and its
// extensions, D-Bus, the input method) keep a little memory to the end of the process and are
// built without frame pointers, so the leak report can say neither who nor where; and the slow
// unwinder that could say it deadlocks inside them. Leaks are therefore not looked for in this
// test program (the headless and game tests look for the game's); every other error still fails.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif
