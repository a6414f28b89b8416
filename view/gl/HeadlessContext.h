#pragma once

#include <memory>
#include <string>

// Mesa's surfaceless EGL display, with the configuration headless contexts use: GL without any
// window server. Contexts on several threads share one display. With depth their framebuffers have a
// depth buffer of 24 bits where the display offers one, as a level view's has: zoomed-out frames are
// drawn faster with it (see PixelLayer).
class HeadlessDisplay {
public:
    explicit HeadlessDisplay(bool depth = true);
    ~HeadlessDisplay();
    HeadlessDisplay(const HeadlessDisplay&) = delete;
    HeadlessDisplay& operator=(const HeadlessDisplay&) = delete;

    // Empty when the display can make contexts; otherwise the step that failed.
    const std::string& Error() const { return error; }

private:
    friend class HeadlessContext;
    struct State;
    std::unique_ptr<State> state;
    std::string error;
};

// A GL 2.1 compatibility context with a width x height RGBA pbuffer to draw into, current on the thread
// that made it until it is destroyed.
class HeadlessContext {
public:
    HeadlessContext(const HeadlessDisplay& display, int width, int height);
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // Empty when the context is current; otherwise the step that failed.
    const std::string& Error() const { return error; }

private:
    struct State;
    std::unique_ptr<State> state;
    std::string error;
};
