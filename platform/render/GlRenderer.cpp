// The GL ES 3 renderer. Everything GL lives in this file.
#include <GLES3/gl3.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <map>

#include "platform/core/Input.h"
#include "platform/core/Log.h"
#include "platform/render/DebugDraw.h"
#include "platform/render/Overlay2D.h"
#include "platform/render/Renderer.h"

namespace Dravik {

namespace {

// Locations 0 and 1 advance per vertex, 2 to 7 per instance; the numbers must match the attribute
// setup in Upload and DrawBatches. The model matrix arrives as four column vectors because an
// attribute holds at most four floats.
const char* kMeshVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aM0;
layout(location = 3) in vec4 aM1;
layout(location = 4) in vec4 aM2;
layout(location = 5) in vec4 aM3;
layout(location = 6) in vec4 aColor;
layout(location = 7) in vec4 aParams;
uniform mat4 uViewProj;
out vec3 vNormal;
out vec3 vLocal;
out vec4 vColor;
out vec2 vParams;
void main() {
    mat4 m = mat4(aM0, aM1, aM2, aM3);
    vNormal = mat3(m) * aNormal;
    vLocal = aPos;
    vColor = aColor;
    vParams = aParams.xy;
    gl_Position = uViewProj * (m * vec4(aPos, 1.0));
})";

// vParams.x picks the kind of surface: 0 plain colour, 1 lit, 2 blob shadow, 3 particle. The tests
// sit halfway between those values so that interpolation error cannot switch branches. Both round
// kinds fade to nothing at a local radius of 0.5; a particle at 0.375 has d = 0.75 and keeps half
// its alpha. For lit surfaces vParams.y runs from fully lit at 0 to the unlit colour at 1.
const char* kMeshFS = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
in vec3 vLocal;
in vec4 vColor;
in vec2 vParams;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
out vec4 fragColor;
void main() {
    vec3 c = vColor.rgb;
    float a = vColor.a;
    if (vParams.x > 2.5) {            // soft round particle
        float d = length(vLocal.xz) * 2.0;
        a *= 1.0 - smoothstep(0.5, 1.0, d);
    } else if (vParams.x > 1.5) {     // blob shadow
        float d = length(vLocal.xz) * 2.0;
        a *= 1.0 - smoothstep(0.15, 1.0, d);
    } else if (vParams.x > 0.5) {     // lit
        vec3 n = normalize(vNormal);
        float diffuse = max(dot(n, -uLightDir), 0.0);
        vec3 lit = c * (uAmbient + uLightColor * diffuse);
        c = mix(lit, c, vParams.y);
    }
    if (a <= 0.002) discard;
    fragColor = vec4(c, a);
})";

// Makes one triangle from the vertex number alone: 0, 1 and 2 give (-1,-1), (3,-1) and (-1,3),
// which covers the whole viewport with no seam. vHeight is 0 at the bottom edge of the view and 1
// at the top.
const char* kSkyVS = R"(#version 300 es
out float vHeight;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vHeight = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 0.0, 1.0);
})";

// Two gradients meet at uHorizonHeight. With the horizon at 0.25, a height of 0.625 lies halfway
// through the upper part, so it gets an even mix of horizon and top. The output alpha is fixed at
// 1, whatever the sky colours carry.
const char* kSkyFS = R"(#version 300 es
precision mediump float;
in float vHeight;
uniform vec4 uTop;
uniform vec4 uHorizon;
uniform vec4 uBottom;
uniform float uHorizonHeight;
out vec4 fragColor;
void main() {
    float h = clamp(vHeight, 0.0, 1.0);
    vec4 c = h < uHorizonHeight ? mix(uBottom, uHorizon, h / uHorizonHeight)
                                : mix(uHorizon, uTop, (h - uHorizonHeight) / (1.0 - uHorizonHeight));
    fragColor = vec4(c.rgb, 1.0);
})";

// Line ends are already in world space, so there is no model matrix here.
const char* kLineVS = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() { vColor = aColor; gl_Position = uViewProj * vec4(aPos, 1.0); })";

