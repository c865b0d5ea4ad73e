#pragma once

#include <QOpenGLContext>
#include <QPoint>
#include <QRect>

// Between mpv and the scene's framebuffer: the GL calls mpv makes, placed and cut while it
// draws into the scene's own framebuffer.
namespace VideoGl {

// mpv draws into the framebuffer it is given from its corner (0, 0) to the size it is told.
// To have it draw the picture in the view's place in the scene's own framebuffer, the few GL
// calls that place or clear its drawing are passed through here: while mpv draws into that
// framebuffer they are moved to the picture's rectangle and cut to the scene's clip, and
// clearing or discarding it (which would wipe what the scene drew before) is left out. mpv's
// drawing into its own framebuffers passes through unchanged.
struct Redirect
{
    bool active = false;
    GLuint target = 0; // the scene's framebuffer
    GLuint bound = 0;  // the framebuffer mpv draws into now
    QPoint offset;     // of the picture in the target, GL pixels from the bottom left
    bool clipped = false;
    QRect clip;
    bool onTarget() const { return active && bound == target; }
};
extern thread_local Redirect *t_redirect;

// mpv's only GL calls are made inside our calls to mpv_render_*: each one is bracketed so.
struct RedirectScope
{
    explicit RedirectScope(Redirect *r) { t_redirect = r; }
    ~RedirectScope() { t_redirect = nullptr; }
    RedirectScope(const RedirectScope &) = delete;
    RedirectScope &operator=(const RedirectScope &) = delete;
};

// The GL entry points handed to mpv: the real ones, some of them behind the redirection.
void *procAddress(void *, const char *name);

} // namespace VideoGl
