// The surfaceless platform needs no X11 types, and Xlib's macros (None, CursorShape, ...) would
// collide with the program's own names.
#define EGL_NO_X11
#define EGL_EGLEXT_PROTOTYPES
#include "HeadlessContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

// display leaves EGL_NO_DISPLAY for good only once eglInitialize has succeeded, which is what the
// destructor goes by.
struct HeadlessDisplay::State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLConfig config = nullptr;
};

// display is a copy of the HeadlessDisplay's handle, whose destructor terminates it, so that
// object has to outlive its contexts. The null values mark how far construction came.
struct HeadlessContext::State {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    EGLSurface surface = EGL_NO_SURFACE;
};

HeadlessDisplay::HeadlessDisplay(bool depth) : state(std::make_unique<State>()) {
    State& s = *state;
    s.display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0;
    EGLint minor = 0;
    // A handle that could not be initialised is dropped again, so the destructor does not
    // terminate it.
    if (s.display == EGL_NO_DISPLAY || !eglInitialize(s.display, &major, &minor)) {
        s.display = EGL_NO_DISPLAY;
        error = "no surfaceless EGL display";
        return;
    }
    // With depth the first round asks for 24 bits and the second for none, so a display without a
    // depth buffer still serves. Without depth both rounds ask the same.
    for (const EGLint depthSize : {depth ? 24 : 0, 0}) {
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE,
                                           EGL_PBUFFER_BIT,
                                           EGL_RENDERABLE_TYPE,
                                           EGL_OPENGL_BIT,
                                           EGL_RED_SIZE,
                                           8,
                                           EGL_GREEN_SIZE,
                                           8,
                                           EGL_BLUE_SIZE,
                                           8,
                                           EGL_ALPHA_SIZE,
                                           8,
                                           EGL_DEPTH_SIZE,
                                           depthSize,
                                           EGL_NONE};
        EGLint count = 0;
        // The call can succeed and still match nothing, so the count is tested as well.
        if (eglChooseConfig(s.display, configAttributes, &s.config, 1, &count) && count > 0) {
            return;
        }
    }
    error = "no 8-bit RGBA pbuffer configuration";
}

HeadlessDisplay::~HeadlessDisplay() {
    if (state->display != EGL_NO_DISPLAY) {
        eglTerminate(state->display);
    }
}

HeadlessContext::HeadlessContext(const HeadlessDisplay& display, int width, int height)
    : state(std::make_unique<State>()) {
    // The early return leaves s.display unset, and the destructor then touches nothing in EGL.
    if (!display.Error().empty()) {
        error = display.Error();
        return;
    }
    State& s = *state;
    s.display = display.state->display;
    // The API is chosen per thread.
    if (!eglBindAPI(EGL_OPENGL_API)) {
        error = "EGL offers no desktop OpenGL";
        return;
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    s.context = eglCreateContext(s.display, display.state->config, EGL_NO_CONTEXT, contextAttributes);
    if (s.context == EGL_NO_CONTEXT) {
        error = "cannot create an OpenGL 2.1 context";
        return;
    }
    // A failure from here on leaves the context in state for the destructor to destroy; callers
    // learn of it through Error().
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    s.surface = eglCreatePbufferSurface(s.display, display.state->config, surfaceAttributes);
    if (s.surface == EGL_NO_SURFACE) {
        error = "cannot create a " + std::to_string(width) + "x" + std::to_string(height) + " pbuffer";
        return;
    }
    if (!eglMakeCurrent(s.display, s.surface, s.surface, s.context)) {
        error = "cannot make the context current";
    }
}

HeadlessContext::~HeadlessContext() {
    State& s = *state;
    if (s.display == EGL_NO_DISPLAY) {
        return;
    }
    // EGL puts off destroying a context or surface that is current, so both are released first.
    // This acts on the calling thread, which therefore has to be the one that made the context.
    eglMakeCurrent(s.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (s.surface != EGL_NO_SURFACE) {
        eglDestroySurface(s.display, s.surface);
    }
    if (s.context != EGL_NO_CONTEXT) {
        eglDestroyContext(s.display, s.context);
    }
}
