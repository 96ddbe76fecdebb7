#include "engine/render/draw_list_builder.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/assets/font_asset.hpp"
#include "engine/components/button.hpp"
#include "engine/components/camera.hpp"
#include "engine/components/canvas.hpp"
#include "engine/components/image.hpp"
#include "engine/components/mesh_renderer.hpp"
#include "engine/components/particle_system.hpp"
#include "engine/components/post_process_volume.hpp"
#include "engine/components/slider.hpp"
#include "engine/components/text.hpp"
#include "engine/engine.hpp"
#include "engine/render/render_assets.hpp"
#include "engine/ui/canvas_layout.hpp"

namespace engine {

namespace {

// The grade of a picture taken from a point: the first enabled global volume's, then each local volume
// that reaches the point blended over it by its weight there.
host::ColorGrade GradeAt(const RenderLists& lists, Vec3 point) {
    host::ColorGrade grade;
    bool global = false;
    for (const PostProcessVolume* volume : lists.PostProcessVolumes.Items()) {
        const ColorGradingSettings& settings = volume->Profile().ColorGrading();
        // The list is in enabling order, so the flag lets the earliest enabled global volume win
        // and passes over the later ones.
        if (!settings.Enabled || !volume->IsGlobal || global) continue;
        grade = {true, settings.Saturation};
        global = true;
    }
    // A second walk, because a local volume may stand before the global one in the list and must
    // still be blended over it.
    for (const PostProcessVolume* volume : lists.PostProcessVolumes.Items()) {
        const ColorGradingSettings& settings = volume->Profile().ColorGrading();
        if (!settings.Enabled || volume->IsGlobal) continue;
        const float weight = volume->Weight(point);
        // A volume that does not reach the point must not switch grading on, so this comes before
        // Enabled is set.
        if (weight <= 0) continue;
        grade.Enabled = true;
        // Each volume blends over the result so far, so list order matters: from 0.5, a volume of
        // 1 at weight 0.5 gives 0.75, and a next one of 0 at weight 0.5 gives 0.375.
        grade.Saturation += (settings.Saturation - grade.Saturation) * weight;
    }
    return grade;
}

host::Mat4 ToHost(const glm::mat4& m) {
    host::Mat4 out;
    // glm stores a matrix as 16 floats in a row, column after column, and the host matrix receives
    // them in that same order.
    std::memcpy(out.M.data(), glm::value_ptr(m), sizeof(float) * 16);
    return out;
}

host::Rgba ToHost(Color c) {
    return {c.R, c.G, c.B, c.A};
}

glm::mat4 WorldMatrix(const Object& o) {
    const glm::mat4 rotation = glm::mat4_cast(o.Rotation());
    // Read from the right: a vertex is scaled, then turned, then moved, so the scale never
    // stretches the object's position.
    glm::mat4 m = glm::translate(glm::mat4(1), o.Position()) * rotation;
    return glm::scale(m, Vec3(o.WorldScale()));
}

// The game's world is left-handed; OpenGL's view space is right-handed, looking down -z.
glm::mat4 ViewMatrix(const Object& o) {
    // The camera's scale is left out, so scaling its object does not zoom the picture. The flip is
    // applied after the inverse: a point 5 units ahead of the camera is at z = 5 in its own space
    // and at z = -5 in view space.
    const glm::mat4 cameraWorld = glm::translate(glm::mat4(1), o.Position()) * glm::mat4_cast(o.Rotation());
    return glm::scale(glm::mat4(1), Vec3(1, 1, -1)) * glm::inverse(cameraWorld);
}

// The six planes of a view-projection matrix, each normalised, facing inwards.
struct Frustum {
    glm::vec4 Planes[6];
    explicit Frustum(const glm::mat4& vp) {
        // glm indexes a matrix by column, while the planes are sums of rows.
        const glm::mat4 t = glm::transpose(vp);  // rows of vp as columns
        const glm::vec4 rows[4] = {t[0], t[1], t[2], t[3]};
        // A point is in view when each of its clip x, y and z lies between -w and w. Written as w
        // + x >= 0, w - x >= 0 and so on, each test is a plane made of two rows. The z pair fits
        // the -1 to 1 depth range of perspectiveRH_NO; a 0 to 1 projection would need another near
        // plane.
        Planes[0] = rows[3] + rows[0];
        Planes[1] = rows[3] - rows[0];
        Planes[2] = rows[3] + rows[1];
        Planes[3] = rows[3] - rows[1];
        Planes[4] = rows[3] + rows[2];
        Planes[5] = rows[3] - rows[2];
        for (glm::vec4& p : Planes) {
            // Dividing by the length of the normal turns the plane's value into a distance in
            // world units, which Touches can compare with a radius. A plane without a normal is
            // left as it is, to avoid dividing by zero.
            const float length = glm::length(glm::vec3(p));
            if (length > 0) p /= length;
        }
    }
    bool Touches(const float* center, float radius) const {
        for (const glm::vec4& p : Planes) {
            // With a radius of 1, a centre 1.5 units behind a plane is out and one 0.5 behind is
            // kept. A sphere near a corner can pass all six tests without being in view, which
            // costs a draw but loses nothing visible.
            if (p.x * center[0] + p.y * center[1] + p.z * center[2] + p.w < -radius) return false;
        }
        return true;
    }
};

// Insertion sort: stable, in place and allocation-free, for the few cameras and canvases of a scene.
template <class T, class Key>
void StableSortBy(std::vector<T>& items, Key key) {
    for (std::size_t i = 1; i < items.size(); ++i) {
        T item = items[i];
        std::size_t j = i;
        // The strict comparison stops at an equal key, which is what keeps ties in order: with
        // keys 2, 0, 2 the 0 moves to the front and the two 2s never change places.
        while (j > 0 && key(item) < key(items[j - 1])) {
            items[j] = items[j - 1];
            --j;
        }
        items[j] = item;
    }
}

// Compares class descriptions by address, so only a component of exactly T matches and the static
// cast needs no further check. Null for any other class, which lets callers chain the tests.
template <class T>
const T* IfClass(const Behaviour& b) {
    return &b.Class() == &ClassOf<T>() ? static_cast<const T*>(&b) : nullptr;
}

// A button tints the picture on its own object by its state (normal, pressed, not interactable).
Color ButtonTint(const Object& o) {
    // The first enabled button decides. Without one the default Color is returned, and
    // AddCanvasPass multiplies it into the image's colour all the same.
    for (const auto& b : o.Behaviours()) {
        if (const Button* button = IfClass<Button>(*b)) {
            if (button->IsActiveAndEnabled()) return button->StateColor();
        }
    }
    return {};
}

// Alpha is multiplied too, so a half-transparent tint on a half-transparent picture leaves an
// alpha of 0.25.
Color operator*(Color a, Color b) {
    return {a.R * b.R, a.G * b.G, a.B * b.B, a.A * b.A};
}

// Ranges in the draw list are 32-bit, so its arrays must stay below 2^32 elements for the value to
// survive the cast.
std::uint32_t Size32(std::size_t n) {
    return static_cast<std::uint32_t>(n);
}

// Relies on TextAnchor being numbered row by row with three columns to a row: value 5 gives 5 % 3
// = 2, the right column, and in VerticalAlignOf 5 / 3 = 1, the middle row.
host::TextAlign AlignOf(TextAnchor anchor) {
    switch (static_cast<int>(anchor) % 3) {
        case 1:
            return host::TextAlign::Center;
        case 2:
            return host::TextAlign::Right;
        default:
            return host::TextAlign::Left;
    }
}

host::TextVerticalAlign VerticalAlignOf(TextAnchor anchor) {
    switch (static_cast<int>(anchor) / 3) {
        case 1:
            return host::TextVerticalAlign::Middle;
        case 2:
            return host::TextVerticalAlign::Bottom;
        default:
            return host::TextVerticalAlign::Top;
    }
}

}  // namespace

const host::FontData* DrawListBuilder::FontOf(Engine& engine, Text& text) {
    if (!text.Font.empty()) {
        // The name is recorded before the load, so a font that failed is neither loaded nor logged
        // again until the label names another one.
        if (!text.fontResolved_ || text.resolvedFont_ != text.Font) {
            text.resolvedFont_ = text.Font;
            text.fontResolved_ = true;
            std::string error;
            text.fontData_ = engine.Assets().Get<Font>(text.Font, error);
            if (!text.fontData_) {
                engine.Log().Error("Text of " + text.Owner().Path() + ": font \"" + text.Font +
                                   "\" cannot be drawn, the default font is drawn instead: " + error);
            }
        }
        // A label whose own font failed falls through to the default below.
        if (text.fontData_) return &text.fontData_->Data;
    }
    // Set before the load for the same reason: one attempt and one message for the life of the
    // builder, however many labels need it.
    if (!defaultFontTried_) {
        defaultFontTried_ = true;
        std::string error;
        defaultFont_ = engine.Assets().Get<Font>(kDefaultFont, error);
        if (!defaultFont_) {
            engine.Log().Error(std::string("Text: the default font \"") + kDefaultFont +
                               "\" cannot be loaded, labels fall back to the renderer's: " + error);
        }
    }
    // The pointer is borrowed: the shared pointer on the label or on this builder keeps the font
    // alive.
    return defaultFont_ ? &defaultFont_->Data : nullptr;
}

void DrawListBuilder::Build(Engine& engine, host::ScreenSize screen, host::DrawList& out) {
    out.Clear();
    out.Screen = screen;
    out.Frame = engine.GetTime().FrameCount;
    const RenderLists& lists = engine.Renderables();

    // A copy is sorted, so the engine's list keeps its enabling order, on which ties here and the
    // choice of the global volume depend. Assigning reuses the storage of earlier frames.
    cameras_.assign(lists.Cameras.Items().begin(), lists.Cameras.Items().end());
    StableSortBy(cameras_, [](const Camera* c) { return c->Depth; });
    // Without a camera no pass would read the prepared meshes, so their assets are not even
    // resolved.
    if (!cameras_.empty()) PrepareMeshes(engine, out);
    for (std::size_t i = 0; i < cameras_.size(); ++i) {
        // Worked out for each camera, since local volumes weigh differently at each position.
        const host::ColorGrade grade = GradeAt(lists, cameras_[i]->Owner().Position());
        AddCameraPass(*cameras_[i], i == 0, screen, grade, engine, out);
    }

    canvases_.assign(lists.Canvases.Items().begin(), lists.Canvases.Items().end());
    StableSortBy(canvases_, [](const Canvas* c) { return c->SortOrder; });
    for (const Canvas* canvas : canvases_) {
        // A canvas inside another is drawn as part of the outer one.
        if (ui::CanvasOf(canvas->Owner()) == canvas) AddCanvasPass(engine, *canvas, screen, out);
    }
}

void DrawListBuilder::PrepareMeshes(Engine& engine, host::DrawList& out) {
    const RenderLists& lists = engine.Renderables();
    // Storage for the largest case, so that what comes into view never allocates: only more renderers do.
    prepared_.clear();
    prepared_.reserve(lists.MeshRenderers.Count());
    // Each camera may draw each renderer: 100 renderers and 2 cameras reserve room for 200 draws.
    out.Meshes.reserve(lists.MeshRenderers.Count() * cameras_.size());
    // Transforms set from here on are stamped with this clock: a renderer whose object has not moved
    // since its matrix was worked out keeps it.
    const std::uint32_t clock = Object::AdvanceTransformClock();
    for (MeshRenderer* renderer : lists.MeshRenderers.Items()) {
        const host::MeshData* mesh = RenderAssets::MeshOf(engine, *renderer);
        // Skipped before worldClock_ is stamped, so a move made while the renderer has no drawable
        // mesh is still noticed when it gets one.
        if (!mesh || mesh->Indices.empty()) continue;
        const Object& o = renderer->Owner();
        // A clock of 0 means nothing has been worked out yet. A new mesh counts as a change even
        // on an object at rest, because the bounding sphere depends on it.
        if (renderer->worldClock_ == 0 || renderer->worldMesh_ != mesh ||
            o.MovedSince(renderer->worldClock_)) {
            const glm::mat4 world = WorldMatrix(o);
            renderer->world_ = ToHost(world);
            renderer->worldMesh_ = mesh;
            // Cleared first, so that a mesh without usable bounds is never culled by the sphere of
            // the mesh before it.
            renderer->worldRadius_ = -1;
            const Vec3 lo(mesh->BoundsMin.X, mesh->BoundsMin.Y, mesh->BoundsMin.Z);
            const Vec3 hi(mesh->BoundsMax.X, mesh->BoundsMax.Y, mesh->BoundsMax.Z);
            // Posed meshes may leave their bind-pose bounds; bounds left empty by a loader say nothing.
            if (!mesh->Skinned() && lo != hi) {
                const glm::vec4 center = world * glm::vec4((lo + hi) * 0.5f, 1);
                renderer->worldCenter_[0] = center.x;
                renderer->worldCenter_[1] = center.y;
                renderer->worldCenter_[2] = center.z;
                // Half the diagonal of the box, scaled: bounds from -0.5 to 0.5 on each axis at
                // scale 2 give 0.866 * 2 = 1.732. The absolute value matters, since a mirrored
                // object would otherwise get a negative radius, which means never culled.
                renderer->worldRadius_ = glm::length(hi - lo) * 0.5f * std::fabs(o.WorldScale());
            }
        }
        // Stamped even when the cached matrix was kept, so the next frame asks only about moves
        // made after this point.
        renderer->worldClock_ = clock;
        Prepared p;
        p.World = renderer->world_;
        p.Mesh = mesh;
        p.Texture = RenderAssets::TextureOf(engine, *renderer);
        p.Renderer = renderer;
        std::copy(std::begin(renderer->worldCenter_), std::end(renderer->worldCenter_), p.Center);
        p.Radius = renderer->worldRadius_;
        if (mesh->Skinned()) {
            const std::vector<host::Mat4>& pose = renderer->Pose();
            // A pose that does not match the mesh's joints is left out, so a range that is filled
            // in holds exactly one matrix for each joint.
            if (pose.size() == mesh->JointCount()) {
                // The range is taken before the insert, while the size is still the index of the
                // first new matrix: with 40 matrices stored, a pose of 22 gets {40, 22} and the
                // next one starts at 62.
                p.Pose = {Size32(out.PoseMatrices.size()), Size32(pose.size())};
                out.PoseMatrices.insert(out.PoseMatrices.end(), pose.begin(), pose.end());
            }
        }
        // Valid only after MeshOf above, which fills the renderer's materials together with its
        // mesh.
        const std::span<const host::PrimitiveMaterial> materials = RenderAssets::MaterialsOf(*renderer);
        if (!materials.empty()) {
            p.Materials = {Size32(out.Materials.size()), Size32(materials.size())};
            out.Materials.insert(out.Materials.end(), materials.begin(), materials.end());
        }
        prepared_.push_back(p);
    }
}

void DrawListBuilder::AddCameraPass(Camera& camera, bool first, host::ScreenSize screen,
                                    host::ColorGrade grade, Engine& engine, host::DrawList& out) {
    // The camera's rays (ViewportPointToRay) follow the picture's shape.
    if (screen.Width > 0 && screen.Height > 0) camera.Aspect = float(screen.Width) / float(screen.Height);

    const Object& o = camera.Owner();
    const glm::mat4 view = ViewMatrix(o);
    // The right-handed form matches ViewMatrix, whose view looks down -z. FieldOfView is the
    // vertical angle in degrees. On a screen without a size, Aspect keeps the value it had.
    const glm::mat4 projection =
        glm::perspectiveRH_NO(glm::radians(camera.FieldOfView), camera.Aspect, camera.Near, camera.Far);
    // Projection times view takes world points to clip space, so the planes come out in world
    // space, where the prepared spheres are.
    const Frustum frustum(projection * view);

    host::CameraPass pass;
    pass.Viewport = {0, 0, float(screen.Width), float(screen.Height)};
    pass.Clear = first ? host::ClearKind::Color : host::ClearKind::DepthOnly;
    pass.ClearColor = ToHost(camera.Background);
    pass.Projection = ToHost(projection);
    pass.View = ToHost(view);
    const Vec3 position = o.Position();
    pass.Position = {position.x, position.y, position.z};
    pass.Grade = grade;
    pass.Source = &camera;

    // Noted before the loop and subtracted after it, so culled renderers leave no holes: with 30
    // draws in the list and 12 kept here, the range is {30, 12}.
    pass.Meshes.First = Size32(out.Meshes.size());
    for (const Prepared& p : prepared_) {
        // The radius is tested first, because a negative one would make Touches reject meshes that
        // must always be drawn.
        if (p.Radius >= 0 && !frustum.Touches(p.Center, p.Radius)) continue;
        const Material& material = p.Renderer->Material();
        host::MeshDraw draw;
        draw.World = p.World;
        draw.Mesh = p.Mesh;
        draw.Color = ToHost(material.Color);
        draw.Texture = p.Texture;
        draw.TextureOffset = {material.MainTextureOffset.x, material.MainTextureOffset.y};
        draw.TextureScale = {material.MainTextureScale.x, material.MainTextureScale.y};
        draw.Pose = p.Pose;
        draw.Materials = p.Materials;
        draw.Source = p.Renderer;
        out.Meshes.push_back(draw);
    }
    pass.Meshes.Count = Size32(out.Meshes.size()) - pass.Meshes.First;

    pass.Particles.First = Size32(out.Particles.size());
    // Particle systems carry no bounds here, so each playing one is added to every camera's pass
    // without culling.
    for (const ParticleSystem* particles : engine.Renderables().ParticleSystems.Items()) {
        if (!particles->IsPlaying()) continue;
        host::ParticleDraw draw;
        draw.World = ToHost(WorldMatrix(particles->Owner()));
        draw.Time = particles->PlayingTime();
        draw.Duration = particles->Duration;
        draw.Looping = particles->Looping;
        draw.Source = particles;
        out.Particles.push_back(draw);
    }
    pass.Particles.Count = Size32(out.Particles.size()) - pass.Particles.First;
    out.Cameras.push_back(pass);
}

namespace {

// The turn of a UI object in the screen's plane: the z angle of its local rotation, in radians,
// counter-clockwise as seen (canvas y is up, and the screen is looked at from the front).
float ZAngleOf(const Object& o) {
    // The usual quaternion-to-angle formula for z. For a quarter turn w and z are both 0.7071,
    // which gives atan2(1, 0), or 90 degrees.
    const Quat q = o.LocalRotation();
    return std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
}

// The sprite's texture, uv rectangle and 9-slice borders on the quad; nothing for no sprite or one whose
// texture did not load (the quad is then its colour alone).
void SetSprite(host::UiQuad& quad, const Sprite* sprite) {
    if (!sprite || !sprite->Texture) return;
    quad.Texture = sprite->Texture.get();
    quad.Uv = sprite->Uv();
    quad.Border = sprite->Border;
}

// Turns the screen point p (y down) counter-clockwise as seen by `angle` about `about`.
host::Float2 TurnedAbout(host::Float2 p, host::Float2 about, float angle) {
    // The sine terms have the opposite signs of the textbook form because y points down: a point
    // 10 to the right of the pivot, turned by 90 degrees, ends up 10 above it, at a smaller y.
    const float c = std::cos(angle), s = std::sin(angle);
    const float dx = p.X - about.X, dy = p.Y - about.Y;
    return {about.X + dx * c + dy * s, about.Y - dx * s + dy * c};
}

// Gives the quad the turns of its object and of the UI parents above it: each turns about its own pivot,
// the innermost first (a parent's turn carries its children with it). Objects with no turned ancestor
// cost one angle per level and no layout.
void ApplyTurns(host::UiQuad& quad, const Object& object, const Object& root,
                const ui::CanvasScaling& scaling) {
    // Only the centre is moved through the turns. The rectangle keeps its size and stays upright,
    // and the sum of the turns goes into Angle for the host to apply.
    host::Float2 center = quad.Rect.Center();
    float total = 0;
    bool turned = false;  // turns may add up to none and still have moved the centre
    // Stops before the canvas's own object, whose rotation therefore does not turn the picture.
    for (const Object* p = &object; p && p != &root; p = p->Parent()) {
        const float angle = ZAngleOf(*p);
        if (angle == 0) continue;
        const host::ScreenRect r = p == &object ? quad.Rect : ui::ScreenRectOf(*p, root, scaling);
        // The pivot's y counts from the bottom and the screen's from the top, hence 1 - y: pivot
        // (0, 1) of a 40 x 20 rectangle at (100, 50) is its top left corner, (100, 50).
        const host::Float2 pivot{r.X + p->Rect.Pivot.x * r.Width, r.Y + (1 - p->Rect.Pivot.y) * r.Height};
        center = TurnedAbout(center, pivot, angle);
        total += angle;
        turned = true;
    }
    if (!turned) return;
    // Back from the centre to the top left corner, now that all the turns have been applied.
    quad.Rect.X = center.X - quad.Rect.Width * 0.5f;
    quad.Rect.Y = center.Y - quad.Rect.Height * 0.5f;
    quad.Angle = total;
}

// Horizontal leaves the switch for the shared return, which also catches a value outside the enum.
host::UiFill ToHost(FillMethod method) {
    switch (method) {
        case FillMethod::Vertical:
            return host::UiFill::Vertical;
        case FillMethod::Radial360:
            return host::UiFill::Radial360;
        case FillMethod::Horizontal:
            break;
    }
    return host::UiFill::Horizontal;
}

}  // namespace

void DrawListBuilder::AddCanvasPass(Engine& engine, const Canvas& canvas, host::ScreenSize screen,
                                    host::DrawList& out) {
    const ui::CanvasScaling scaling = ui::ScalingOf(canvas, screen);
    const Object& root = canvas.Owner();
    host::CanvasPass pass;
    pass.SortOrder = canvas.SortOrder;
    pass.Scale = scaling.Scale;
    pass.Source = &canvas;
    pass.Quads.First = Size32(out.Quads.size());
    pass.Texts.First = Size32(out.Texts.size());

    std::uint32_t order = 0;
    walk_.clear();
    walk_.push_back(&root);
    while (!walk_.empty()) {
        const Object* o = walk_.back();
        walk_.pop_back();
        if (!o->ActiveInHierarchy() || o->IsDestroyed()) continue;

        const Image* image = nullptr;
        Text* text = nullptr;
        const Slider* slider = nullptr;
        bool hidden = false;
        for (const auto& b : o->Behaviours()) {
            if (const Canvas* inner = IfClass<Canvas>(*b)) {
                hidden = !inner->IsActiveAndEnabled();
            } else if (const Image* i = IfClass<Image>(*b)) {
                if (!image && i->IsActiveAndEnabled()) image = i;
            } else if (IfClass<Text>(*b)) {
                // Non-const: the render stage keeps the label's resolved font on it.
                if (!text && b->IsActiveAndEnabled()) text = static_cast<Text*>(b.get());
            } else if (const Slider* s = IfClass<Slider>(*b)) {
                if (!slider && s->IsActiveAndEnabled()) slider = s;
            }
        }
        if (hidden) continue;

        if (image || text || slider) {
            const host::ScreenRect rect = ui::ScreenRectOf(*o, root, scaling);
            if (image) {
                host::UiQuad quad;
                quad.Rect = rect;
                SetSprite(quad, image->Shown());
                quad.Color = ToHost(image->Color * ButtonTint(*o));
                quad.Fill = image->Fill();
                quad.Method = ToHost(image->Method);
                static_assert(int(host::UiFillOrigin::Left) == int(FillOrigin::Left));
                quad.Origin = static_cast<host::UiFillOrigin>(image->Origin);
                quad.Order = order++;
                quad.Source = image;
                ApplyTurns(quad, *o, root, scaling);
                out.Quads.push_back(quad);
            }
            if (slider) {
                // The bar filled up to the value, over the slider's own image (its track), if any; then the
                // handle centred on the value.
                const bool vertical = slider->Direction == SliderDirection::BottomToTop;
                const Color state = slider->Interactable ? Color{} : Color{0.78f, 0.78f, 0.78f, 0.5f};
                host::UiQuad bar;
                bar.Rect = rect;
                SetSprite(bar, slider->FillSprite.get());
                bar.Fill = slider->Fraction();
                bar.Method = vertical ? host::UiFill::Vertical : host::UiFill::Horizontal;
                bar.Color = ToHost(slider->FillColor * state);
                bar.Order = order++;
                bar.Source = slider;
                ApplyTurns(bar, *o, root, scaling);
                out.Quads.push_back(bar);
                if (slider->HandleSize > 0) {
                    const float side = slider->HandleSize * scaling.Scale;
                    const float cx = vertical ? rect.X + rect.Width / 2 : rect.X + bar.Fill * rect.Width;
                    const float cy =
                        vertical ? rect.Y + (1 - bar.Fill) * rect.Height : rect.Y + rect.Height / 2;
                    host::UiQuad handle;
                    handle.Rect = {cx - side / 2, cy - side / 2, side, side};
                    SetSprite(handle, slider->HandleSprite.get());
                    handle.Color = ToHost(slider->HandleColor * state);
                    handle.Order = order++;
                    handle.Source = slider->HandleSource();
                    ApplyTurns(handle, *o, root, scaling);
                    out.Quads.push_back(handle);
                }
            }
            // A label grows and shrinks with the scales above it, as its rectangle does: a button popped in
            // from scale 0 brings its label with it.
            float textScale = 1;
            for (const Object* p = o; text && p && p != &root; p = p->Parent()) textScale *= p->LocalScale();
            if (text && textScale > 0) {
                host::TextRun run;
                run.Rect = rect;
                run.Font = FontOf(engine, *text);
                run.PixelSize = float(text->FontSize) * scaling.Scale * textScale;
                run.Align = AlignOf(text->Alignment);
                run.VerticalAlign = VerticalAlignOf(text->Alignment);
                run.Text = {Size32(out.TextChars.size()), Size32(text->Value.size())};
                out.TextChars += text->Value;
                run.Color = ToHost(text->Color);
                run.Order = order++;
                run.Source = text;
                out.Texts.push_back(run);
            }
        }
        // Children in order: pushed last to first.
        const std::vector<Object*>& children = o->Children();
        for (auto it = children.rbegin(); it != children.rend(); ++it) walk_.push_back(*it);
    }
    pass.Quads.Count = Size32(out.Quads.size()) - pass.Quads.First;
    pass.Texts.Count = Size32(out.Texts.size()) - pass.Texts.First;
    out.Canvases.push_back(pass);
}

}  // namespace engine
