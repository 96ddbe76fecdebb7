/*
 * Draws a host draw list with OpenGL 3.3 core or ES 3.0. Create builds the programs and fixed
 * objects; after SetScreen, each Draw uploads the poses, plans the camera passes into shared batch
 * and instance arrays, uploads those once and draws camera by camera. The scene is then resolved
 * or graded into an offscreen picture, the canvases go on top, and the result is copied to the
 * window. GPU copies of meshes and textures are cached by the asset's address, renewed when its
 * version or data changes and dropped when long unused. The calls need the same GL context current
 * throughout.
 */
#include "platform/desktop/gl/gl_renderer.hpp"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <regex>
#include <sstream>
#include <unordered_map>

#include "platform/desktop/gl/gl_text_layout.hpp"

namespace desktop {

namespace {

// A matrix takes four texels of four floats, so a width that is a multiple of four keeps each
// matrix within one row. Matrix 300 starts at texel 1200, which is row 1, column 176.
constexpr int kPoseRowTexels = 1024;  // the pose texture's width: 256 matrices a row
// Counted in Draw calls, not in time. Sweep runs on frames divisible by 64, so while the screen
// has a size an idle asset goes 301 to 364 frames after its last use.
constexpr std::int64_t kUnusedFramesBeforeRelease = 300;
constexpr int kParticlesPerSystem = 48;

// The look of the world: a warm sun from above and behind a camera that looks along +z, a bright sky.
const glm::vec3 kToSun = glm::normalize(glm::vec3(-0.45f, 0.8f, -0.5f));
const glm::vec3 kSunColor(0.75f, 0.72f, 0.65f);
const glm::vec3 kSkyAmbient(0.52f, 0.56f, 0.62f);
const glm::vec3 kGroundAmbient(0.36f, 0.33f, 0.30f);

// One struct serves all eight programs, so Init can set the shared uniforms in a single loop
// without knowing which program declares which.
struct Program {
    GLuint Id = 0;
    // Uniform locations; -1 where the program lacks one (GL ignores those).
    GLint ViewProj = -1, LightViewProj = -1, Pose = -1, Texture = -1, ShadowMap = -1, ToSun = -1,
          SunColor = -1, SkyAmbient = -1, GroundAmbient = -1, CameraPos = -1, FogColor = -1, Fog = -1,
          ShadowTexel = -1, InverseViewProj = -1, Zenith = -1, Horizon = -1, Ground = -1, Scene = -1,
          Saturation = -1, Screen = -1, World = -1, CameraRight = -1, CameraUp = -1, Time = -1, Duration = -1,
          Looping = -1, Count = -1, Life = -1, Size = -1, Color = -1;

    // Needs a linked Id. Locations are given out at link time, so this has to run again after any
    // new link; a uniform the linker dropped as unused comes back as -1 too.
    void Find() {
        const auto at = [this](const char* name) { return glGetUniformLocation(Id, name); };
        ViewProj = at("u_ViewProj");
        LightViewProj = at("u_LightViewProj");
        Pose = at("u_Pose");
        Texture = at("u_Texture");
        ShadowMap = at("u_ShadowMap");
        ToSun = at("u_ToSun");
        SunColor = at("u_SunColor");
        SkyAmbient = at("u_SkyAmbient");
        GroundAmbient = at("u_GroundAmbient");
        CameraPos = at("u_CameraPos");
        FogColor = at("u_FogColor");
        Fog = at("u_Fog");
        ShadowTexel = at("u_ShadowTexel");
        InverseViewProj = at("u_InverseViewProj");
        Zenith = at("u_Zenith");
        Horizon = at("u_Horizon");
        Ground = at("u_Ground");
        Scene = at("u_Scene");
        Saturation = at("u_Saturation");
        Screen = at("u_Screen");
        World = at("u_World");
        CameraRight = at("u_CameraRight");
        CameraUp = at("u_CameraUp");
        Time = at("u_Time");
        Duration = at("u_Duration");
        Looping = at("u_Looping");
        Count = at("u_Count");
        Life = at("u_Life");
        Size = at("u_Size");
        Color = at("u_Color");
    }
};

// Texture units, fixed for the whole renderer.
constexpr GLint kUnitTexture = 0, kUnitShadow = 1, kUnitPose = 2;

// The GPU copy of one mesh. Version, PositionsData and the two counts record what the last upload
// was made from; MeshOf uploads again as soon as one of them differs from the asset.
struct MeshGpu {
    GLuint Vao = 0, Vertices = 0, Indices = 0;
    host::AssetVersion Version = 0;
    const void* PositionsData = nullptr;  // a different array at the same address is a different mesh
    std::size_t VertexCount = 0, IndexCount = 0;
    // False for a mesh MeshOf refused. The entry stays in the cache, so the scan of its indices is
    // not repeated each frame.
    bool Valid = false;
    // Wound counter-clockwise seen from the side its normals face (as glTF stores triangles), where the
    // game's own shapes go clockwise: culled and lit as if mirrored.
    bool Reversed = false;
    std::int64_t LastUsed = 0;
};

// The GPU copy of one picture, compared field by field in TextureOf as MeshGpu is in MeshOf. A
// refused picture still has an Id, so Valid, not Id, decides whether it may be drawn.
struct TextureGpu {
    GLuint Id = 0;
    std::uint64_t Version = 0;
    const void* PixelsData = nullptr;
    int Width = 0, Height = 0;
    bool Valid = false;
    std::int64_t LastUsed = 0;
};

// One mesh vertex as uploaded: position, normal, uv, joints, weights.
struct Vertex {
    float Position[3];
    float Normal[3];
    float Uv[2];
    // Whole numbers kept as floats, so that the vertex attributes share one float layout call in
    // MeshOf.
    float Joints[4];
    float Weights[4];
};

// One mesh draw as the instanced programs read it.
struct Instance {
    // Four columns, read by the shaders as attributes 5 to 8; Color, UvTransform and PoseFirst
    // follow as 9 to 11. BindInstances finds the fields by offsetof, so a field can move but its
    // type must match the call there.
    float World[16];
    float Color[4];
    float UvTransform[4];
    // Index of the draw's first matrix in the pose texture. As a float it is exact up to
    // 16,777,216.
    float PoseFirst;
    // Fills the record to 28 floats, 112 bytes, a multiple of 16.
    float Pad[3];
};

// Sweep: the point in its quad's own frame (-1..1 from the centre, x right, y down, before any turn)
// and the quad's radial fill in turns; 2 for every quad not filled radially, which the shader never cuts.
struct UiVertex {
    float X, Y, U, V;
    std::uint8_t Color[4];
    float SweepX, SweepY, SweepFill;
};

constexpr float kNoSweep = 2;

// How the quad being laid out is placed: turned about its centre, its radial fill. Identity for text.
struct UiPlacement {
    float Cos = 1, Sin = 0;
    float CenterX = 0, CenterY = 0;
    // Zero by default, which gives every corner of a text glyph the sweep point (0, 0).
    float InvHalfWidth = 0, InvHalfHeight = 0;
    float SweepFill = kNoSweep;
    host::UiFillOrigin Origin = host::UiFillOrigin::Top;
};

// The flags are also the first sort key in PlanPass, which keeps draws of one program and one
// winding together. DrawBatches picks opaque or transparent batches by testing the bit, not by
// their place in the array.
enum BatchFlags : std::uint32_t { kSkinned = 1, kTransparent = 2, kMirrored = 4 };

// A run of neighbouring entries in Instances that one instanced call draws. Gpu points into the
// Meshes map, whose elements stay in place when it grows; only Sweep erases them, and Draw runs it
// before the frame's planning.
struct Batch {
    const host::MeshData* Mesh = nullptr;
    const MeshGpu* Gpu = nullptr;
    std::uint32_t Primitive = 0;
    std::uint32_t FirstIndex = 0, IndexCount = 0;
    GLuint Texture = 0;
    std::uint32_t Flags = 0;
    std::uint32_t FirstInstance = 0;
    std::uint32_t InstanceCount = 0;
};

// Without casters, a light matrix that takes every point outside the shadow map, where all is lit.
const glm::mat4 kNoShadows(glm::vec4(0), glm::vec4(0), glm::vec4(0), glm::vec4(10, 10, 10, 1));

// What PlanPass worked out for one camera. Plans holds exactly one per camera pass, in the same
// order, because Draw pairs them by index.
struct PassPlan {
    std::uint32_t FirstBatch = 0, BatchCount = 0;
    glm::mat4 LightViewProj = kNoShadows;
    bool Shadows = false;
};

// Neighbouring vertices in UiVertices that share a texture. The batches are drawn in the order
// they were made, since a later one covers an earlier one.
struct UiBatch {
    GLuint Texture = 0;
    std::uint32_t FirstVertex = 0, VertexCount = 0;
};

constexpr std::uint32_t kWholeMesh = 0xFFFFFFFFu;

// One mesh draw, or one primitive of it when its model gives the primitives materials.
struct SortItem {
    const host::MeshData* Mesh;
    const MeshGpu* Gpu;
    std::uint32_t Primitive;  // kWholeMesh, or an index into Mesh->Primitives
    const host::TextureData* Texture;
    host::Rgba Color;
    std::uint32_t Flags;
    std::uint32_t Index;  // in DrawList::Meshes
};

// Reads the sixteen floats as four columns, the order glm keeps and the uploads with GL_FALSE
// expect.
glm::mat4 ToGlm(const host::Mat4& m) {
    return glm::make_mat4(m.M.data());
}

// ok only says whether the file opened: an empty file gives true and an empty text.
std::string ReadFile(const std::filesystem::path& file, bool& ok) {
    std::ifstream in(file, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The driver's log, each line that names a line of the source rewritten as "file:line: message".
std::string ExplainLog(const std::string& file, const std::string& log) {
    // Mesa "0:12(5): error: ...", NVIDIA "0(12) : error ...", others "ERROR: 0:12: ...".
    static const std::regex kLine(R"(^\s*(?:ERROR:\s*)?\d+[:(](\d+)\)?(?:\(\d+\))?\s*:?\s*(.*)$)");
    // With the file sky.frag, "0:12(5): error: bad" becomes "sky.frag:12: error: bad": the regex
    // skips the source number 0, takes 12 as the line, drops the column in brackets and keeps the
    // rest. A line of another shape keeps its whole text behind the file name.
    std::string out;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        std::smatch m;
        if (std::regex_match(line, m, kLine)) {
            out += file + ":" + m[1].str() + ": " + m[2].str() + "\n";
        } else {
            out += file + ": " + line + "\n";
        }
    }
    if (out.empty()) out = file + ": failed without a log\n";
    return out;
}

// Red lands in the lowest byte, which on a little-endian machine is the first in memory, as the
// vertex layout reads it. {1, 0.5, 0, 1} gives 255, 128, 0 and 255, packed as 0xFF0080FF. Values
// outside 0 to 1 are clamped first, so they cannot spill into the next channel.
std::uint32_t PackColor(const host::Rgba& c) {
    const auto to8 = [](float v) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return to8(c.R) | (to8(c.G) << 8) | (to8(c.B) << 16) | (to8(c.A) << 24);
}

}  // namespace

// Holds the GL objects, the asset caches and the frame's scratch arrays. A GL name is 0 until its
// object is made, and GL ignores the deletion of 0, so the destructor also cleans up after an Init
// that stopped halfway.
struct GlRenderer::Impl {
    GlRendererOptions Options;
    bool Es = false;
    std::string ShaderHeader;
    // The framebuffer that was bound when Init began, where the finished frame goes. It is asked
    // for because on some platforms the window's framebuffer is not number 0.
    GLint WindowFramebuffer = 0;
    int MaxSamples = 0;
    int ShadowSize = 0;  // 0: no shadow map

