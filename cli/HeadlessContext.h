#pragma once

#include <memory>
#include <string>

// A current GL 2.1 compatibility context on Mesa's surfaceless EGL platform with a width x height
// RGBA pbuffer to draw into: GL without any window server.
class HeadlessContext {
public:
    HeadlessContext(int width, int height);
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