const char* kLineFS = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; })";

// Positions are in screen pixels with the origin at the bottom left: on a screen 800 wide, x = 0
// maps to -1, 400 to 0 and 800 to 1.
const char* kOverlayVS = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUV;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUV;
out vec4 vColor;
void main() {
    vUV = aUV;
    vColor = aColor;
    gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
})";

// The colour multiplies the texture, so plain coloured shapes go through the same program with a
// white texture bound.
const char* kOverlayFS = R"(#version 300 es
precision mediump float;
in vec2 vUV;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUV) * vColor; })";

// Returns 0 on failure, with the shader deleted and the driver's log, cut to 1023 characters, in
// error. On success error is left untouched.
GLuint Compile(GLenum type, const char* src, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint Link(const char* vs, const char* fs, std::string& error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here; GL frees them together with the program,
    // so no later code has to keep track of them.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// An upper limit: Init lowers it to what the driver supports.
constexpr int kWantedSamples = 4;

// One built-in mesh on the GPU. The triangle count is for a single instance; DrawBatches
// multiplies it for the statistics.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    int triangles = 0;
};

// Init builds programs, meshes and buffers once; DrawFrame then fills the stream buffers and draws
// the layers in a fixed order. GL state carries over from one drawing step to the next, so moving
// a step means checking which depth, blend and cull settings it inherits. The GL context must be
// current for every call, the destructor included.
class GlRenderer final : public Renderer {
public:
    GlRenderer() : Renderer(false) {}
    ~GlRenderer() override {
        FreeMultisampleTarget();
        for (GpuMesh& m : meshes_) {
            glDeleteVertexArrays(1, &m.vao);
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
        }
        // GL ignores the name 0 in these delete calls, so members that Init never reached need no
        // checks.
        GLuint buffers[] = {instanceVbo_, lineVbo_, overlayVbo_, overlayIbo_};
        glDeleteBuffers(4, buffers);
        GLuint vaos[] = {skyVao_, lineVao_, overlayVao_};
        glDeleteVertexArrays(3, vaos);
        for (auto& [id, tex] : textures_) glDeleteTextures(1, &tex.name);
        glDeleteTextures(1, &white_);
        for (GLuint p : {meshProgram_, skyProgram_, lineProgram_, overlayProgram_}) glDeleteProgram(p);
    }

    bool Init(std::string& error) {
        // GL returns null here when no context is current, which makes this the test to run before
        // any other GL call.
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        if (!version) {
            error = "no current GL context";
            return false;
        }
        if (!(meshProgram_ = Link(kMeshVS, kMeshFS, error))) return false;
        if (!(skyProgram_ = Link(kSkyVS, kSkyFS, error))) return false;
        if (!(lineProgram_ = Link(kLineVS, kLineFS, error))) return false;
        if (!(overlayProgram_ = Link(kOverlayVS, kOverlayFS, error))) return false;

        glGenBuffers(1, &instanceVbo_);
        // The array index is the MeshShape value, and DrawBatches looks meshes up the same way.
        for (size_t i = 0; i < meshes_.size(); ++i) Upload(static_cast<MeshShape>(i), meshes_[i]);
        // Stays without attributes, since the sky shader works from gl_VertexID.
        glGenVertexArrays(1, &skyVao_);

        glGenVertexArrays(1, &lineVao_);
        glGenBuffers(1, &lineVbo_);
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        glEnableVertexAttribArray(0);
        // A line vertex is 7 floats, x y z then r g b a: 28 bytes apart, with the colour at byte
        // 12. The pointer remembers the buffer bound now, so later uploads into lineVbo_ need no
        // new setup.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 7 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 7 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));

        glGenVertexArrays(1, &overlayVao_);
        glGenBuffers(1, &overlayVbo_);
        glGenBuffers(1, &overlayIbo_);
        glBindVertexArray(overlayVao_);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
        // The index buffer binding is part of the vertex array's state, unlike GL_ARRAY_BUFFER, so
        // it has to be made while overlayVao_ is bound.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, x)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(OverlayVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, u)));
        glEnableVertexAttribArray(2);
        // 0xRRGGBBAA read as bytes on a little-endian machine is A, B, G, R: swizzled on upload.
        glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(OverlayVertex), reinterpret_cast<void*>(offsetof(OverlayVertex, rgba)));
        glBindVertexArray(0);

        glGenTextures(1, &white_);
        glBindTexture(GL_TEXTURE_2D, white_);
        uint8_t px[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
        // The default minifying filter expects mipmaps; with this single level the texture would
        // be incomplete and would not sample as white.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        uViewProj_ = glGetUniformLocation(meshProgram_, "uViewProj");
        uLightDir_ = glGetUniformLocation(meshProgram_, "uLightDir");
        uLightColor_ = glGetUniformLocation(meshProgram_, "uLightColor");
        uAmbient_ = glGetUniformLocation(meshProgram_, "uAmbient");
        GLint maxSamples = 0, windowSamples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
        // GL_SAMPLES describes the bound framebuffer, so the window's has to be bound before
        // asking.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glGetIntegerv(GL_SAMPLES, &windowSamples);
        // A window whose own buffer is multisampled already has smooth edges; a buffer of
        // ours on top would only cost two copies a frame.
        windowSamples_ = windowSamples;
        // With a plain window, a driver limit of 8 gives 4 samples and a limit of 2 gives 2. A
        // window that already has 4 gives 0, which makes BindMultisampleTarget draw straight to
        // it.
        msaa_.samples = windowSamples > 1 ? 0 : std::min(kWantedSamples, static_cast<int>(maxSamples));
        // GL keeps an error recorded until it is asked for, so this one check covers the setup
        // calls above.
        GLenum err = glGetError();
        if (err != GL_NO_ERROR) {
            error = "GL error " + std::to_string(err) + " while setting up the renderer";
            return false;
        }
        return true;
    }

    // Fills rgba with 4 bytes a pixel, bottom row first as GL returns them, and sets w and h to
    // the renderer's current size. Returns false if GL reports an error.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& w, int& h) override {
        w = width_, h = height_;
        // The resolved picture when multisampling, else the window's buffer.
        const bool resolved = msaa_.resolveFbo && msaa_.w == w && msaa_.h == h;
        // A multisampled buffer cannot be read with glReadPixels, hence the resolved copy. If it
        // is absent or of another size, the window's buffer is read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, resolved ? msaa_.resolveFbo : 0);
        rgba.assign(static_cast<size_t>(w) * h * 4, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        return glGetError() == GL_NO_ERROR;
    }

protected:
    // Order matters throughout: the sky fills the background, opaque batches lay down the depth
    // that shadows, transparent batches, silhouettes and particles are tested against, debug lines
    // go over the scene and the interface over everything. Without a camera only the sky and the
    // interface are drawn.
    void DrawFrame(Scene& scene) override {
        stats_ = {};
        const bool multisampled = BindMultisampleTarget();
        glViewport(0, 0, width_, height_);
        // The scissor box and the depth mask both restrict glClear, so they are reset before it.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (clearOnly_) return;

        list_.Build(scene, viewCamera_);
        // Replaces the counters with those from the list; the drawing methods add to them from
        // here on, so this must come before DrawSky.
        stats_ = list_.stats;
        DrawSky(list_.sky);
        if (list_.hasCamera) {
            Mat4 vp = list_.projection * list_.view;
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
            // All batches share this one upload, and DrawBatches picks out its range by offset.
            // Giving the buffer new storage each frame lets the driver avoid waiting for draws
            // that still use the old one.
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list_.instances.size() * sizeof(DrawInstance)),
                         list_.instances.data(), GL_STREAM_DRAW);
            glUseProgram(meshProgram_);
            glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, vp.m);
            const RenderSettings& rs = RenderSettings::Of(scene);
            // Points the way the light travels; the shader negates it before comparing it with the
            // normal.
            Vec3 l = rs.lightDirection.Normalized();
            glUniform3f(uLightDir_, l.x, l.y, l.z);
            glUniform3f(uLightColor_, rs.lightColor.r, rs.lightColor.g, rs.lightColor.b);
            glUniform3f(uAmbient_, rs.ambient.r, rs.ambient.g, rs.ambient.b);
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            // Both sides of each triangle are drawn, so flat meshes show from behind too.
            glDisable(GL_CULL_FACE);
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
            DrawBatches(list_.opaque);
            glEnable(GL_BLEND);
            // Alpha has its own factors so that the picture stays opaque. Drawing alpha 0.5 over 1
            // gives 0.5 + 1 * 0.5 = 1; with the colour factors it would give 0.25 + 0.5 = 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            // From here on, blended batches are hidden by opaque ones but leave no depth behind,
            // so they do not cut holes in each other.
            glDepthMask(GL_FALSE);
            glEnable(GL_POLYGON_OFFSET_FILL);
            // Pulls the shadows slightly towards the viewer in depth, so that they do not flicker
            // against the surface they lie on.
            glPolygonOffset(-1, -1);
            DrawBatches(list_.shadows);
            glDisable(GL_POLYGON_OFFSET_FILL);
            DrawBatches(list_.transparent);
            // The depth buffer still holds only opaque surfaces, and GL_GREATER passes where one
            // of them is nearer than the silhouette, so just the hidden parts are drawn.
            if (!list_.silhouettes.empty()) {
                // Only the faces towards the camera: a closed mesh then covers each hidden
                // pixel once, so the silhouette is not darkened by its own far side.
                glDepthFunc(GL_GREATER);
                glEnable(GL_CULL_FACE);
                glCullFace(GL_BACK);
                DrawBatches(list_.silhouettes);
                glDisable(GL_CULL_FACE);
                // The particles that follow need the normal depth test again.
                glDepthFunc(GL_LEQUAL);
            }
            DrawBatches(list_.particles);
            DrawDebugLines(vp);
            glDepthMask(GL_TRUE);
        }
        DrawOverlay(FrameOverlay());
        glBindVertexArray(0);
        // Comes last, so that the interface is in the resolved picture as well.
        if (multisampled) ResolveMultisampleTarget();
    }