    Program Lit, LitSkinned, Shadow, ShadowSkinned, Sky, Grade, Particles, Ui;

    host::ScreenSize Screen;
    host::ScreenSize TargetSize;  // what the offscreen targets were made for
    // Samples in use, 0 when the scene is drawn straight into SceneFbo. It can be lower than the
    // option asks, and it decides which framebuffer DrawCamera draws into.
    int Samples = 0;
    GLuint MsaaFbo = 0, MsaaColor = 0, MsaaDepth = 0;
    GLuint SceneFbo = 0, SceneColor = 0, SceneDepth = 0;  // resolved (or drawn directly without MSAA)
    GLuint OutFbo = 0, OutColor = 0;                      // graded scene plus UI: what ReadPixels reads
    GLuint ShadowFbo = 0, ShadowDepth = 0;
    GLuint PoseTexture = 0;
    // Rows the pose texture has storage for; it grows and does not shrink.
    int PoseRows = 0;
    GLuint WhiteTexture = 0;
    GLuint MeshSampler = 0, UiSampler = 0, ShadowSampler = 0, ScreenSampler = 0;
    // Has no attributes switched on. The core profile refuses to draw without a bound vertex
    // array, so the draws that take no vertex buffer bind this one.
    GLuint EmptyVao = 0;
    GLuint InstanceBuffer = 0;
    std::size_t InstanceCapacity = 0;  // bytes
    GLuint UiVao = 0, UiBuffer = 0;
    std::size_t UiCapacity = 0;  // bytes

    std::unordered_map<const void*, MeshGpu> Meshes;
    std::unordered_map<const void*, TextureGpu> Textures;

    // Scratch space of one frame, kept between frames so that a warm frame allocates nothing.
    std::vector<SortItem> Sorted;
    std::vector<Instance> Instances;
    std::vector<Batch> Batches;
    std::vector<PassPlan> Plans;
    std::vector<UiVertex> UiVertices;
    std::vector<UiBatch> UiBatches;
    std::vector<float> PoseTexels;

    // Counts Draw calls, including those that draw nothing because the screen has no size. The
    // LastUsed fields are measured against it.
    std::int64_t Frame = 0;
    // Set when a frame has been drawn to its end; until then ReadPixels has nothing to give.
    bool Drawn = false;
    Stats Last;

    ~Impl() { Release(); }

    bool Init(std::string& error);
    bool Build(Program& program, const char* vertexFile, const char* fragmentFile, const char* defines,
               std::string& error);
    GLuint Compile(GLenum kind, const std::string& file, const char* defines, std::string& error);
    void MakeTargets();
    void FreeTargets();
    void Release();

    const MeshGpu* MeshOf(const host::MeshData& mesh);
    GLuint TextureOf(const host::TextureData* texture, std::uint64_t version);
    GLuint FontTextureOf(const host::FontData& font);
    void Sweep();

    void UploadPoses(const host::DrawList& list);
    void PlanPass(const host::DrawList& list, const host::CameraPass& pass);
    void UploadInstances();
    void BindInstances(std::uint32_t firstInstance);
    void DrawBatches(const PassPlan& plan, bool shadowPass, bool transparent, const glm::mat4& viewProj);
    void DrawCamera(const host::DrawList& list, const host::CameraPass& pass, const PassPlan& plan);
    void DrawParticles(const host::DrawList& list, const host::CameraPass& pass, const glm::mat4& viewProj,
                       const glm::mat4& view);
    void BuildCanvas(const host::DrawList& list, const host::CanvasPass& canvas);
    void AddQuad(const host::UiQuad& quad, float canvasScale);
    void AddText(const host::DrawList& list, const host::TextRun& run);
    void PushRect(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                  float v1, std::uint32_t color);
    UiPlacement Placing;  // of the quad AddQuad is laying out; identity otherwise
    void DrawUi();
    void FullScreen(const Program& program, GLuint texture, float saturation);
    void Draw(const host::DrawList& list);
};

// Checks the context before anything else, then reads the limits, builds the programs and makes
// the objects that do not depend on the screen's size. On failure it returns with error set and
// leaves what it has made to the destructor.
bool GlRenderer::Impl::Init(std::string& error) {
    if (SDL_GL_GetCurrentContext() == nullptr) {
        error = "no current OpenGL context";
        return false;
    }
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (version == nullptr) {
        error = "the OpenGL context answers no version";
        return false;
    }
    Es = !epoxy_is_desktop_gl();
    // Epoxy answers ten times the major version plus the minor, so 3.3 is 33 and ES 3.0 is 30.
    const int number = epoxy_gl_version();
    if ((Es && number < 30) || (!Es && number < 33)) {
        error = std::string("OpenGL ") + (Es ? "ES 3.0" : "3.3") + " is needed; the context is \"" + version +
                "\"";
        return false;
    }
    // GLSL wants #version ahead of everything else, so Compile puts this header before the
    // defines. ES fragment shaders have no default precision for floats, nor has ES for shadow
    // samplers, so those must be declared.
    ShaderHeader = Es ? "#version 300 es\nprecision highp float;\nprecision highp int;\n"
                        "precision highp sampler2D;\nprecision highp sampler2DShadow;\n"
                      : "#version 330 core\n";
    // Read before the first bind below changes it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &WindowFramebuffer);
    glGetIntegerv(GL_MAX_SAMPLES, &MaxSamples);
    GLint maxTexture = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    // An option of zero or less turns shadows off, and one above the driver's largest texture is
    // lowered to that size.
    ShadowSize = std::clamp(Options.ShadowMapSize, 0, static_cast<int>(maxTexture));

    // The chain stops at the first program that fails, so error describes that one. The skinned
    // variants come from the same files with SKINNED defined.
    if (!Build(Lit, "mesh.vert", "mesh.frag", "", error) ||
        !Build(LitSkinned, "mesh.vert", "mesh.frag", "#define SKINNED 1\n", error) ||
        !Build(Shadow, "mesh.vert", "shadow.frag", "", error) ||
        !Build(ShadowSkinned, "mesh.vert", "shadow.frag", "#define SKINNED 1\n", error) ||
        !Build(Sky, "screen.vert", "sky.frag", "", error) ||
        !Build(Grade, "screen.vert", "grade.frag", "", error) ||
        !Build(Particles, "particle.vert", "particle.frag", "", error) ||
        !Build(Ui, "ui.vert", "ui.frag", "", error)) {
        return false;
    }
    // Uniform values stay with their program, and these do not change after Init, so they are set
    // once here. glUniform acts on the program in use, hence the glUseProgram for each.
    for (Program* p : {&Lit, &LitSkinned, &Shadow, &ShadowSkinned, &Sky, &Grade, &Particles, &Ui}) {
        glUseProgram(p->Id);
        glUniform1i(p->Texture, kUnitTexture);
        glUniform1i(p->Scene, kUnitTexture);
        glUniform1i(p->ShadowMap, kUnitShadow);
        glUniform1i(p->Pose, kUnitPose);
        glUniform3fv(p->ToSun, 1, glm::value_ptr(kToSun));
        glUniform3fv(p->SunColor, 1, glm::value_ptr(kSunColor));
        glUniform3fv(p->SkyAmbient, 1, glm::value_ptr(kSkyAmbient));
        glUniform3fv(p->GroundAmbient, 1, glm::value_ptr(kGroundAmbient));
        // The size of one shadow map texel in texture coordinates: a map of 1000 texels gives
        // 0.001. The max keeps the division defined when shadows are off and the size is 0.
        glUniform1f(p->ShadowTexel, 1.0f / static_cast<float>(std::max(ShadowSize, 1)));
    }
    glUseProgram(0);

    // A bound sampler object overrides the texture's own filter and wrap settings, so the same
    // picture can repeat on a mesh and be clamped in the UI.
    const auto sampler = [](GLenum minFilter, GLenum wrap) {
        GLuint s = 0;
        glGenSamplers(1, &s);
        glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));
        glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glSamplerParameteri(s, GL_TEXTURE_WRAP_S, static_cast<GLint>(wrap));
        glSamplerParameteri(s, GL_TEXTURE_WRAP_T, static_cast<GLint>(wrap));
        return s;
    };
    MeshSampler = sampler(GL_LINEAR_MIPMAP_LINEAR, GL_REPEAT);
    UiSampler = sampler(GL_LINEAR_MIPMAP_LINEAR, GL_CLAMP_TO_EDGE);
    ScreenSampler = sampler(GL_NEAREST, GL_CLAMP_TO_EDGE);
    ShadowSampler = sampler(GL_LINEAR, GL_CLAMP_TO_EDGE);
    // A lookup through this sampler returns the result of a depth comparison, lit where the tested
    // depth is at most the stored one, instead of the depth itself.
    glSamplerParameteri(ShadowSampler, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glSamplerParameteri(ShadowSampler, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);

    // One white pixel, bound for draws without a picture and for pictures TextureOf refuses, so
    // that there is always a texture to bind.
    const std::uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &WhiteTexture);
    glBindTexture(GL_TEXTURE_2D, WhiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glGenerateMipmap(GL_TEXTURE_2D);

    // Made even with shadows off, then one texel wide, because DrawCamera binds it to the shadow
    // unit in either case.
    glGenTextures(1, &ShadowDepth);
    glBindTexture(GL_TEXTURE_2D, ShadowDepth);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, std::max(ShadowSize, 1), std::max(ShadowSize, 1), 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glGenFramebuffers(1, &ShadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, ShadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, ShadowDepth, 0);
    const GLenum none = GL_NONE;
    // This framebuffer has depth and no colour. Without a draw and read buffer of GL_NONE a driver
    // can call it incomplete for the missing colour attachment.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        error = "the shadow map's framebuffer is incomplete on this driver";
        return false;
    }

