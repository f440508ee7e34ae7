// The sanitizer build asks the program for leaks that are not its own. libdbus keeps a buffer
// past SDL_Quit when SDL's video or audio starts with a desktop session around (DISPLAY set):
// nothing to free on our side.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