public:
    // The samples frames are really drawn with: the window's own count if it has several,
    // otherwise that of our buffer, or 1 once the driver has refused it.
    int Samples() const override {
        if (windowSamples_ > 1) return windowSamples_;
        return msaa_.samples > 1 && !msaa_.failed ? msaa_.samples : 1;
    }

private:
    // The picture is drawn into a multisampled buffer of the viewport's size when the
    // context offers one (smooth edges, no shimmer on thin lines such as the net), and
    // resolved at the end of the frame into a plain buffer of the same format (a resolve
    // must not change the format, and the window's may differ), which is then copied to
    // the window and read back by screenshots. Where the context
    // offers none, or the buffer cannot be made, frames go straight to the window.
    int windowSamples_ = 0; // the window's own buffer's samples (a browser's canvas may have them)
    // A non-zero fbo means that the whole set exists at size w by h. The samples and failed fields
    // outlive the buffers, which are freed and remade when the size changes.
    struct Multisample {
        int samples = 0;     // wanted; 0 or 1: none
        GLuint fbo = 0, color = 0, depth = 0;
        GLuint resolveFbo = 0, resolveColor = 0;
        int w = 0, h = 0;
        bool failed = false; // made once and refused: drawn without from then on
    };

    // Binds the framebuffer for this frame and makes the buffers on first use or after a size
    // change. Returns true when the caller must finish with ResolveMultisampleTarget, false when
    // drawing goes straight to the window.
    bool BindMultisampleTarget() {
        Multisample& m = msaa_;
        if (m.samples < 2 || m.failed) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            return false;
        }
        if (m.fbo && (m.w != width_ || m.h != height_)) FreeMultisampleTarget();
        if (!m.fbo) {
            glGenFramebuffers(1, &m.fbo);
            glGenRenderbuffers(1, &m.color);
            glGenRenderbuffers(1, &m.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, m.color);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, m.samples, GL_RGBA8, width_, height_);
            glBindRenderbuffer(GL_RENDERBUFFER, m.depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, m.samples, GL_DEPTH_COMPONENT24, width_, height_);
            glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.color);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m.depth);
            bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            glGenFramebuffers(1, &m.resolveFbo);
            glGenRenderbuffers(1, &m.resolveColor);
            glBindRenderbuffer(GL_RENDERBUFFER, m.resolveColor);
            // Same size and format as the multisampled colour buffer, as GL ES 3 requires for a
            // resolve. It has no depth buffer because only colour is copied.
            glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width_, height_);
            glBindFramebuffer(GL_FRAMEBUFFER, m.resolveFbo);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m.resolveColor);
            complete = complete && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
            m.w = width_, m.h = height_;
            // Running out of memory shows up as a GL error rather than an incomplete framebuffer,
            // so both are checked.
            if (!complete || glGetError() != GL_NO_ERROR) {
                Log::Warning("multisampling refused by the GL driver; drawing without it");
                FreeMultisampleTarget();
                // Keeps later frames from trying, and warning, again.
                m.failed = true;
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                return false;
            }
        }
        glBindFramebuffer(GL_FRAMEBUFFER, m.fbo);
        return true;
    }

    void ResolveMultisampleTarget() {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, msaa_.resolveFbo);
        // This copy averages the samples. GL ES 3 demands identical rectangles when the source is
        // multisampled, so any scaling would have to happen in the second copy.
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.resolveFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }

    // Frees both framebuffers and their storage. Zeroing the names is what makes
    // BindMultisampleTarget build a new set, and it sends ReadPixels back to the window's buffer
    // until then.
    void FreeMultisampleTarget() {
        Multisample& m = msaa_;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        GLuint fbos[] = {m.fbo, m.resolveFbo};
        glDeleteFramebuffers(2, fbos);
        GLuint rbs[] = {m.color, m.depth, m.resolveColor};
        glDeleteRenderbuffers(3, rbs);
        m.fbo = m.color = m.depth = m.resolveFbo = m.resolveColor = 0;
        m.w = m.h = 0;
    }