    // Gets its storage with the first upload in UploadPoses. The filters must be GL_NEAREST: ES
    // 3.0 cannot filter 32-bit float textures, and blending neighbouring matrix columns would make
    // no sense.
    glGenTextures(1, &PoseTexture);
    glBindTexture(GL_TEXTURE_2D, PoseTexture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);

    glGenVertexArrays(1, &EmptyVao);
    glGenBuffers(1, &InstanceBuffer);
    glGenVertexArrays(1, &UiVao);
    glGenBuffers(1, &UiBuffer);
    // The vertex array remembers the buffer along with each pointer, so DrawUi can give UiBuffer
    // new storage every frame without repeating this layout. The colour's four bytes are
    // normalised to 0 to 1.
    glBindVertexArray(UiVao);
    glBindBuffer(GL_ARRAY_BUFFER, UiBuffer);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex), reinterpret_cast<void*>(0));
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, U)));
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, Color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 3, GL_FLOAT, GL_FALSE, sizeof(UiVertex),
                          reinterpret_cast<void*>(offsetof(UiVertex, SweepX)));
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(WindowFramebuffer));
    return true;
}

// Returns 0 with the reason in error when the file cannot be read or does not compile; otherwise
// the caller owns the shader and deletes it.
GLuint GlRenderer::Impl::Compile(GLenum kind, const std::string& file, const char* defines,
                                 std::string& error) {
    bool ok = false;
    const std::filesystem::path path = Options.ShaderDir / file;
    const std::string body = ReadFile(path, ok);
    if (!ok) {
        error = path.string() + ": the shader file cannot be read";
        return 0;
    }
    // "#line 1" makes the driver count lines of the file itself, whatever the header added.
    const std::string source = ShaderHeader + defines + "#line 1\n" + body;
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        GLint length = 0;
        glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
        // GL counts the closing zero in the length and may report 0 for no log. The buffer
        // therefore has at least one byte, and the resize below drops the zero and whatever
        // follows it.
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetShaderInfoLog(shader, length, nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        error = "shader does not compile: " + ExplainLog(path.string(), log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Compiles both stages, links them and looks up the uniforms. On every failing path program.Id is
// 0, so Release has nothing to delete for it.
bool GlRenderer::Impl::Build(Program& program, const char* vertexFile, const char* fragmentFile,
                             const char* defines, std::string& error) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertexFile, defines, error);
    if (vs == 0) return false;
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragmentFile, defines, error);
    if (fs == 0) {
        glDeleteShader(vs);
        return false;
    }
    program.Id = glCreateProgram();
    glAttachShader(program.Id, vs);
    glAttachShader(program.Id, fs);
    glLinkProgram(program.Id);
    // Shaders attached to a program are only marked here and go when the program does, so this one
    // place serves both the linked and the failed case.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint linked = 0;
    glGetProgramiv(program.Id, GL_LINK_STATUS, &linked);
    if (!linked) {
        GLint length = 0;
        glGetProgramiv(program.Id, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<std::size_t>(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program.Id, length, nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        error = std::string("shaders do not link: ") + vertexFile + " with " + fragmentFile + ": " + log;
        glDeleteProgram(program.Id);
        program.Id = 0;
        return false;
    }
    program.Find();
    return true;
}

// Deletes everything whose size follows the screen. It works at any time, since names still 0 are
// ignored, and resetting TargetSize makes the next Draw with a real screen size build them again.
void GlRenderer::Impl::FreeTargets() {
    const GLuint fbos[] = {MsaaFbo, SceneFbo, OutFbo};
    glDeleteFramebuffers(3, fbos);
    const GLuint rbs[] = {MsaaColor, MsaaDepth, SceneDepth};
    glDeleteRenderbuffers(3, rbs);
    const GLuint texs[] = {SceneColor, OutColor};
    glDeleteTextures(2, texs);
    MsaaFbo = MsaaColor = MsaaDepth = SceneFbo = SceneColor = SceneDepth = OutFbo = OutColor = 0;
    TargetSize = {};
}

// Remakes the offscreen targets at the size of Screen, which must be positive; Draw returns before
// this call otherwise. The single-sample scene target is made even with multisampling, because the
// grade reads its picture from a plain texture.
void GlRenderer::Impl::MakeTargets() {
    FreeTargets();
    const int w = Screen.Width, h = Screen.Height;
    const auto colorTexture = [w, h](GLuint& texture) {
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    };
    colorTexture(SceneColor);
    glGenRenderbuffers(1, &SceneDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, SceneDepth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glGenFramebuffers(1, &SceneFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, SceneFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, SceneColor, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, SceneDepth);

    // No depth is attached here: the grade and the UI are drawn into it with the depth test off.
    colorTexture(OutColor);
    glGenFramebuffers(1, &OutFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, OutFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, OutColor, 0);

    // Asking for 8 samples where the driver allows 4 gives 4. One sample or fewer counts as no
    // multisampling and ends as 0.
    Samples = std::min(Options.Samples, MaxSamples);
    if (Samples > 1) {
        glGenRenderbuffers(1, &MsaaColor);
        glBindRenderbuffer(GL_RENDERBUFFER, MsaaColor);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &MsaaDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, MsaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, Samples, GL_DEPTH_COMPONENT24, w, h);
        glGenFramebuffers(1, &MsaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, MsaaFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, MsaaColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, MsaaDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Drawn without multisampling rather than not at all.
            const GLuint rbs[] = {MsaaColor, MsaaDepth};
            glDeleteRenderbuffers(2, rbs);
            glDeleteFramebuffers(1, &MsaaFbo);
            MsaaFbo = MsaaColor = MsaaDepth = 0;
            Samples = 0;
        }
    } else {
        Samples = 0;
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(WindowFramebuffer));
    // Recorded last, so Draw leaves the targets alone until SetScreen gives another size.
    TargetSize = Screen;
}

// Deletes the GL objects in no special order. The names are set back to 0 and the caches emptied,
// so a second call finds nothing to delete.
void GlRenderer::Impl::Release() {
    if (SDL_GL_GetCurrentContext() == nullptr) return;  // the context went first, and its objects with it
    for (auto& [key, mesh] : Meshes) {
        glDeleteVertexArrays(1, &mesh.Vao);
        glDeleteBuffers(1, &mesh.Vertices);
        glDeleteBuffers(1, &mesh.Indices);
    }
    Meshes.clear();
    for (auto& [key, texture] : Textures) glDeleteTextures(1, &texture.Id);
    Textures.clear();
    FreeTargets();
    for (Program* p : {&Lit, &LitSkinned, &Shadow, &ShadowSkinned, &Sky, &Grade, &Particles, &Ui}) {
        if (p->Id != 0) glDeleteProgram(p->Id);
        p->Id = 0;
    }
    const GLuint samplers[] = {MeshSampler, UiSampler, ShadowSampler, ScreenSampler};
    glDeleteSamplers(4, samplers);
    const GLuint textures[] = {WhiteTexture, ShadowDepth, PoseTexture};
    glDeleteTextures(3, textures);
    glDeleteFramebuffers(1, &ShadowFbo);
    const GLuint vaos[] = {EmptyVao, UiVao};
    glDeleteVertexArrays(2, vaos);
    const GLuint buffers[] = {InstanceBuffer, UiBuffer};
    glDeleteBuffers(2, buffers);
    MeshSampler = UiSampler = ShadowSampler = ScreenSampler = WhiteTexture = ShadowDepth = PoseTexture = 0;
    ShadowFbo = EmptyVao = UiVao = InstanceBuffer = UiBuffer = 0;
}

// Gives the mesh's GPU copy, uploading it when it is new or changed, or null when it cannot be
// drawn. The call also marks the mesh as used in this frame. The pointer stays good until Sweep
// drops the entry.
const MeshGpu* GlRenderer::Impl::MeshOf(const host::MeshData& mesh) {
    MeshGpu& gpu = Meshes[&mesh];
    gpu.LastUsed = Frame;
    // Positions edited in place at the same address and count are noticed only through a new
    // Version, and the same holds for normals, uvs, joints and weights, whose arrays are not
    // compared here.
    if (gpu.Vao != 0 && gpu.Version == mesh.Version && gpu.PositionsData == mesh.Positions.data() &&
        gpu.VertexCount == mesh.Positions.size() && gpu.IndexCount == mesh.Indices.size()) {
        return gpu.Valid ? &gpu : nullptr;
    }
    gpu.Version = mesh.Version;
    gpu.PositionsData = mesh.Positions.data();
    gpu.VertexCount = mesh.Positions.size();
    gpu.IndexCount = mesh.Indices.size();
    const std::size_t n = mesh.Positions.size();
    // A mesh whose indices leave its vertices would read past the buffer on some drivers: not drawn.
    gpu.Valid = n > 0 && !mesh.Indices.empty() && mesh.Indices.size() % 3 == 0 &&
                std::all_of(mesh.Indices.begin(), mesh.Indices.end(), [n](std::uint32_t i) { return i < n; });
    // Made for a refused mesh too: a nonzero Vao marks the entry as examined, so the next call
    // takes the short way out above until the asset changes.
    if (gpu.Vao == 0) {
        glGenVertexArrays(1, &gpu.Vao);
        glGenBuffers(1, &gpu.Vertices);
        glGenBuffers(1, &gpu.Indices);
    }
    if (!gpu.Valid) return nullptr;
    // Normals count only when there is one for each vertex. Otherwise each vertex gets a normal
    // pointing straight up and the winding is taken to be the game's own.
    const bool normals = mesh.Normals.size() == n;
    if (normals) {
        // Which way the triangles turn against their normals, by a vote of the triangles.
        double vote = 0;
        for (std::size_t t = 0; t + 2 < mesh.Indices.size(); t += 3) {
            const std::uint32_t ia = mesh.Indices[t], ib = mesh.Indices[t + 1], ic = mesh.Indices[t + 2];
            const auto at = [&mesh](std::uint32_t i) {
                return glm::vec3(mesh.Positions[i].X, mesh.Positions[i].Y, mesh.Positions[i].Z);
            };
            const auto normal = [&mesh](std::uint32_t i) {
                return glm::vec3(mesh.Normals[i].X, mesh.Normals[i].Y, mesh.Normals[i].Z);
            };
            // For corners (0,0,0), (1,0,0), (0,1,0) the cross product is (0,0,1). With normals
            // along +z the dot product is 3 and the vote +1; with two corners swapped it is -3 and
            // the vote -1. A triangle without area gives 0 and does not vote, and a tie leaves the
            // mesh not reversed.
            const glm::vec3 face = glm::cross(at(ib) - at(ia), at(ic) - at(ia));
            const float d = glm::dot(face, normal(ia) + normal(ib) + normal(ic));
            vote += d > 0 ? 1 : d < 0 ? -1 : 0;
        }
        gpu.Reversed = vote < 0;
    } else {
        gpu.Reversed = false;
    }
    std::vector<Vertex> vertices(n);
    const bool uvs = mesh.Uvs.size() == n;
    // Without a weight for each vertex the mesh is uploaded as rigid: joint 0 with the whole
    // weight of 1.
    const bool skinned = mesh.Skinned() && mesh.Weights.size() == n;
    for (std::size_t i = 0; i < n; ++i) {
        Vertex& v = vertices[i];
        v.Position[0] = mesh.Positions[i].X;
        v.Position[1] = mesh.Positions[i].Y;
        v.Position[2] = mesh.Positions[i].Z;
        const host::Float3 normal = normals ? mesh.Normals[i] : host::Float3{0, 1, 0};
        v.Normal[0] = normal.X;
        v.Normal[1] = normal.Y;
        v.Normal[2] = normal.Z;
        v.Uv[0] = uvs ? mesh.Uvs[i].X : 0;
        v.Uv[1] = uvs ? mesh.Uvs[i].Y : 0;
        const std::size_t joints = mesh.JointCount();
        for (int k = 0; k < 4; ++k) {
            const std::uint16_t joint = skinned ? mesh.Joints[i][static_cast<std::size_t>(k)] : 0;
            // A joint number past the mesh's joints becomes 0, so the shader does not look up a
            // matrix beyond the mesh's own run in the pose texture.
            v.Joints[k] = joint < joints ? static_cast<float>(joint) : 0.0f;
        }
        v.Weights[0] = skinned ? mesh.Weights[i].X : 1;
        v.Weights[1] = skinned ? mesh.Weights[i].Y : 0;
        v.Weights[2] = skinned ? mesh.Weights[i].Z : 0;
        v.Weights[3] = skinned ? mesh.Weights[i].W : 0;
    }
    glBindVertexArray(gpu.Vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.Vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vertex)), vertices.data(),
                 GL_STATIC_DRAW);
    // The index buffer's binding belongs to the bound vertex array, so it has to be made while
    // this mesh's array is bound, and it stays with it for the draws.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.Indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.Indices.size() * 4),
                 mesh.Indices.data(), GL_STATIC_DRAW);
    const auto attribute = [](GLuint index, int size, std::size_t offset) {
        glEnableVertexAttribArray(index);
        glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offset));
    };
    attribute(0, 3, offsetof(Vertex, Position));
    attribute(1, 3, offsetof(Vertex, Normal));
    attribute(2, 2, offsetof(Vertex, Uv));
    attribute(3, 4, offsetof(Vertex, Joints));
    attribute(4, 4, offsetof(Vertex, Weights));
    // The per-instance attributes (5..11) are pointed into the frame's instance buffer per batch.
    glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
    for (GLuint a = 5; a <= 11; ++a) {
        glEnableVertexAttribArray(a);
        // A divisor of 1 moves these attributes on once per instance instead of once per vertex.
        glVertexAttribDivisor(a, 1);
    }
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return &gpu;
}

