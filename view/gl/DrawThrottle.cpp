#define GL_GLEXT_PROTOTYPES
#include "DrawThrottle.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace {

// Mesa's fences always signal; the bound only keeps a broken driver from stopping the frame.
constexpr GLuint64 kWaitNanoseconds = 10'000'000'000;

} // namespace

void DrawThrottle::Part() {
    GLsync next = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    if (next == nullptr) {
        // A context without fences: waiting for everything bounds the queue too.
        glFinish();
        Release();
        return;
    }
    glFlush();
    if (queued != nullptr) {
        GLsync before = static_cast<GLsync>(queued);
        glClientWaitSync(before, 0, kWaitNanoseconds);
        glDeleteSync(before);
    }
    queued = next;
}

void DrawThrottle::Release() {
    if (queued == nullptr) {
        return;
    }
    glDeleteSync(static_cast<GLsync>(queued));
    queued = nullptr;
}
