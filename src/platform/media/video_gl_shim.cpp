/*
 * Looks up GL functions by name for mpv and hands back wrappers for the few that place, clear or
 * discard drawing. The lookup stores the driver's pointer in a table shared by all threads, then
 * returns the matching wrapper. Each wrapper reads the calling thread's redirect: binding records
 * the current draw framebuffer there, and the rest compare it with the target before they change
 * or drop a call. Without a redirect, or with another framebuffer bound, calls reach the driver
 * unchanged.
 */
#include "platform/media/video_gl_shim.h"

#include <QOpenGLExtraFunctions>
#include <atomic>
#include <cstring>
#include <type_traits>

namespace VideoGl {

// Per thread, so that windows drawn on different render threads do not mix their offsets and
// clips.
thread_local Redirect *t_redirect = nullptr;

namespace {

// The driver's own functions behind the ones handed to mpv. Entry points do not differ
// between contexts with GLX and EGL.
struct RealGl
{
    // Atomic, as one thread may look functions up while another draws. Each slot is null until its
    // name has been looked up.
    std::atomic<void(QOPENGLF_APIENTRYP)(GLenum, GLuint)> bindFramebuffer{nullptr};
    std::atomic<void(QOPENGLF_APIENTRYP)(GLint, GLint, GLsizei, GLsizei)> viewport{nullptr};
    std::atomic<void(QOPENGLF_APIENTRYP)(GLint, GLint, GLsizei, GLsizei)> scissor{nullptr};
    std::atomic<void(QOPENGLF_APIENTRYP)(GLbitfield)> clear{nullptr};
    std::atomic<void(QOPENGLF_APIENTRYP)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                                         GLenum)>
        blitFramebuffer{nullptr};
    std::atomic<void(QOPENGLF_APIENTRYP)(GLenum, GLsizei, const GLenum *)> invalidateFramebuffer{nullptr};
};
RealGl realGl;

// GL_FRAMEBUFFER binds for both drawing and reading. A bind for reading alone must not change
// `bound`, or a copy into the scene would no longer count as on target.
bool drawTarget(GLenum target)
{
    return target == GL_FRAMEBUFFER || target == GL_DRAW_FRAMEBUFFER;
}

void QOPENGLF_APIENTRY redirectBindFramebuffer(GLenum target, GLuint framebuffer)
{
    if (t_redirect && drawTarget(target))
        t_redirect->bound = framebuffer;
    realGl.bindFramebuffer.load()(target, framebuffer);
}

void QOPENGLF_APIENTRY redirectViewport(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (t_redirect && t_redirect->onTarget()) {
        x += t_redirect->offset.x();
        y += t_redirect->offset.y();
    }
    realGl.viewport.load()(x, y, w, h);
}

void QOPENGLF_APIENTRY redirectScissor(GLint x, GLint y, GLsizei w, GLsizei h)
{
    if (t_redirect && t_redirect->onTarget()) {
        // With offset (100, 50) and clip (0, 0, 300, 200), a box of (0, 0, 640, 360) moves to
        // (100, 50, 640, 360) and is cut to (100, 50, 200, 150).
        QRect box(x + t_redirect->offset.x(), y + t_redirect->offset.y(), w, h);
        if (t_redirect->clipped)
            box &= t_redirect->clip;
        // An empty QRect can have a negative size, which GL rejects, keeping the old box. Zero
        // size cuts everything away.
        if (box.isEmpty())
            box = QRect(0, 0, 0, 0);
        x = box.x(), y = box.y(), w = box.width(), h = box.height();
    }
    realGl.scissor.load()(x, y, w, h);
}

void QOPENGLF_APIENTRY redirectClear(GLbitfield mask)
{
    // mpv fills its whole target with its background first: here that is the page under the
    // view, and the picture covers its own rectangle anyway.
    if (t_redirect && t_redirect->onTarget())
        return;
    realGl.clear.load()(mask);
}

void QOPENGLF_APIENTRY redirectBlitFramebuffer(GLint sx0, GLint sy0, GLint sx1, GLint sy1, GLint dx0,
                                               GLint dy0, GLint dx1, GLint dy1, GLbitfield mask,
                                               GLenum filter)
{
    // mpv redraws a still picture by copying it from a cache of its own.
    Redirect *r = t_redirect;
    if (!r || !r->onTarget()) {
        realGl.blitFramebuffer.load()(sx0, sy0, sx1, sy1, dx0, dy0, dx1, dy1, mask, filter);
        return;
    }
    // A blit ignores the viewport, so the offset is added to its destination corners here; the
    // source corners stay as mpv gave them.
    const int ox = r->offset.x(), oy = r->offset.y();
    QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
    if (r->clipped) {
        gl->glEnable(GL_SCISSOR_TEST);
        // The clip is already in the target's pixels, so it goes to the driver without the offset.
        realGl.scissor.load()(r->clip.x(), r->clip.y(), r->clip.width(), r->clip.height());
    }
    realGl.blitFramebuffer.load()(sx0, sy0, sx1, sy1, dx0 + ox, dy0 + oy, dx1 + ox, dy1 + oy, mask, filter);
    if (r->clipped)
        gl->glDisable(GL_SCISSOR_TEST);
}

void QOPENGLF_APIENTRY redirectInvalidateFramebuffer(GLenum target, GLsizei count, const GLenum *attachments)
{
    if (t_redirect && t_redirect->onTarget() && drawTarget(target))
        return;
    realGl.invalidateFramebuffer.load()(target, count, attachments);
}

} // namespace

void *procAddress(void *, const char *name)
{
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context)
        return nullptr;
    const QFunctionPointer real = context->getProcAddress(QByteArray(name));
    if (!real)
        return nullptr;
    // Extension names stand for the same entry points.
    QByteArray base(name);
    // The shortened name only picks the wrapper: "glBindFramebufferEXT" matches
    // "glBindFramebuffer", while `real` stays what the full name gave.
    for (const char *suffix : {"EXT", "ARB", "OES"}) {
        if (base.endsWith(suffix)) {
            base.chop(int(std::strlen(suffix)));
            break;
        }
    }
    // The slot is filled before the wrapper is returned, so a wrapper never finds its own slot
    // null.
    auto hook = [&](auto &slot, auto wrapper) {
        slot = reinterpret_cast<std::remove_reference_t<decltype(slot.load())>>(real);
        return reinterpret_cast<void *>(wrapper);
    };
    if (base == "glBindFramebuffer")
        return hook(realGl.bindFramebuffer, &redirectBindFramebuffer);
    if (base == "glViewport")
        return hook(realGl.viewport, &redirectViewport);
    if (base == "glScissor")
        return hook(realGl.scissor, &redirectScissor);
    if (base == "glClear")
        return hook(realGl.clear, &redirectClear);
    if (base == "glBlitFramebuffer")
        return hook(realGl.blitFramebuffer, &redirectBlitFramebuffer);
    if (base == "glInvalidateFramebuffer")
        return hook(realGl.invalidateFramebuffer, &redirectInvalidateFramebuffer);
    return reinterpret_cast<void *>(real);
}

} // namespace VideoGl