// Gives the GL name to bind for a picture, uploading it when new or changed; null and refused
// pictures give the white texture, so the result is never 0 after Init. An upload binds on the
// active texture unit and leaves it empty, which is why Draw has unit 0 active during planning and
// before any draw relies on a binding. The version comes from the caller because a font's atlas
// combines two.
GLuint GlRenderer::Impl::TextureOf(const host::TextureData* texture, std::uint64_t version) {
    if (texture == nullptr) return WhiteTexture;
    TextureGpu& gpu = Textures[texture];
    gpu.LastUsed = Frame;
    if (gpu.Id != 0 && gpu.Version == version && gpu.PixelsData == texture->Pixels.data() &&
        gpu.Width == texture->Width && gpu.Height == texture->Height) {
        return gpu.Valid ? gpu.Id : WhiteTexture;
    }
    gpu.Version = version;
    gpu.PixelsData = texture->Pixels.data();
    gpu.Width = texture->Width;
    gpu.Height = texture->Height;
    // The byte count must be exactly four per pixel, so 16 by 8 pixels need 512 bytes. With fewer,
    // glTexImage2D would read past the end of the array.
    gpu.Valid = texture->Width > 0 && texture->Height > 0 && texture->Width <= 8192 &&
                texture->Height <= 8192 &&
                texture->Pixels.size() ==
                    static_cast<std::size_t>(texture->Width) * static_cast<std::size_t>(texture->Height) * 4;
    if (gpu.Id == 0) glGenTextures(1, &gpu.Id);
    if (!gpu.Valid) return WhiteTexture;
    glBindTexture(GL_TEXTURE_2D, gpu.Id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Rows top first: v = 0 (the top of the picture, as glTF and the sprites have it) is the first row.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->Width, texture->Height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 texture->Pixels.data());
    // MeshSampler and UiSampler read mipmaps when a picture is shrunk; without the smaller levels
    // the texture would count as incomplete and sample as black.
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    return gpu.Id;
}

// Puts the font's version in the upper half and the atlas's in the lower, so a change in either
// uploads the atlas again. Versions 2 and 5 give 0x200000005.
GLuint GlRenderer::Impl::FontTextureOf(const host::FontData& font) {
    return TextureOf(&font.Atlas, (std::uint64_t{font.Version} << 32) | font.Atlas.Version);
}

void GlRenderer::Impl::Sweep() {
    // Assets of a scene left long ago: their GPU copies go (the data may be gone too).
    for (auto it = Meshes.begin(); it != Meshes.end();) {
        if (Frame - it->second.LastUsed > kUnusedFramesBeforeRelease) {
            glDeleteVertexArrays(1, &it->second.Vao);
            glDeleteBuffers(1, &it->second.Vertices);
            glDeleteBuffers(1, &it->second.Indices);
            it = Meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = Textures.begin(); it != Textures.end();) {
        if (Frame - it->second.LastUsed > kUnusedFramesBeforeRelease) {
            glDeleteTextures(1, &it->second.Id);
            it = Textures.erase(it);
        } else {
            ++it;
        }
    }
}

// Lays the list's matrices out row by row in the pose texture. For 300 matrices that is 1200
// texels, (1200 + 1023) / 1024 = 2 rows and a staging array of 8192 floats. The memcpy relies on
// Mat4 being exactly sixteen floats.
void GlRenderer::Impl::UploadPoses(const host::DrawList& list) {
    if (list.PoseMatrices.empty()) return;
    const std::size_t texels = list.PoseMatrices.size() * 4;
    const int rows = static_cast<int>((texels + kPoseRowTexels - 1) / kPoseRowTexels);
    // Rounded up to whole rows because GL reads the full rectangle. The texels behind the last
    // matrix hold zeros or old values, and PlanPass marks no draw as skinned whose pose reaches
    // past the list.
    PoseTexels.resize(static_cast<std::size_t>(rows) * kPoseRowTexels * 4);
    std::memcpy(PoseTexels.data(), list.PoseMatrices.data(), list.PoseMatrices.size() * sizeof(host::Mat4));
    glActiveTexture(GL_TEXTURE0 + kUnitPose);
    glBindTexture(GL_TEXTURE_2D, PoseTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // New storage only when more rows are needed than ever before; otherwise the first rows are
    // overwritten in place.
    if (rows > PoseRows) {
        PoseRows = rows;
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kPoseRowTexels, rows, 0, GL_RGBA, GL_FLOAT,
                     PoseTexels.data());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kPoseRowTexels, rows, GL_RGBA, GL_FLOAT, PoseTexels.data());
    }
    // Back to unit 0, where TextureOf and the draws bind their pictures.
    glActiveTexture(GL_TEXTURE0);
}

