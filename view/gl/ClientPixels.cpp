#include "ClientPixels.h"

#include "RenderFrame.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

void BeginClientPixels(const RenderFrame& frame, bool scissored) {
    const ViewViewport viewport = frame.camera.GetViewport(frame.devicePixelRatio);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_CURRENT_BIT | GL_VIEWPORT_BIT | GL_TRANSFORM_BIT |
                 GL_LINE_BIT | GL_POINT_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, viewport.width, viewport.height);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0.0, frame.camera.clientWidth, frame.camera.clientHeight, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LINE_SMOOTH);
    if (scissored) {
        glEnable(GL_SCISSOR_TEST);
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void BeginXorClientPixels(const RenderFrame& frame, bool scissored) {
    BeginClientPixels(frame, scissored);
    glEnable(GL_COLOR_LOGIC_OP);
    glLogicOp(GL_XOR);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glColor3ub(255, 255, 255);
    const float width = static_cast<float>(std::max(1.0, std::round(frame.devicePixelRatio)));
    glLineWidth(width);
    glPointSize(width);
}

void EndClientPixels() {
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
}
