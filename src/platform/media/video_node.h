#pragma once

#include "platform/media/mpv_core.h"
#include "platform/media/video_gl_shim.h"
#include "platform/media/video_retirement.h"
#include "platform/media/video_view.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QPolygonF>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <mpv/render_gl.h>

// The render node of a VideoView, used by the view alone.
namespace VideoGl {

const char *const textureVertexShader = R"(
attribute highp vec2 position;
attribute highp vec2 texCoord;
uniform highp mat4 matrix;
varying highp vec2 coord;
void main()
{
    coord = texCoord;
    gl_Position = matrix * vec4(position, 0.0, 1.0);
}
)";

const char *const textureFragmentShader = R"(
uniform sampler2D picture;
uniform lowp float opacity;
varying highp vec2 coord;
void main()
{
    gl_FragColor = texture2D(picture, coord) * opacity;
}
)";
// Lives on the render thread, in the view's place in the scene graph; owns the render
// context and a reference to the instance, so the render context is always freed first.
class VideoNode : public QSGRenderNode
{
public:
    VideoNode(std::shared_ptr<VideoView::Relay> relay, QQuickWindow *window)
        : _relay(std::move(relay)), _window(window)
    {}
    ~VideoNode() override
    {
        detach();
        releaseResources();
    }

    // On the render thread, while the view waits.
    void synchronize(std::shared_ptr<MpvCore> core, const QRectF &picture, const QRectF &bounds,
                     const QSize &windowPixels)
    {
        _wanted = std::move(core);
        _picture = picture;
        _bounds = bounds;
        _windowPixels = windowPixels;
    }

    StateFlags changedStates() const override
    {
        return DepthState | StencilState | ScissorState | ColorState | BlendState | CullState |
               ViewportState | RenderTargetState;
    }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return _bounds; }

    // What render() is told of its place and clip does not hold there (Qt 6.4: the model-view
    // matrix has gone stale, the scissor is not in pixels, the stencil is not drawn): both are
    // taken here, before the frame's render pass, from the nodes themselves.
    void prepare() override
    {
        if (const QMatrix4x4 *m = matrix())
            _modelView = *m;
        // The clips, in the coordinates the projection maps: a turned clip cuts to its bounds.
        _clipped = false;
        for (const QSGClipNode *c = clipList(); c; c = c->clipList()) {
            QRectF area = c->clipRect();
            if (!c->isRectangular() && c->geometry() && c->geometry()->attributes()->tupleSize == 2 &&
                c->geometry()->sizeOfVertex() == 8) {
                const QSGGeometry::Point2D *points = c->geometry()->vertexDataAsPoint2D();
                QPolygonF outline;
                for (int i = 0; i < c->geometry()->vertexCount(); ++i)
                    outline << QPointF(points[i].x, points[i].y);
                area = outline.boundingRect();
            }
            if (const QMatrix4x4 *m = c->matrix())
                area = m->mapRect(area);
            _clip = _clipped ? _clip & area : area;
            _clipped = true;
        }
    }

    void releaseResources() override
    {
        _texture.reset();
        _program.reset();
    }

    void render(const RenderState *state) override
    {
        if (_wanted != _core) {
            detach();
            _core = _wanted;
        }
        // Also again while the instance's last context is being retired.
        if (_core && !_context)
            attach();
        if (!_context)
            return;
        RedirectScope scope(&_redirect);
        // Render whenever asked, also before the picture is placed: mpv waits for it.
        const uint64_t update = mpv_render_context_update(_context);
        QOpenGLExtraFunctions *gl = QOpenGLContext::currentContext()->extraFunctions();
        GLint bound = 0;
        gl->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        Target target;
        target.framebuffer = GLuint(bound);
        // The scene's viewport is not set in GL yet when nothing was drawn before the view.
        target.size = target.framebuffer == QOpenGLContext::currentContext()->defaultFramebufferObject()
                          ? _windowPixels
                          : framebufferSize(gl);
        target.toClip = *state->projectionMatrix() * _modelView;
        const auto toPixels = [&](const QMatrix4x4 &m, const QPointF &p) {
            const QPointF clip = m.map(p);
            return QPointF((clip.x() + 1) * target.size.width() / 2,
                           (clip.y() + 1) * target.size.height() / 2);
        };
        const QPointF topLeft = toPixels(target.toClip, _picture.topLeft());
        const QPointF topRight = toPixels(target.toClip, _picture.topRight());
        const QPointF bottomLeft = toPixels(target.toClip, _picture.bottomLeft());
        const QSize size(
            int(std::lround(std::hypot(topRight.x() - topLeft.x(), topRight.y() - topLeft.y()))),
            int(std::lround(std::hypot(bottomLeft.x() - topLeft.x(), bottomLeft.y() - topLeft.y()))));
        target.clipped = _clipped;
        if (_clipped) {
            const QPointF a = toPixels(*state->projectionMatrix(), _clip.topLeft());
            const QPointF b = toPixels(*state->projectionMatrix(), _clip.bottomRight());
            target.clip = QRect(
                QPoint(int(std::lround(std::min(a.x(), b.x()))), int(std::lround(std::min(a.y(), b.y())))),
                QPoint(int(std::lround(std::max(a.x(), b.x()))) - 1,
                       int(std::lround(std::max(a.y(), b.y()))) - 1));
        }
        if (_picture.isEmpty() || size.isEmpty() || target.size.isEmpty() ||
            (target.clipped && target.clip.isEmpty())) {
            skip();
            return;
        }
        // Straight into the scene when the picture stands upright and opaque.
        const QMatrix4x4 &m = target.toClip;
        const float scale = std::max(std::abs(m(0, 0)), std::abs(m(1, 1)));
        const bool upright = m(0, 0) > 0 && m(1, 1) < 0 && std::abs(m(0, 1)) <= scale * 1e-5f &&
                             std::abs(m(1, 0)) <= scale * 1e-5f && std::abs(m(3, 0)) <= 1e-6f &&
                             std::abs(m(3, 1)) <= 1e-6f;
        const QPoint corner(int(std::lround(topLeft.x())), int(std::lround(bottomLeft.y())));
        const bool drawn = upright && inheritedOpacity() >= 0.999
                               ? drawDirect(gl, target, QRect(corner, size))
                               : drawThroughTexture(gl, target, size);
        if (drawn && (update & MPV_RENDER_UPDATE_FRAME))
            _relay->frameDrawn();
    }