// Turns one camera's mesh draws into batches in three steps: collect the drawable ones with their
// flags and world bounds, sort them so that equal ones are neighbours, then merge neighbours into
// instanced batches. Last it fits the sun's view around the bounds. It appends to Batches and
// Instances, which the frame's cameras share, and adds one entry to Plans even when nothing is
// visible.
void GlRenderer::Impl::PlanPass(const host::DrawList& list, const host::CameraPass& pass) {
    PassPlan plan;
    plan.FirstBatch = static_cast<std::uint32_t>(Batches.size());
    Sorted.clear();
    const auto draws = list.MeshesOf(pass);
    // An inside-out box: the first corner replaces both ends, and if no mesh is added lo stays
    // above hi, which the shadow step below takes as empty.
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (std::uint32_t i = 0; i < draws.size(); ++i) {
        const host::MeshDraw& d = draws[i];
        if (d.Mesh == nullptr) continue;
        std::uint32_t flags = 0;
        // Skinning needs a matrix for each joint and a pose that lies within the list. A skinned
        // mesh that lacks either is still drawn, by the program without skinning.
        if (d.Mesh->Skinned() && d.Pose.Count >= d.Mesh->JointCount() &&
            d.Pose.First + d.Pose.Count <= list.PoseMatrices.size()) {
            flags |= kSkinned;
        }
        const MeshGpu* gpu = MeshOf(*d.Mesh);
        if (gpu == nullptr) continue;
        const glm::mat4 w = ToGlm(d.World);
        // A negative determinant means the world matrix mirrors the mesh, which turns its winding
        // around, and so does a reversed mesh. One alone sets the flag, both together cancel out:
        // a scale of (-1, 1, 1) marks a normal mesh as mirrored but not a reversed one.
        if ((glm::determinant(glm::mat3(w)) < 0) != gpu->Reversed) flags |= kMirrored;
        const auto add = [&](std::uint32_t primitive, const host::TextureData* texture, host::Rgba color) {
            // The margin lets rounding in the colour product pass as opaque: an alpha of 0.9995 is
            // drawn opaque, 0.99 blended. It is decided per primitive, so one model can have parts
            // of both kinds.
            const std::uint32_t f = flags | (color.A < 0.999f ? kTransparent : 0u);
            Sorted.push_back({d.Mesh, gpu, primitive, texture, color, f, pass.Meshes.First + i});
        };
        const std::size_t primitives = d.Mesh->Primitives.size();
        // The materials are used only when there is exactly one for each primitive and they lie
        // within the list. Otherwise the mesh is drawn in one piece with the draw's own texture
        // and colour.
        if (d.Materials.Count > 0 && d.Materials.Count == primitives &&
            d.Materials.First + d.Materials.Count <= list.Materials.size()) {
            // Primitive by primitive: its model's colour times the renderer's tint, the renderer's own
            // texture over the model's.
            const auto materials = list.MaterialsOf(d);
            for (std::uint32_t p = 0; p < primitives; ++p) {
                const host::Rgba& base = materials[p].BaseColor;
                add(p, d.Texture != nullptr ? d.Texture : materials[p].Texture,
                    {base.R * d.Color.R, base.G * d.Color.G, base.B * d.Color.B, base.A * d.Color.A});
            }
        } else {
            add(kWholeMesh, d.Texture, d.Color);
        }
        // The world bounds of what casts shadows.
        const host::Float3 a = d.Mesh->BoundsMin, b = d.Mesh->BoundsMax;
        // The three low bits of c choose the lower or upper bound on x, y and z: c = 5 takes the
        // upper x, lower y and upper z. All eight corners are needed since after a turn any of
        // them can be the outermost.
        for (int c = 0; c < 8; ++c) {
            const glm::vec3 p =
                glm::vec3(w * glm::vec4(c & 1 ? b.X : a.X, c & 2 ? b.Y : a.Y, c & 4 ? b.Z : a.Z, 1));
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    // Puts draws that can share a batch next to each other. std::less is used because a plain <
    // between unrelated pointers has no defined order, and Index comes last because std::sort does
    // not keep the order of equal items by itself.
    std::sort(Sorted.begin(), Sorted.end(), [](const SortItem& x, const SortItem& y) {
        if (x.Flags != y.Flags) return x.Flags < y.Flags;  // opaque first: transparent has the higher bit
        if (x.Mesh != y.Mesh) return std::less<>()(x.Mesh, y.Mesh);
        if (x.Primitive != y.Primitive) return x.Primitive < y.Primitive;
        if (x.Texture != y.Texture) return std::less<>()(x.Texture, y.Texture);
        return x.Index < y.Index;
    });
    for (const SortItem& item : Sorted) {
        const host::MeshDraw& d = list.Meshes[item.Index];
        const MeshGpu* gpu = item.Gpu;
        std::uint32_t firstIndex = 0, indexCount = static_cast<std::uint32_t>(gpu->IndexCount);
        if (item.Primitive != kWholeMesh) {
            const host::MeshPrimitive& p = d.Mesh->Primitives[item.Primitive];
            // Added in 64 bits so that a large FirstIndex cannot wrap around and pass. A primitive
            // that is empty or reaches past the index buffer is left out, with no instance written
            // for it.
            if (p.IndexCount == 0 || p.FirstIndex + std::uint64_t{p.IndexCount} > gpu->IndexCount) continue;
            firstIndex = p.FirstIndex;
            indexCount = p.IndexCount;
        }
        const GLuint texture = TextureOf(item.Texture, item.Texture ? item.Texture->Version : 0);
        // Only a batch of this pass may be extended: the last batch of the camera before belongs
        // to a plan whose count is already fixed.
        Batch* batch = Batches.size() > plan.FirstBatch ? &Batches.back() : nullptr;
        // The GL texture is compared, not the asset, so two neighbouring draws whose pictures both
        // fell back to white can still share a batch.
        if (batch == nullptr || batch->Mesh != d.Mesh || batch->Primitive != item.Primitive ||
            batch->Texture != texture || batch->Flags != item.Flags) {
            Batches.push_back({d.Mesh, gpu, item.Primitive, firstIndex, indexCount, texture, item.Flags,
                               static_cast<std::uint32_t>(Instances.size()), 0});
            batch = &Batches.back();
        }
        // Instances are added only for the newest batch, which keeps each batch's run unbroken.
        // Three draws of one mesh make a batch with FirstInstance 0 and a count of 3, and the next
        // batch starts at 3.
        Instance& in = Instances.emplace_back();
        std::memcpy(in.World, d.World.M.data(), sizeof(in.World));
        in.Color[0] = item.Color.R;
        in.Color[1] = item.Color.G;
        in.Color[2] = item.Color.B;
        in.Color[3] = item.Color.A;
        // Offset in the first two, scale in the last two.
        in.UvTransform[0] = d.TextureOffset.X;
        in.UvTransform[1] = d.TextureOffset.Y;
        in.UvTransform[2] = d.TextureScale.X;
        in.UvTransform[3] = d.TextureScale.Y;
        in.PoseFirst = static_cast<float>(d.Pose.First);
        batch->InstanceCount++;
    }
    plan.BatchCount = static_cast<std::uint32_t>(Batches.size()) - plan.FirstBatch;

    // The sun's orthographic view of what casts shadows near the camera.
    if (ShadowSize > 0 && plan.BatchCount > 0 && lo.x <= hi.x) {
        const glm::vec3 camera(pass.Position.X, pass.Position.Y, pass.Position.Z);
        constexpr float kReach = 45.0f;
        // Cuts the bounds to a cube reaching 45 units each way from the camera. The map has a
        // fixed number of texels, so a smaller area gives finer shadows.
        lo = glm::max(lo, camera - kReach);
        hi = glm::min(hi, camera + kReach);
        // Bounds that lie wholly outside the cube come out inverted on some axis. The plan then
        // keeps kNoShadows and the shadow map is not drawn for this camera.
        if (lo.x <= hi.x && lo.y <= hi.y && lo.z <= hi.z) {
            const glm::vec3 centre = (lo + hi) * 0.5f;
            // Half the box's diagonal is the radius of a sphere around it, which fits the square
            // view from any sun direction: a box of 6 by 8 by 0 gives 5. The lower limit of 0.5
            // keeps a tiny box from making a projection without size.
            const float radius = std::max(glm::length(hi - lo) * 0.5f, 0.5f);
            // The eye sits two radii from the centre, so the sphere lies between one and three
            // radii away, and the planes at 0.5 and 3.5 leave half a radius on each side. For a
            // radius of 5 the eye is at 10 and the planes at 2.5 and 17.5. The small z in the up
            // vector would keep lookAt defined with the sun straight overhead.
            const glm::mat4 view =
                glm::lookAt(centre + kToSun * (radius * 2), centre, glm::vec3(0, 1, 0.001f));
            const glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, radius * 0.5f, radius * 3.5f);
            plan.LightViewProj = proj * view;
            plan.Shadows = true;
        }
    }
    Plans.push_back(plan);
}

// Sends the instances of the frame's cameras in one upload, so it must run after the last PlanPass
// and before the first DrawCamera.
void GlRenderer::Impl::UploadInstances() {
    const std::size_t bytes = Instances.size() * sizeof(Instance);
    if (bytes == 0) return;
    glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
    if (bytes > InstanceCapacity) {
        // At least doubles, so that a slowly growing scene does not need a larger buffer each
        // frame: 11 instances take 1232 bytes, and a buffer that held 10, 1120 bytes, becomes
        // 2240.
        InstanceCapacity = std::max(bytes, InstanceCapacity * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(InstanceCapacity), nullptr, GL_STREAM_DRAW);
    } else {
        // A fresh store each frame, so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(InstanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), Instances.data());
}

// Needs InstanceBuffer bound as the array buffer and the batch's vertex array bound, because each
// pointer call records both. For a first instance of 3 the base is 336 bytes, the second matrix
// column is at 352 and the colour at 400.
void GlRenderer::Impl::BindInstances(std::uint32_t firstInstance) {
    // ES 3.0 has no base instance: the instance attributes point at the batch's first instance instead.
    const std::size_t base = std::size_t{firstInstance} * sizeof(Instance);
    const auto at = [base](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
    for (GLuint c = 0; c < 4; ++c) {
        glVertexAttribPointer(5 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                              at(offsetof(Instance, World) + c * 4 * sizeof(float)));
    }
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, Color)));
    glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, UvTransform)));
    glVertexAttribPointer(11, 1, GL_FLOAT, GL_FALSE, sizeof(Instance), at(offsetof(Instance, PoseFirst)));
}

