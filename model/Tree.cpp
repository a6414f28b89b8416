#include "Tree.h"

#include "ThreadPool.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>

namespace {

// Entities a thread looks at, at least, when a level's trees follow their radii.
constexpr std::size_t kFollowedPerPart = 32768;

} // namespace

const EntityClass Tree::Class{"Tree", []() -> std::unique_ptr<Entity> { return std::make_unique<Tree>(); }};

Tree::Tree() : quadric(gluNewQuadric()) {
    colour = Vector3(1.0, 0.0, 0.0);
    width = 1.0;
    if (quadric) {
        gluQuadricDrawStyle(quadric, GLU_LINE);
    }
}

Tree::~Tree() {
    if (quadric) {
        gluDeleteQuadric(quadric);
    }
}

int Tree::SliceCount(double radius) {
    // Far more sides than any screen shows; also keeps a huge or NaN radius from overflowing the cast.
    constexpr double kMaxSlices = 1 << 16;
    // Written as a negated less-than because a comparison with NaN is false: NaN and 70000.0 both
    // give 65536 here, while 7.9 goes on and truncates to 7.
    if (!(radius < kMaxSlices)) {
        return static_cast<int>(kMaxSlices);
    }
    return radius > 0.0 ? static_cast<int>(radius) : 0;
}

void Tree::Draw(int mode) {
    Entity::Draw(mode);
    if (GetPointCount() != 2) {
        return;
    }
    glPushAttrib(GL_LINE_BIT);
    glLineWidth(mode == 1 ? 10.0f : 2.0f);
    glColor3dv(colour.Components());
    glPushMatrix();
    const Vector3& centre = points[0];
    const double radius = (points[1] - centre).Length();
    width = radius;
    glTranslated(centre.x, centre.y, centre.z);
    if (quadric) {
        gluCylinder(quadric, radius, radius, 1.0, SliceCount(radius), 1);
    }
    glPopMatrix();
    glPopAttrib();
}

bool Tree::GetBounds(BoundingBox& out) const {
    // On false, out keeps whatever the caller had in it.
    if (GetPointCount() < 2) {
        return false;
    }
    const Vector3& centre = points[0];
    const double r = (points[1] - centre).Length();
    out.left = centre.x - r;
    out.right = centre.x + r;
    out.bottom = centre.y - r;
    out.top = centre.y + r;
    return true;
}

bool Tree::FollowRadius(Entity& entity) {
    if (&entity.GetClass() != &Class || entity.GetPointCount() != 2) {
        return false;
    }
    const double radius = (entity.GetPoint(1) - entity.GetPoint(0)).Length();
    const double width = entity.GetWidth();
    if (width == radius || (std::isnan(width) && std::isnan(radius))) {
        return false;
    }
    entity.SetWidth(radius);
    return true;
}

void Tree::FollowRadii(const std::vector<std::unique_ptr<Entity>>& entities, std::uint64_t& seen) {
    if (seen == AnyRevision()) {
        return;
    }
    // Each entity is looked at alone: a large level's are shared among the pool's threads (a first
    // frame looks at every one).
    const std::uint64_t since = seen;
    ThreadPool& pool = ThreadPool::Shared();
    const std::size_t parts = pool.Parts(entities.size(), kFollowedPerPart);
    pool.ForEach(parts, [&](std::size_t part) {
        const std::size_t end = entities.size() * (part + 1) / parts;
        for (std::size_t i = entities.size() * part / parts; i < end; ++i) {
            if (entities[i]->Revision() > since) {
                FollowRadius(*entities[i]);
            }
        }
    });
    seen = AnyRevision();
}