private:
    // Where the scene is drawn now, in GL pixels from the bottom left.
    struct Target
    {
        GLuint framebuffer = 0;
        QSize size;
        QMatrix4x4 toClip; // of the view's coordinates
        bool clipped = false;
        QRect clip;
    };

    // Size of the framebuffer object bound for drawing (a layer's texture, say).
    static QSize framebufferSize(QOpenGLExtraFunctions *gl)
    {
        GLint type = GL_NONE, name = 0, level = 0, width = 0, height = 0;
        gl->glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
        gl->glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        if (type == GL_RENDERBUFFER) {
            GLint before = 0;
            gl->glGetIntegerv(GL_RENDERBUFFER_BINDING, &before);
            gl->glBindRenderbuffer(GL_RENDERBUFFER, GLuint(name));
            gl->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
            gl->glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
            gl->glBindRenderbuffer(GL_RENDERBUFFER, GLuint(before));
        } else if (type == GL_TEXTURE) {
            gl->glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                      GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
            GLint before = 0;
            gl->glGetIntegerv(GL_TEXTURE_BINDING_2D, &before);
            gl->glBindTexture(GL_TEXTURE_2D, GLuint(name));
            gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
            gl->glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
            gl->glBindTexture(GL_TEXTURE_2D, GLuint(before));
        }
        return QSize(width, height);
    }

    // mpv's frame is taken as shown without drawing it.
    void skip()
    {
        int skip = 1;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_SKIP_RENDERING, &skip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(_context, params);
    }

    // The state mpv expects.
    static void prepareState(QOpenGLExtraFunctions *gl)
    {
        gl->glDisable(GL_BLEND);
        gl->glDisable(GL_DEPTH_TEST);
        gl->glDepthMask(GL_FALSE);
        gl->glDisable(GL_CULL_FACE);
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glDisable(GL_STENCIL_TEST);
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }

    // The scene's framebuffer bound and covered by the viewport, as the next item expects.
    static void restoreState(QOpenGLExtraFunctions *gl, const Target &target)
    {
        gl->glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        gl->glViewport(0, 0, target.size.width(), target.size.height());
        gl->glDisable(GL_SCISSOR_TEST);
        gl->glDisable(GL_BLEND);
        gl->glUseProgram(0);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, 0);
    }

    // `place`: the picture in the target.
    bool drawDirect(QOpenGLExtraFunctions *gl, const Target &target, const QRect &place)
    {
        if (target.clipped && !place.intersects(target.clip)) {
            skip();
            return false;
        }
        prepareState(gl);
        _redirect.target = target.framebuffer;
        _redirect.bound = target.framebuffer;
        _redirect.offset = place.topLeft();
        _redirect.clipped = target.clipped;
        _redirect.clip = target.clip;
        _redirect.active = true;
        mpv_opengl_fbo fbo{int(target.framebuffer), place.width(), place.height(), 0};
        int flipY = 1; // the framebuffer's rows go bottom up
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(_context, params);
        _redirect.active = false;
        restoreState(gl, target);
        return true;
    }

    // Into a texture of the picture's size, then drawn as the scene draws any item.
    bool drawThroughTexture(QOpenGLExtraFunctions *gl, const Target &target, const QSize &pixelSize)
    {
        const QSize size = pixelSize.boundedTo(QSize(8192, 8192));
        if (!_texture || _texture->size() != size)
            _texture = std::make_unique<QOpenGLFramebufferObject>(size);
        if (!_program && !buildProgram()) {
            skip();
            return false;
        }
        prepareState(gl);
        mpv_opengl_fbo fbo{int(_texture->handle()), size.width(), size.height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        mpv_render_context_render(_context, params);

        restoreState(gl, target);
        prepareState(gl);
        if (target.clipped) {
            gl->glEnable(GL_SCISSOR_TEST);
            gl->glScissor(target.clip.x(), target.clip.y(), target.clip.width(), target.clip.height());
        }
        gl->glEnable(GL_BLEND);
        gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        _program->bind();
        _program->setUniformValue("matrix", target.toClip);
        _program->setUniformValue("opacity", GLfloat(inheritedOpacity()));
        _program->setUniformValue("picture", 0);
        gl->glActiveTexture(GL_TEXTURE0);
        gl->glBindTexture(GL_TEXTURE_2D, _texture->texture());
        const QRectF &r = _picture;
        // mpv's first row, the top of the picture, is the texture's first.
        const GLfloat positions[] = {GLfloat(r.left()),  GLfloat(r.top()),   GLfloat(r.right()),
                                     GLfloat(r.top()),   GLfloat(r.left()),  GLfloat(r.bottom()),
                                     GLfloat(r.right()), GLfloat(r.bottom())};
        const GLfloat coords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
        const int position = _program->attributeLocation("position");
        const int coord = _program->attributeLocation("texCoord");
        _program->enableAttributeArray(position);
        _program->enableAttributeArray(coord);
        _program->setAttributeArray(position, positions, 2);
        _program->setAttributeArray(coord, coords, 2);
        gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        _program->disableAttributeArray(position);
        _program->disableAttributeArray(coord);
        _program->release();
        restoreState(gl, target);
        return true;
    }

    bool buildProgram()
    {
        auto program = std::make_unique<QOpenGLShaderProgram>();
        if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, textureVertexShader) ||
            !program->addShaderFromSourceCode(QOpenGLShader::Fragment, textureFragmentShader) ||
            !program->link()) {
            qWarning("video view: cannot draw the picture with opacity or turned: %s",
                     qPrintable(program->log()));
            return false;
        }
        _program = std::move(program);
        return true;
    }

    void attach()
    {
        if (Retirement::of(_window).holds(_core.get()))
            return;
        if (!_core->claimRender())
            return;
        mpv_opengl_init_params gl{&procAddress, nullptr};
        int advanced = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(MPV_RENDER_API_TYPE_OPENGL)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
            {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        RedirectScope scope(&_redirect);
        if (mpv_render_context_create(&_context, _core->handle(), params) < 0) {
            _context = nullptr;
            _core->unclaimRender();
            qWarning("video view: libmpv could not draw with OpenGL here");
            return;
        }
        mpv_render_context_set_update_callback(
            _context, [](void *relay) { static_cast<VideoView::Relay *>(relay)->requestUpdate(); },
            _relay.get());
        // Tell mpv when the window has shown a frame, so that it times the next ones from the
        // swap and not from our drawing: a frame slow to reach the screen then does not make
        // mpv find the following ones late. Every swap is told, as mpv asks once it is told one.
        if (_window) {
            const auto swapped = [this] {
                RedirectScope swapScope(&_redirect);
                mpv_render_context_report_swap(_context);
            };
            _swapped = QObject::connect(_window, &QQuickWindow::frameSwapped, _window, swapped,
                                        Qt::DirectConnection);
        }
        // Now mpv can show video: the file playing (if any) takes up its picture.
        setVideoOutput("libmpv");
    }

    // Asynchronous: the render thread must not wait for mpv, which may be waiting for it.
    void setVideoOutput(const char *vo)
    {
        mpv_set_property_async(_core->handle(), 0, "vo", MPV_FORMAT_STRING, &vo);
        _core->chooseVideoAgain();
    }

    void detach()
    {
        if (_context) {
            QObject::disconnect(_swapped);
            RedirectScope scope(&_redirect);
            // mpv's output may be waiting for us: to have its frame taken and then the swap after
            // it reported (up to 200 ms each). Give it both, so that it can go at once.
            skip();
            mpv_render_context_report_swap(_context);
            mpv_render_context_set_update_callback(_context, nullptr, nullptr);
            // Freed once mpv has let go of it; the video goes on undrawn meanwhile and after.
            Retirement::of(_window).retire(_core, std::exchange(_context, nullptr));
        }
        _core.reset(); // the instance ends once its render context has been freed
    }

    std::shared_ptr<VideoView::Relay> _relay;
    QQuickWindow *_window;
    QMetaObject::Connection _swapped;
    std::shared_ptr<MpvCore> _core;
    std::shared_ptr<MpvCore> _wanted;
    mpv_render_context *_context = nullptr;
    QRectF _picture; // in the view, empty until there is a picture to show
    QRectF _bounds;
    QSize _windowPixels;
    QMatrix4x4 _modelView;
    bool _clipped = false;
    QRectF _clip; // where the projection maps from
    Redirect _redirect;
    std::unique_ptr<QOpenGLFramebufferObject> _texture;
    std::unique_ptr<QOpenGLShaderProgram> _program;
};

} // namespace VideoGl