// Draws the plan's opaque or its transparent batches, either into the shadow map or lit.
// DrawCamera has already set the framebuffer, depth, culling and blending; this handles only the
// program, winding, texture and geometry of each batch.
void GlRenderer::Impl::DrawBatches(const PassPlan& plan, bool shadowPass, bool transparent,
                                   const glm::mat4& viewProj) {
    const Program* current = nullptr;
    bool mirrored = false;
    // Meshes are wound clockwise seen from their front in the game's space, and the camera sees them
    // the same way on the screen (its view flips z together with the world).
    glFrontFace(GL_CW);
    // This binding is not part of a vertex array, so it holds while the loop changes arrays, and
    // BindInstances depends on it.
    glBindBuffer(GL_ARRAY_BUFFER, InstanceBuffer);
    for (std::uint32_t b = plan.FirstBatch; b < plan.FirstBatch + plan.BatchCount; ++b) {
        const Batch& batch = Batches[b];
        if (((batch.Flags & kTransparent) != 0) != transparent) continue;
        const bool skinned = (batch.Flags & kSkinned) != 0;
        const Program& program =
            shadowPass ? (skinned ? ShadowSkinned : Shadow) : (skinned ? LitSkinned : Lit);
        // The matrices belong to the program, so they are set when it changes and not per batch.
        // Sorting by flags keeps those changes few.
        if (&program != current) {
            current = &program;
            glUseProgram(program.Id);
            glUniformMatrix4fv(program.ViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
            glUniformMatrix4fv(program.LightViewProj, 1, GL_FALSE, glm::value_ptr(plan.LightViewProj));
        }
        // The front face is switched only when the mirrored flag differs from the batch drawn
        // before, so that culling removes the inner sides of mirrored meshes too.
        if (((batch.Flags & kMirrored) != 0) != mirrored) {
            mirrored = !mirrored;
            glFrontFace(mirrored ? GL_CCW : GL_CW);
        }
        if (!shadowPass) glBindTexture(GL_TEXTURE_2D, batch.Texture);
        glBindVertexArray(batch.Gpu->Vao);
        BindInstances(batch.FirstInstance);
        // The start is a byte offset into the index buffer, four bytes an index: a primitive
        // beginning at index 6 starts at byte 24.
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(batch.IndexCount), GL_UNSIGNED_INT,
                                reinterpret_cast<void*>(std::size_t{batch.FirstIndex} * 4),
                                static_cast<GLsizei>(batch.InstanceCount));
        Last.DrawCalls++;
        if (shadowPass) {
            Last.ShadowDrawCalls++;
        } else {
            Last.MeshBatches++;
            // A mesh of 36 indices with 10 instances counts as 120 triangles. Shadow draws are not
            // counted here.
            Last.Triangles += static_cast<int>(batch.IndexCount / 3 * batch.InstanceCount);
        }
    }
    glFrontFace(GL_CCW);
    glBindVertexArray(0);
}

// Draws a picture over the current viewport as three vertices without a buffer, so the vertex
// shader has to work out the corners by itself. Unit 0 must be active. It leaves ScreenSampler
// bound there, and whoever draws next has to bind its own.
void GlRenderer::Impl::FullScreen(const Program& program, GLuint texture, float saturation) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(program.Id);
    glUniform1f(program.Saturation, saturation);
    glBindTexture(GL_TEXTURE_2D, texture);
    glBindSampler(kUnitTexture, ScreenSampler);
    glBindVertexArray(EmptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    Last.DrawCalls++;
}

// Draws one camera: its shadow map, then the sky, the opaque meshes, the particles and the
// transparent meshes. The shadow map comes first because the lit programs read it, and it is drawn
// anew for each camera as they share the one texture. Blended things come after the opaque ones,
// whose colours they need underneath and whose depth hides them.
void GlRenderer::Impl::DrawCamera(const host::DrawList& list, const host::CameraPass& pass,
                                  const PassPlan& plan) {
    const glm::mat4 proj = ToGlm(pass.Projection), view = ToGlm(pass.View);
    const glm::mat4 viewProj = proj * view;
    const GLuint sceneFbo = Samples > 0 ? MsaaFbo : SceneFbo;

    // Without shadows the map keeps an older picture, which does no harm because kNoShadows takes
    // every point outside it.
    if (plan.Shadows) {
        glBindFramebuffer(GL_FRAMEBUFFER, ShadowFbo);
        glViewport(0, 0, ShadowSize, ShadowSize);
        // glClear obeys both the scissor box and the depth mask, so both are set before it;
        // otherwise the map could keep old depths.
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);  // both sides cast: open meshes and mirrored ones alike
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes the stored depths a little away from the sun, so that a lit surface does not
        // shade itself through rounding.
        glPolygonOffset(1.5f, 2.0f);
        // Opaque batches only: transparent meshes cast no shadow.
        DrawBatches(plan, true, false, plan.LightViewProj);
        glDisable(GL_POLYGON_OFFSET_FILL);
    }

    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    const int x = static_cast<int>(std::lround(pass.Viewport.X));
    const int w = static_cast<int>(std::lround(pass.Viewport.Width));
    const int h = static_cast<int>(std::lround(pass.Viewport.Height));
    // The pass counts y from the top, OpenGL from the bottom. On a screen 1080 high, a viewport at
    // y 0 with a height of 540 starts at 1080 - 0 - 540 = 540.
    const int y = Screen.Height - static_cast<int>(std::lround(pass.Viewport.Y)) - h;
    glViewport(x, y, w, h);
    // The viewport does not limit glClear, so without the scissor a camera covering part of the
    // screen would wipe the depth of the others.
    glScissor(x, y, w, h);
    glEnable(GL_SCISSOR_TEST);

    // The sky takes the camera's background colour overhead, paler to the horizon; fog fades into it.
    const glm::vec3 zenith(pass.ClearColor.R, pass.ClearColor.G, pass.ClearColor.B);
    const glm::vec3 horizon = glm::mix(zenith, glm::vec3(1.0f), 0.55f);
    const glm::vec3 ground = glm::mix(horizon, glm::vec3(0.45f, 0.42f, 0.40f), 0.5f);
    glDepthMask(GL_TRUE);
    // The colour needs no clearing here, since the sky is drawn over the camera's whole viewport
    // with the depth test off. With a clear kind other than these two, the picture and depth of
    // the cameras before stay as they are.
    if (pass.Clear == host::ClearKind::Color) {
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glUseProgram(Sky.Id);
        const glm::mat4 inverse = glm::inverse(viewProj);
        glUniformMatrix4fv(Sky.InverseViewProj, 1, GL_FALSE, glm::value_ptr(inverse));
        glUniform3fv(Sky.Zenith, 1, glm::value_ptr(zenith));
        glUniform3fv(Sky.Horizon, 1, glm::value_ptr(horizon));
        glUniform3fv(Sky.Ground, 1, glm::value_ptr(ground));
        glBindVertexArray(EmptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        Last.DrawCalls++;
    } else if (pass.Clear == host::ClearKind::DepthOnly) {
        glClear(GL_DEPTH_BUFFER_BIT);
    }

    // Fog from a third of the far plane to the far plane (OpenGL's projection: far = P[14] / (P[10] + 1)).
    const float far = std::abs(proj[2][2] + 1) > 1e-6f ? proj[3][2] / (proj[2][2] + 1) : 1000.0f;
    // A projection with near 1 and far 3 has -2 and -3 in these places, so far = -3 / (-2 + 1) =
    // 3, which the clamp raises to 20. Where the divisor is close to zero the distance is taken as
    // 1000 and ends at 400.
    const float fogEnd = std::clamp(std::abs(far), 20.0f, 400.0f);
    // Each lit program has its own uniforms, and either may be used by the batches, so both are
    // set. A far plane at 100 gives fog from 35 to 100 units.
    for (const Program* p : {&Lit, &LitSkinned}) {
        glUseProgram(p->Id);
        glUniform3f(p->CameraPos, pass.Position.X, pass.Position.Y, pass.Position.Z);
        glUniform3fv(p->FogColor, 1, glm::value_ptr(horizon));
        glUniform2f(p->Fog, fogEnd * 0.35f, fogEnd);
    }

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    // The active unit returns to 0 after this bind, because DrawBatches binds the batch textures
    // on whichever unit is active.
    glActiveTexture(GL_TEXTURE0 + kUnitShadow);
    glBindTexture(GL_TEXTURE_2D, ShadowDepth);
    glBindSampler(kUnitShadow, ShadowSampler);
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(kUnitTexture, MeshSampler);
    DrawBatches(plan, false, false, viewProj);

    glEnable(GL_BLEND);
    // Colour is mixed by the source's alpha, while alpha itself is added up with a factor of one.
    // Half-transparent over opaque then stays opaque, 0.5 + 1 * 0.5 = 1, where the colour's
    // factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are still tested against the opaque depth but write none, so one does not
    // cut away another that is drawn later behind it.
    glDepthMask(GL_FALSE);
    DrawParticles(list, pass, viewProj, view);
    // Set again here because DrawParticles turns culling back on before it returns. Transparent
    // meshes show both their sides.
    glDisable(GL_CULL_FACE);
    DrawBatches(plan, false, true, viewProj);
    // The mask must be on again before the next clear, which would otherwise leave the depth
    // untouched.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
}

// Draws each system as one instanced call. The CPU keeps no particles: the shader gets the
// system's time, duration and matrix and the camera's axes. It runs within DrawCamera's blended
// part and relies on the blending and depth mask set there.
void GlRenderer::Impl::DrawParticles(const host::DrawList& list, const host::CameraPass& pass,
                                     const glm::mat4& viewProj, const glm::mat4& view) {
    const auto systems = list.ParticlesOf(pass);
    if (systems.empty()) return;
    // The camera's right and up in the world: the view matrix's first two rows (it has no scale).
    const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
    // glm indexes the column first, so a fixed second index walks along a row.
    const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
    glUseProgram(Particles.Id);
    glUniformMatrix4fv(Particles.ViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(Particles.CameraRight, 1, glm::value_ptr(right));
    glUniform3fv(Particles.CameraUp, 1, glm::value_ptr(up));
    glUniform1f(Particles.Count, static_cast<float>(kParticlesPerSystem));
    glUniform1f(Particles.Size, 0.18f);
    glUniform4f(Particles.Color, 1.0f, 0.92f, 0.6f, 0.9f);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(EmptyVao);
    for (const host::ParticleDraw& p : systems) {
        // Keeps a duration of zero or less from reaching the shader.
        const float duration = std::max(p.Duration, 0.05f);
        glUniformMatrix4fv(Particles.World, 1, GL_FALSE, p.World.M.data());
        glUniform1f(Particles.Time, p.Time);
        glUniform1f(Particles.Duration, duration);
        glUniform1f(Particles.Looping, p.Looping ? 1.0f : 0.0f);
        // The life follows the duration within limits: a system of 0.2 seconds gets 0.5, one of 1
        // second gets 1, one of 5 seconds gets 1.5.
        glUniform1f(Particles.Life, std::clamp(duration, 0.5f, 1.5f));
        // A strip of four vertices is two triangles, so a system adds 96 to the count.
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, kParticlesPerSystem);
        Last.DrawCalls++;
        Last.Triangles += 2 * kParticlesPerSystem;
    }
    glEnable(GL_CULL_FACE);
}