protected:

private:
    // Uploads a built-in mesh and records its fixed vertex layout and index buffer in its own
    // vertex array. The per-instance attributes are only switched on here; their pointers come
    // from DrawBatches.
    void Upload(MeshShape shape, GpuMesh& g) {
        const MeshData& d = BuiltinMesh(shape);
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.vertices.size() * sizeof(MeshVertex)), d.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), reinterpret_cast<void*>(3 * sizeof(float)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(d.indices.size() * sizeof(uint32_t)), d.indices.data(), GL_STATIC_DRAW);
        for (GLuint a = 2; a <= 7; ++a) {
            glEnableVertexAttribArray(a);
            // A divisor of 1 moves the attribute on once per instance instead of once per vertex.
            glVertexAttribDivisor(a, 1);
        }
        // Unbound so that a later index buffer binding cannot replace this mesh's.
        glBindVertexArray(0);
        g.indexCount = static_cast<GLsizei>(d.indices.size());
        g.triangles = d.TriangleCount();
    }

    // Draws each batch with one instanced call. The caller must have filled instanceVbo_, chosen
    // the program and set the depth and blend state.
    void DrawBatches(const std::vector<DrawBatch>& batches) {
        for (const DrawBatch& b : batches) {
            GpuMesh& g = meshes_[static_cast<size_t>(b.mesh)];
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
            // GL ES 3.0 has no draw call that takes a first instance, so the attribute pointers
            // are moved instead: a batch with first = 10 starts 10 * sizeof(DrawInstance) bytes
            // into the buffer.
            size_t base = b.first * sizeof(DrawInstance);
            for (GLuint c = 0; c < 4; ++c)
                glVertexAttribPointer(2 + c, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                                      reinterpret_cast<void*>(base + offsetof(DrawInstance, model) + c * 4 * sizeof(float)));
            glVertexAttribPointer(6, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance), reinterpret_cast<void*>(base + offsetof(DrawInstance, color)));
            glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance), reinterpret_cast<void*>(base + offsetof(DrawInstance, params)));
            glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(b.count));
            ++stats_.drawCalls;
            // 5 instances of a 12-triangle mesh add 60.
            stats_.triangles += g.triangles * static_cast<int>(b.count);
        }
    }

    // Paints the whole viewport without touching depth. It leaves the depth test and blending off,
    // so whatever follows has to set both for itself.
    void DrawSky(const SkyMaterial& sky) {
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_FALSE);
        glUseProgram(skyProgram_);
        auto set = [&](const char* name, Color c) { glUniform4f(glGetUniformLocation(skyProgram_, name), c.r, c.g, c.b, c.a); };
        set("uTop", sky.top);
        set("uHorizon", sky.horizon);
        set("uBottom", sky.bottom);
        glUniform1f(glGetUniformLocation(skyProgram_, "uHorizonHeight"), sky.horizonHeight);
        glBindVertexArray(skyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++stats_.drawCalls;
        ++stats_.triangles;
        glDepthMask(GL_TRUE);
    }

    // Draws this frame's debug segments in one call. Blending is still on from the transparent
    // batches, so a line's alpha takes effect.
    void DrawDebugLines(const Mat4& vp) {
        const auto& lines = DebugDraw::Lines();
        if (lines.empty()) return;
        std::vector<float> v;
        // Two ends of 7 floats for each line, in the layout Init set for lineVao_.
        v.reserve(lines.size() * 14);
        for (const DebugLine& l : lines)
            for (Vec3 p : {l.a, l.b}) v.insert(v.end(), {p.x, p.y, p.z, l.color.r, l.color.g, l.color.b, l.color.a});
        glUseProgram(lineProgram_);
        glUniformMatrix4fv(glGetUniformLocation(lineProgram_, "uViewProj"), 1, GL_FALSE, vp.m);
        glBindVertexArray(lineVao_);
        glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
        // Lines show through the geometry in front of them; the test is switched back on after the
        // draw.
        glDisable(GL_DEPTH_TEST);
        // Two pixels where the driver draws wide lines: one pixel is lost on a busy pitch.
        GLfloat widths[2] = {1, 1};
        glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, widths);
        // A driver whose widest line is 1 gets 1; one that allows 10 gets 2.
        glLineWidth(std::min(2.0f, widths[1]));
        glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lines.size() * 2));
        glLineWidth(1);
        glEnable(GL_DEPTH_TEST);
        ++stats_.drawCalls;
        DebugDraw::Clear();
    }

    // Returns the GL texture for an image, uploading it on first use and again when its version or
    // size changes. A null image, an empty size or too few pixels gives the white texture, so the
    // shape appears in its plain vertex colour. The caller binds the result, since the white path
    // binds nothing.
    GLuint Texture(const OverlayImage* image) {
        if (!image || image->width <= 0 || image->height <= 0 ||
            image->pixels.size() < static_cast<size_t>(image->width) * image->height * 4)
            return white_;
        // Creates an empty entry for an id not seen before. Entries stay until the destructor
        // deletes their textures.
        Tex& t = textures_[image->id];
        if (!t.name) glGenTextures(1, &t.name);
        glBindTexture(GL_TEXTURE_2D, t.name);
        if (!t.uploaded || t.version != image->version || t.w != image->width || t.h != image->height) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->width, image->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image->pixels.data());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            t.uploaded = true, t.version = image->version, t.w = image->width, t.h = image->height;
        }
        return t.name;
    }

    // Draws the interface commands in list order, later ones over earlier ones. The vertices are
    // copied first because their colours are rewritten and the overlay itself is const.
    void DrawOverlay(const Overlay2D& o) {
        if (o.commands.empty() || o.vertices.empty()) return;
        // Colours arrive as 0xRRGGBBAA words; the GPU wants bytes R, G, B, A.
        overlayVerts_.assign(o.vertices.begin(), o.vertices.end());
        for (OverlayVertex& v : overlayVerts_) {
            uint32_t c = v.rgba;
            // Shifts take the channels out by value, so the result does not depend on the
            // machine's byte order: 0xFF8000C0 becomes the bytes FF, 80, 00, C0.
            uint8_t bytes[4] = {uint8_t(c >> 24), uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
            std::memcpy(&v.rgba, bytes, 4);
        }
        glDisable(GL_DEPTH_TEST);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(overlayProgram_);
        // The interface is laid out in the game's screen pixels. They are the surface's
        // own, except when a replay shows a recorded screen in a window of another size:
        // then the interface is scaled onto the surface like the scene is.
        const float screenW = Input::ScreenWidth() > 0 ? float(Input::ScreenWidth()) : float(width_);
        const float screenH = Input::ScreenHeight() > 0 ? float(Input::ScreenHeight()) : float(height_);
        // Needed only for the clip boxes, since glScissor counts surface pixels; vertices are
        // scaled through uScreen. A 1600-wide surface showing an 800-wide screen has a factor of
        // 2, so a clip at x = 100 starts at 200.
        const float toSurfaceX = float(width_) / screenW, toSurfaceY = float(height_) / screenH;
        glUniform2f(glGetUniformLocation(overlayProgram_, "uScreen"), screenW, screenH);
        glUniform1i(glGetUniformLocation(overlayProgram_, "uTex"), 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(overlayVao_);
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(overlayVerts_.size() * sizeof(OverlayVertex)), overlayVerts_.data(), GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(o.indices.size() * sizeof(uint32_t)), o.indices.data(), GL_STREAM_DRAW);
        for (const OverlayCommand& c : o.commands) {
            // A command that is empty or runs past the index list is skipped: start 90 with 12
            // indices is dropped when there are 96.
            if (c.indexCount == 0 || c.firstIndex + c.indexCount > o.indices.size()) continue;
            glBindTexture(GL_TEXTURE_2D, Texture(c.image));
            if (c.clip) {
                glEnable(GL_SCISSOR_TEST);
                glScissor(int(c.clipX * toSurfaceX), int(c.clipY * toSurfaceY), int(c.clipW * toSurfaceX),
                          int(c.clipH * toSurfaceY));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(c.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(static_cast<size_t>(c.firstIndex) * sizeof(uint32_t)));
            ++stats_.drawCalls;
            stats_.triangles += static_cast<int>(c.indexCount / 3);
        }
        // The scissor box would also crop the copies in ResolveMultisampleTarget, so it must be
        // off before the frame is resolved.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
    }

    // What was last uploaded for one image; Texture compares it with the image to decide on a new
    // upload.
    struct Tex {
        GLuint name = 0;
        uint32_t version = 0;
        int w = 0, h = 0;
        bool uploaded = false;
    };

    std::array<GpuMesh, static_cast<size_t>(MeshShape::Count)> meshes_{};
    GLuint meshProgram_ = 0, skyProgram_ = 0, lineProgram_ = 0, overlayProgram_ = 0;
    GLuint instanceVbo_ = 0, skyVao_ = 0, lineVao_ = 0, lineVbo_ = 0, overlayVao_ = 0, overlayVbo_ = 0, overlayIbo_ = 0;
    GLuint white_ = 0;
    // GL silently ignores a uniform set at location -1, which is also what a lookup returns for a
    // name the program does not use.
    GLint uViewProj_ = -1, uLightDir_ = -1, uLightColor_ = -1, uAmbient_ = -1;
    std::map<int, Tex> textures_;
    std::vector<OverlayVertex> overlayVerts_;
    DrawList list_;
    Multisample msaa_;
};

} // namespace

// Needs a current GL context. If Init fails, the result is null with the reason in error, and the
// half-built renderer is destroyed on return.
std::unique_ptr<Renderer> Renderer::CreateGL(std::string& error) {
    auto r = std::make_unique<GlRenderer>();
    if (!r->Init(error)) return nullptr;
    return r;
}

} // namespace Dravik
