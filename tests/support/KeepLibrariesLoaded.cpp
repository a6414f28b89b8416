// Linked into the test programs of the sanitizer build only. Mesa unloads its GL driver when the
// last display is closed, before the leak check at exit; the driver's allocations then have no
// module left to be named by, and no suppression can match them. Libraries that are never
// unloaded keep their names.
extern "C" int dlclose(void*) {
    return 0;
}