// Adds one rectangle as two triangles to the newest UI batch, after working out each corner's
// sweep point and turning it as Placing says. The coordinates are screen pixels with y downward. A
// rectangle without width or height is dropped, which AddQuad relies on for empty 9-slice cells.
void GlRenderer::Impl::PushRect(GLuint texture, float x0, float y0, float x1, float y1, float u0, float v0,
                                float u1, float v1, std::uint32_t color) {
    if (x1 <= x0 || y1 <= y0) return;
    // Only the newest batch can be extended, as joining an older one would change what covers
    // what. Textures A, B, A in turn therefore make three batches.
    if (UiBatches.empty() || UiBatches.back().Texture != texture) {
        UiBatches.push_back({texture, static_cast<std::uint32_t>(UiVertices.size()), 0});
    }
    UiVertex c[4] = {{x0, y0, u0, v0, {}, 0, 0, 0},
                     {x1, y0, u1, v0, {}, 0, 0, 0},
                     {x1, y1, u1, v1, {}, 0, 0, 0},
                     {x0, y1, u0, v1, {}, 0, 0, 0}};
    const UiPlacement& at = Placing;
    for (UiVertex& v : c) {
        std::memcpy(v.Color, &color, 4);
        const float dx = v.X - at.CenterX, dy = v.Y - at.CenterY;
        // Takes the corner to -1..1 within the whole quad: at a width of 100 the right edge is 50
        // from the centre, and 50 * 2 / 100 = 1. It uses the place before the turn, so the sweep
        // turns along with the quad.
        const float sx = dx * at.InvHalfWidth, sy = dy * at.InvHalfHeight;
        // The shader sweeps from the top: the origin's side is turned up to it.
        switch (at.Origin) {
            case host::UiFillOrigin::Top:
                v.SweepX = sx;
                v.SweepY = sy;
                break;
            case host::UiFillOrigin::Right:
                // The middle of the right side, (1, 0), becomes (0, -1), the middle of the top.
                // The other cases turn their own side up in the same way.
                v.SweepX = sy;
                v.SweepY = -sx;
                break;
            case host::UiFillOrigin::Bottom:
                v.SweepX = -sx;
                v.SweepY = -sy;
                break;
            case host::UiFillOrigin::Left:
                v.SweepX = -sy;
                v.SweepY = sx;
                break;
        }
        v.SweepFill = at.SweepFill;
        if (at.Sin == 0 && at.Cos == 1) continue;  // unturned: the corners exactly where they were
        // Counter-clockwise as seen, on a screen whose y points down.
        v.X = at.CenterX + dx * at.Cos + dy * at.Sin;
        // dx and dy were taken before v.X was overwritten, so both lines turn the same point. With
        // a quarter turn, a point 10 to the right of the centre ends 10 above it.
        v.Y = at.CenterY - dx * at.Sin + dy * at.Cos;
    }
    // The two triangles share the diagonal from the top left to the bottom right corner.
    for (int k : {0, 1, 2, 0, 2, 3}) UiVertices.push_back(c[k]);
    UiBatches.back().VertexCount += 6;
}

// Lays out one image as up to nine cells, cut to its fill, and hands each to PushRect. The turn
// and the radial sweep travel through Placing, which is set for this quad and put back to identity
// at the end.
void GlRenderer::Impl::AddQuad(const host::UiQuad& quad, float canvasScale) {
    const host::ScreenRect& r = quad.Rect;
    const float fill = std::clamp(quad.Fill, 0.0f, 1.0f);
    if (fill <= 0 || r.Width <= 0 || r.Height <= 0) return;
    // Horizontal keeps the cells left of `cut`, Vertical those below `rise`; a radial fill keeps the
    // whole rectangle and the fragment shader cuts the swept angle out of it, with crisp edges.
    const bool horizontal = quad.Method == host::UiFill::Horizontal;
    const bool vertical = quad.Method == host::UiFill::Vertical;
    // For a rectangle at x 100, 200 wide, a horizontal fill of 0.25 puts the cut at 150. Other
    // methods put it at the right edge, where nothing is cut.
    const float cut = horizontal ? r.X + r.Width * fill : r.X + r.Width;
    // For a rectangle at y 100, 80 high, a vertical fill of 0.25 gives 100 + 80 * 0.75 = 160, so
    // the lowest 20 pixels stay.
    const float rise = vertical ? r.Y + r.Height * (1 - fill) : r.Y;
    // A full radial fill is drawn as a plain quad, with no sweep to cut.
    const bool radial = quad.Method == host::UiFill::Radial360 && fill < 1;
    Placing.Cos = std::cos(quad.Angle);
    Placing.Sin = std::sin(quad.Angle);
    Placing.CenterX = r.X + r.Width * 0.5f;
    Placing.CenterY = r.Y + r.Height * 0.5f;
    // The width and height are above zero here, as the early return has ruled out the rest.
    Placing.InvHalfWidth = 2 / r.Width;
    Placing.InvHalfHeight = 2 / r.Height;
    Placing.SweepFill = radial ? fill : kNoSweep;
    Placing.Origin = quad.Origin;
    const GLuint texture = TextureOf(quad.Texture, quad.Texture ? quad.Texture->Version : 0);
    const std::uint32_t color = PackColor(quad.Color);
    // Columns and rows of the 9-slice (a plain image is one cell): screen edges and their uvs.
    float xs[4] = {r.X, r.X, r.X + r.Width, r.X + r.Width},
          ys[4] = {r.Y, r.Y, r.Y + r.Height, r.Y + r.Height};
    float us[4] = {quad.Uv.X, quad.Uv.X, quad.Uv.Z, quad.Uv.Z},
          vs[4] = {quad.Uv.Y, quad.Uv.Y, quad.Uv.W, quad.Uv.W};
    const bool sliced = quad.Texture != nullptr && quad.Texture->Width > 0 && quad.Texture->Height > 0 &&
                        (quad.Border.X > 0 || quad.Border.Y > 0 || quad.Border.Z > 0 || quad.Border.W > 0);
    if (sliced) {
        const float tw = static_cast<float>(quad.Texture->Width),
                    th = static_cast<float>(quad.Texture->Height);
        // Borders are in texture pixels: on the screen they grow with the canvas scale, in the uvs
        // they are divided by the texture's size. A border of 16 on a texture 64 wide is 32 pixels
        // at a scale of 2, and its uv edge lies 0.25 inside.
        float left = quad.Border.X * canvasScale, right = quad.Border.Z * canvasScale;
        float top = quad.Border.Y * canvasScale, bottom = quad.Border.W * canvasScale;
        // Borders wider than the rectangle shrink together, as a squeezed panel does.
        if (left + right > r.Width) {
            // Borders of 30 and 30 in a width of 40 give k = 2/3, so each becomes 20 and the
            // middle column vanishes. The uvs keep the full border, so the corner pictures are
            // squeezed, not cropped.
            const float k = r.Width / (left + right);
            left *= k;
            right *= k;
        }
        if (top + bottom > r.Height) {
            const float k = r.Height / (top + bottom);
            top *= k;
            bottom *= k;
        }
        xs[1] = r.X + left;
        xs[2] = r.X + r.Width - right;
        ys[1] = r.Y + top;
        ys[2] = r.Y + r.Height - bottom;
        us[1] = quad.Uv.X + quad.Border.X / tw;
        us[2] = quad.Uv.Z - quad.Border.Z / tw;
        vs[1] = quad.Uv.Y + quad.Border.Y / th;
        vs[2] = quad.Uv.W - quad.Border.W / th;
    }
    // For an image without borders the outer rows and columns have no extent and are skipped or
    // dropped, leaving the middle cell alone.
    for (int row = 0; row < 3; ++row) {
        float y0 = ys[row], y1 = ys[row + 1], v0 = vs[row], v1 = vs[row + 1];
        if (y1 <= rise) continue;
        if (y0 < rise) {  // a vertical fill's edge: the row cut from above, its uvs with it
            // Here y0 < rise < y1, so the divisor is not zero. A row from 100 to 180 with uvs 0 to
            // 1 and a rise of 160 gets v0 = 1 - 20 / 80 = 0.75.
            v0 = v1 - (v1 - v0) * (y1 - rise) / (y1 - y0);
            y0 = rise;
        }
        for (int col = 0; col < 3; ++col) {
            float x0 = xs[col], x1 = xs[col + 1], u0 = us[col], u1 = us[col + 1];
            if (x0 >= cut) continue;
            if (x1 > cut) {  // the fill's edge: the cell cut, its uvs with it
                // A cell from 100 to 300 with uvs 0 to 1 and a cut at 150 ends at u = 50 / 200 =
                // 0.25, so the picture is cropped and not squeezed.
                u1 = u0 + (u1 - u0) * (cut - x0) / (x1 - x0);
                x1 = cut;
            }
            PushRect(texture, x0, y0, x1, y1, u0, v0, u1, v1, color);
        }
    }
    // PushRect reads Placing for text as well, so without this reset the next text would be turned
    // and swept like this quad.
    Placing = {};
}

// Draws a text with its own font or else the fallback one; with neither, or with an empty atlas,
// the text is left out.
void GlRenderer::Impl::AddText(const host::DrawList& list, const host::TextRun& run) {
    const host::FontData* chosen = run.Font != nullptr ? run.Font : Options.FallbackFont;
    if (chosen == nullptr || chosen->Atlas.Width <= 0 || chosen->Atlas.Height <= 0) return;
    const host::FontData& font = *chosen;
    const GLuint texture = FontTextureOf(font);
    const std::uint32_t color = PackColor(run.Color);
    const float aw = static_cast<float>(font.Atlas.Width), ah = static_cast<float>(font.Atlas.Height);
    // LayOutText calls back for the glyphs with a top left corner and a scale. The glyph's cell in
    // the atlas is in pixels, so dividing by the atlas size gives its uvs. A glyph whose cell has
    // no size is dropped by PushRect.
    LayOutText(font, list.TextOf(run), run.Rect, run.PixelSize, run.Align, run.VerticalAlign,
               [&](const host::GlyphMetrics& g, float x, float y, float scale) {
                   PushRect(texture, x, y, x + static_cast<float>(g.Width) * scale,
                            y + static_cast<float>(g.Height) * scale, static_cast<float>(g.AtlasX) / aw,
                            static_cast<float>(g.AtlasY) / ah, static_cast<float>(g.AtlasX + g.Width) / aw,
                            static_cast<float>(g.AtlasY + g.Height) / ah, color);
               });
}

// Merges the two ordered arrays by always taking the smaller Order. Quads 1 and 4 with texts 2 and
// 3 are drawn 1, 2, 3, 4. On equal numbers the quad goes first, so a label lies on top of its
// panel.
void GlRenderer::Impl::BuildCanvas(const host::DrawList& list, const host::CanvasPass& canvas) {
    // Quads and texts share one drawing order; each array is already in it.
    const auto quads = list.QuadsOf(canvas);
    const auto texts = list.TextsOf(canvas);
    std::size_t q = 0, t = 0;
    while (q < quads.size() || t < texts.size()) {
        if (t >= texts.size() || (q < quads.size() && quads[q].Order <= texts[t].Order)) {
            AddQuad(quads[q++], canvas.Scale);
        } else {
            AddText(list, texts[t++]);
        }
    }
}

// Uploads the vertices collected from the canvases and draws them batch by batch into the bound
// framebuffer, which Draw has set to OutFbo with a viewport of the whole screen.
void GlRenderer::Impl::DrawUi() {
    if (UiVertices.empty()) return;
    const std::size_t bytes = UiVertices.size() * sizeof(UiVertex);
    glBindBuffer(GL_ARRAY_BUFFER, UiBuffer);
    // Grows as the instance buffer does, at least doubling; the glBufferData below then gives the
    // buffer a fresh store each frame, whether it grew or not.
    if (bytes > UiCapacity) UiCapacity = std::max(bytes, UiCapacity * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(UiCapacity), nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), UiVertices.data());
    glUseProgram(Ui.Id);
    glUniform2f(Ui.Screen, static_cast<float>(Screen.Width), static_cast<float>(Screen.Height));
    // Needed because FullScreen or DrawCamera left another sampler on this unit.
    glBindSampler(kUnitTexture, UiSampler);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(UiVao);
    for (const UiBatch& b : UiBatches) {
        glBindTexture(GL_TEXTURE_2D, b.Texture);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.FirstVertex), static_cast<GLsizei>(b.VertexCount));
        Last.DrawCalls++;
        Last.UiBatches++;
        Last.Triangles += static_cast<int>(b.VertexCount / 3);
    }
    glDisable(GL_BLEND);
    glBindVertexArray(0);
}

// Runs one whole frame. The order matters: targets and uploads first, then the cameras into the
// scene, the scene into OutFbo, the UI on top of it and the finished picture into the window's
// framebuffer.
void GlRenderer::Impl::Draw(const host::DrawList& list) {
    Last = {};
    ++Frame;
    // The frame is counted and its statistics stay zero, but nothing is drawn and the window keeps
    // what it had.
    if (Screen.Width <= 0 || Screen.Height <= 0) return;
    if (TargetSize != Screen) MakeTargets();
    // Done before planning, because the batches made below hold pointers to cache entries that
    // Sweep may erase.
    if (Frame % 64 == 0) Sweep();

    glActiveTexture(GL_TEXTURE0);
    UploadPoses(list);
    // Bound here for each frame, because UploadPoses returns before its own bind when the list has
    // no poses.
    glActiveTexture(GL_TEXTURE0 + kUnitPose);
    glBindTexture(GL_TEXTURE_2D, PoseTexture);
    glActiveTexture(GL_TEXTURE0);

    Instances.clear();
    Batches.clear();
    Plans.clear();
    // All cameras are planned before any is drawn: the instances can then go up in one piece, and
    // the uploads in MeshOf and TextureOf do not disturb the bindings of a pass under way.
    for (const host::CameraPass& pass : list.Cameras) PlanPass(list, pass);
    UploadInstances();

    const GLuint sceneFbo = Samples > 0 ? MsaaFbo : SceneFbo;
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glViewport(0, 0, Screen.Width, Screen.Height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The first camera's sky covers its viewport; anything it leaves uncovered starts black.
    const host::ScreenRect* first = list.Cameras.empty() ? nullptr : &list.Cameras.front().Viewport;
    if (first == nullptr || list.Cameras.front().Clear != host::ClearKind::Color || first->X > 0 ||
        first->Y > 0 || first->X + first->Width < static_cast<float>(Screen.Width) ||
        first->Y + first->Height < static_cast<float>(Screen.Height)) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    for (std::size_t i = 0; i < list.Cameras.size(); ++i) DrawCamera(list, list.Cameras[i], Plans[i]);

    // The grade is the global volume's, the same in every camera pass; the UI is drawn after it, ungraded.
    float saturation = 0;
    if (!list.Cameras.empty() && list.Cameras.front().Grade.Enabled) {
        saturation = std::clamp(list.Cameras.front().Grade.Saturation, -100.0f, 100.0f);
    }
    if (saturation == 0) {
        // Nothing to grade: the scene is resolved (or copied) straight into the output.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Samples > 0 ? MsaaFbo : SceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, OutFbo);
        // Source and target rectangles are equal, as ES requires for a blit that resolves multiple
        // samples. Without multisampling this is a plain copy.
        glBlitFramebuffer(0, 0, Screen.Width, Screen.Height, 0, 0, Screen.Width, Screen.Height,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, OutFbo);
    } else {
        // The grade reads SceneColor, so a multisampled scene is resolved into it first; otherwise
        // the cameras have drawn into it directly.
        if (Samples > 0) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, MsaaFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, SceneFbo);
            glBlitFramebuffer(0, 0, Screen.Width, Screen.Height, 0, 0, Screen.Width, Screen.Height,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, OutFbo);
        glViewport(0, 0, Screen.Width, Screen.Height);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        FullScreen(Grade, SceneColor, saturation);
    }
    // The cameras left their own viewport behind, and the blit above does not set one, so the UI
    // needs this.
    glViewport(0, 0, Screen.Width, Screen.Height);

    UiVertices.clear();
    UiBatches.clear();
    for (const host::CanvasPass& canvas : list.Canvases) BuildCanvas(list, canvas);
    DrawUi();

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(WindowFramebuffer));
    glViewport(0, 0, Screen.Width, Screen.Height);
    glDisable(GL_BLEND);
    // A saturation of 0 stands for no grade, so this draws OutColor to the window unchanged.
    // OutFbo keeps the frame, and ReadPixels can read it whatever becomes of the window's buffers.
    FullScreen(Grade, OutColor, 0);

    // A sampler left on the unit would override the texture settings of any other code that draws
    // in this context.
    glBindSampler(kUnitTexture, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glUseProgram(0);
    Drawn = true;
}

GlRenderer::GlRenderer(std::unique_ptr<Impl> impl) : impl(std::move(impl)) {}
// Defined here, where Impl is complete, because unique_ptr needs the full type to delete it.
GlRenderer::~GlRenderer() = default;

// Gives null with the reason in error when Init fails. The context has to be current here and in
// each later call that draws or reads, and also at destruction if the objects are to be deleted
// one by one.
std::unique_ptr<GlRenderer> GlRenderer::Create(const GlRendererOptions& options, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->Options = options;
    if (!impl->Init(error)) return nullptr;
    return std::unique_ptr<GlRenderer>(new GlRenderer(std::move(impl)));
}

// Only notes the size, with negative values taken as 0; the targets follow at the next Draw.
// Nothing is drawn while either side is 0.
void GlRenderer::SetScreen(host::ScreenSize drawablePixels) {
    impl->Screen = {std::max(drawablePixels.Width, 0), std::max(drawablePixels.Height, 0)};
}

host::ScreenSize GlRenderer::Size() const {
    return impl->Screen;
}

void GlRenderer::Draw(const host::DrawList& list) {
    impl->Draw(list);
}

// Gives the last finished frame as RGBA bytes with the top row first, or false when there is none
// yet. The size comes from the targets and not from Screen, since SetScreen may have been called
// after that frame.
bool GlRenderer::ReadPixels(std::vector<std::uint8_t>& rgba) const {
    if (!impl->Drawn || impl->OutFbo == 0) return false;
    const int w = impl->TargetSize.Width, h = impl->TargetSize.Height;
    const std::size_t row = static_cast<std::size_t>(w) * 4;
    rgba.resize(row * static_cast<std::size_t>(h));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, impl->OutFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(impl->WindowFramebuffer));
    // OpenGL's rows go bottom first.
    std::vector<std::uint8_t> swap(row);
    // Swaps the rows from both ends towards the middle. With a height of 5 it swaps 0 with 4 and 1
    // with 3, and row 2 stays where it is.
    for (int y = 0; y < h / 2; ++y) {
        std::uint8_t* a = rgba.data() + static_cast<std::size_t>(y) * row;
        std::uint8_t* b = rgba.data() + static_cast<std::size_t>(h - 1 - y) * row;
        std::memcpy(swap.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, swap.data(), row);
    }
    return true;
}

GlRenderer::Stats GlRenderer::LastFrame() const {
    return impl->Last;
}

}  // namespace desktop
