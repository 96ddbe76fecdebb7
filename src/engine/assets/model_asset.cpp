/*
 * Reads a binary glTF file into the engine's own meshes, materials, textures, skeleton and clips,
 * turning its right-handed data left-handed on the way. ParseGlb lets tinygltf parse the bytes,
 * with LoadImage decoding embedded PNGs during that call, then runs a Reader over the result in
 * fixed stages that build on each other's tables. Joints are renumbered so that parents come
 * first, and meshes and clips must use the new numbers. Model::LoadAsset wraps this for the asset
 * store, and LoadMeshData picks one mesh out of a stored model.
 */
#include "engine/assets/model_asset.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>  // tinygltf's writer needs it even without file access
#include <limits>

#define GLM_ENABLE_EXPERIMENTAL
#include <glm/gtc/type_ptr.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/assets.hpp"
#include "engine/assets/file_bytes.hpp"
#include "engine/assets/texture_asset.hpp"

// tinygltf's implementation lives here, built without file access (a model reads nothing but its own
// bytes) and with our PNG decoder in place of its own image loaders.
#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_FS
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#define TINYGLTF_USE_CPP14
#include <tiny_gltf.h>

namespace engine {

const host::MeshData* Model::FindMesh(std::string_view meshName) const {
    for (const host::MeshData& m : Meshes) {
        const std::size_t hash = m.Name.rfind('#');
        if (hash != std::string::npos && std::string_view(m.Name).substr(hash + 1) == meshName) return &m;
    }
    return nullptr;
}

// Clip names are stored without the file's name, so the whole name is compared. The first of
// several equal names wins, and null means there is none.
const SkeletalClip* Model::FindClip(std::string_view clipName) const {
    for (const SkeletalClip& c : Clips) {
        if (c.Name == clipName) return &c;
    }
    return nullptr;
}

namespace {

namespace gltf = tinygltf;

// Joint numbers therefore run from 0 to 255 at most, which fits the 16 bits a vertex stores for
// each of them.
constexpr std::size_t kMaxJointsPerSkin = 256;

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

// glTF is right-handed; the game is left-handed: mirror z.
Vec3 Mirror(Vec3 v) {
    return {v.x, v.y, -v.z};
}
// Mirroring z turns the rotation axis (x, y, z) into (x, y, -z) and reverses the sense of the
// turn, which together negate x and y. A turn about z stays as it is, while a turn about x changes
// direction. The constructor takes w first.
Quat Mirror(Quat q) {
    return Quat(q.w, -q.x, -q.y, q.z);
}
// The mirror is its own inverse, so s * m * s takes a mirrored point to the mirrored result of m.
// Flipping only one side would mix the two coordinate systems.
glm::mat4 Mirror(const glm::mat4& m) {
    const glm::mat4 s = glm::scale(glm::mat4(1), Vec3(1, 1, -1));
    return s * m * s;
}

bool Finite(float v) {
    return std::isfinite(v);
}

// Whether [bytes, bytes + size) lies inside one of the file's buffers: tinygltf hands an image's buffer
// view to the decoder without checking the view against its buffer.
bool InsideABuffer(const gltf::Model& file, const unsigned char* bytes, int size) {
    if (size < 0) return false;
    const auto at = reinterpret_cast<std::uintptr_t>(bytes);
    for (const gltf::Buffer& buffer : file.buffers) {
        if (buffer.data.empty()) continue;
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer.data.data());
        // The tests are ordered so that no subtraction wraps. With a buffer of 100 bytes and a
        // view starting at byte 90, 10 bytes are left, so a size of 11 is refused.
        if (at >= begin && at - begin <= buffer.data.size() &&
            static_cast<std::size_t>(size) <= buffer.data.size() - (at - begin)) {
            return true;
        }
    }
    return false;
}

// Reads the bytes of images embedded in the file through our PNG decoder. `file` is the model being read.
bool LoadImage(gltf::Image* image, const int index, std::string* err, std::string*, int, int,
               const unsigned char* bytes, int size, void* file) {
    host::TextureData data;
    std::string error;
    if (!InsideABuffer(*static_cast<const gltf::Model*>(file), bytes, size)) {
        // Messages end in a newline because tinygltf collects several in one string; ParseGlb
        // later joins them into a single line.
        if (err) *err += "image " + std::to_string(index) + ": its buffer view runs outside its buffer\n";
        return false;
    }
    if (!DecodePng({bytes, static_cast<std::size_t>(size)}, "image " + std::to_string(index), data, error)) {
        if (err) *err += error + "\n";
        return false;
    }
    image->width = data.Width;
    image->height = data.Height;
    // DecodePng's pixels are described to tinygltf as four 8-bit channels; Images() later checks
    // the byte count against that same layout.
    image->component = 4;
    image->bits = 8;
    image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    image->image = std::move(data.Pixels);
    return true;
}

// Converts one parsed file into a Model, one kind of data at a time. Each stage returns false
// after Fail has stored the message, and leaves behind tables that later stages index without
// checking again. The output may be half filled after a failure, so the caller must drop it then.
// Meant for a single Read(), since the stages append to the output.
class Reader {
public:
    Reader(const gltf::Model& file, std::string name, Model& out)
        : file_(file), name_(std::move(name)), out_(out) {}

    bool Read() {
        out_.Name = name_;
        // The order matters. Skin needs the parents and local transforms from Nodes, Materials
        // checks its images against those already stored, Meshes needs the materials and the joint
        // numbering, and Animations needs the joint tables. The first failure skips the remaining
        // stages.
        return Nodes() && Images() && Materials() && Skin() && Meshes() && Animations();
    }
    const std::string& Error() const { return error_; }

private:
    // Returns false so that a caller can report and leave in one statement. The message reads
    // "<model>: <where>: <what>", and an empty `where` drops the middle part.
    bool Fail(const std::string& where, const std::string& what) {
        error_ = name_ + ": " + (where.empty() ? "" : where + ": ") + what;
        return false;
    }

    // ---- accessors ---------------------------------------------------------------------------------

    // The accessor's elements as floats, `components` per element (normalised integers scaled to 0..1
    // or -1..1 as glTF says); every byte read is checked to lie inside its buffer.
    bool Floats(int index, int components, std::vector<float>& values, const std::string& where) {
        const gltf::Accessor* a = nullptr;
        const std::uint8_t* base = nullptr;
        std::size_t stride = 0;
        // After View succeeds, the loops below can read `components` values from each of the
        // `count` elements without further bounds checks.
        if (!View(index, components, where, a, base, stride)) return false;
        const int type = a->componentType;
        if (type != TINYGLTF_COMPONENT_TYPE_FLOAT && !a->normalized) {
            return Fail(where,
                        "accessor " + std::to_string(index) + " must hold floats or normalised integers");
        }
        values.resize(a->count * static_cast<std::size_t>(components));
        const std::size_t size = static_cast<std::size_t>(gltf::GetComponentSizeInBytes(type));
        for (std::size_t i = 0; i < a->count; ++i) {
            for (int c = 0; c < components; ++c) {
                // Elements are `stride` bytes apart and components are packed within one: with
                // floats and a stride of 16, component 1 of element 2 is at 2 * 16 + 4 = 36 bytes
                // from the base.
                const std::uint8_t* p = base + i * stride + static_cast<std::size_t>(c) * size;
                float v = 0;
                switch (type) {
                    case TINYGLTF_COMPONENT_TYPE_FLOAT:
                        // Copied rather than read through a float pointer, because the file's
                        // offsets need not be aligned for one.
                        std::memcpy(&v, p, 4);
                        break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                        v = *p / 255.0f;
                        break;
                    case TINYGLTF_COMPONENT_TYPE_BYTE:
                        // Signed bytes reach -128, and -128 / 127 is slightly below -1, so the
                        // result is clamped. The 16-bit case below has the same extra value.
                        v = std::max(static_cast<std::int8_t>(*p) / 127.0f, -1.0f);
                        break;
                    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
                        std::uint16_t u;
                        std::memcpy(&u, p, 2);
                        v = u / 65535.0f;
                        break;
                    }
                    case TINYGLTF_COMPONENT_TYPE_SHORT: {
                        std::int16_t s;
                        std::memcpy(&s, p, 2);
                        v = std::max(s / 32767.0f, -1.0f);
                        break;
                    }
                    default:
                        return Fail(where,
                                    "accessor " + std::to_string(index) + " has an unusable component type");
                }
                // Stopping NaN and infinity here lets the bounds and the key time checks further
                // on compare numbers plainly.
                if (!Finite(v))
                    return Fail(where,
                                "accessor " + std::to_string(index) + " holds a number that is not finite");
                values[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = v;
            }
        }
        return true;
    }

    // The integer counterpart of Floats, used for joint numbers and vertex indices. Values are
    // widened to 32 bits and kept as they are, with no scaling; their range is left to the caller,
    // who knows what they index.
    bool Uints(int index, int components, std::vector<std::uint32_t>& values, const std::string& where) {
        const gltf::Accessor* a = nullptr;
        const std::uint8_t* base = nullptr;
        std::size_t stride = 0;
        if (!View(index, components, where, a, base, stride)) return false;
        const int type = a->componentType;
        if (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE && type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
            type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT) {
            return Fail(where, "accessor " + std::to_string(index) + " must hold unsigned integers");
        }
        values.resize(a->count * static_cast<std::size_t>(components));
        const std::size_t size = static_cast<std::size_t>(gltf::GetComponentSizeInBytes(type));
        for (std::size_t i = 0; i < a->count; ++i) {
            for (int c = 0; c < components; ++c) {
                const std::uint8_t* p = base + i * stride + static_cast<std::size_t>(c) * size;
                std::uint32_t v = 0;
                // The type check above leaves only sizes 1, 2 and 4, so the last branch is the
                // 32-bit one.
                if (size == 1) {
                    v = *p;
                } else if (size == 2) {
                    std::uint16_t u;
                    std::memcpy(&u, p, 2);
                    v = u;
                } else {
                    std::memcpy(&v, p, 4);
                }
                values[i * static_cast<std::size_t>(components) + static_cast<std::size_t>(c)] = v;
            }
        }
        return true;
    }

    // Resolves an accessor through its buffer view to a start address and a stride, and is the one
    // place where the file's offsets are checked for Floats and Uints. On success there is at
    // least one element and the last one ends inside the view. `base` points into file_, so it is
    // valid only while the parsed file is.
    bool View(int index, int components, const std::string& where, const gltf::Accessor*& a,
              const std::uint8_t*& base, std::size_t& stride) {
        const std::string what = "accessor " + std::to_string(index);
        if (index < 0 || static_cast<std::size_t>(index) >= file_.accessors.size()) {
            return Fail(where, "no accessor " + std::to_string(index));
        }
        a = &file_.accessors[static_cast<std::size_t>(index)];
        // A sparse accessor keeps replacement values in a separate place that Floats and Uints do
        // not look at, so accepting one would give wrong numbers.
        if (a->sparse.isSparse) return Fail(where, what + " is sparse, which models here may not be");
        if (gltf::GetNumComponentsInType(static_cast<std::uint32_t>(a->type)) != components) {
            return Fail(
                where, what + " has " +
                           std::to_string(gltf::GetNumComponentsInType(static_cast<std::uint32_t>(a->type))) +
                           " components per element, not " + std::to_string(components));
        }
        const int componentSize = gltf::GetComponentSizeInBytes(static_cast<std::uint32_t>(a->componentType));
        if (componentSize <= 0) return Fail(where, what + " has an unknown component type");
        if (a->bufferView < 0 || static_cast<std::size_t>(a->bufferView) >= file_.bufferViews.size()) {
            return Fail(where, what + " has no buffer view");
        }
        const gltf::BufferView& view = file_.bufferViews[static_cast<std::size_t>(a->bufferView)];
        if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= file_.buffers.size()) {
            return Fail(where, what + ": its buffer view names no buffer");
        }
        const std::vector<unsigned char>& buffer = file_.buffers[static_cast<std::size_t>(view.buffer)].data;
        const std::size_t element =
            static_cast<std::size_t>(componentSize) * static_cast<std::size_t>(components);
        // A stride of 0 means the elements follow one another directly: three floats are then 12
        // bytes apart.
        stride = view.byteStride ? view.byteStride : element;
        if (view.byteStride && view.byteStride < element)
            return Fail(where, what + ": its stride is shorter than one element");
        // An empty accessor would wrap `count - 1` below. Refusing it also means callers get at
        // least one value, which Animations relies on when it takes the last key time.
        if (a->count == 0) return Fail(where, what + " is empty");
        // Sums in 64 bits cannot wrap: every term is below 2^32 times 2^8.
        const std::uint64_t start = static_cast<std::uint64_t>(view.byteOffset) + a->byteOffset;
        // The last element needs only its own bytes, not a whole stride: three 12-byte elements
        // with a stride of 16 end at 2 * 16 + 12 = 44, not 48. Interleaved data would fail the
        // check otherwise.
        const std::uint64_t end = start + static_cast<std::uint64_t>(stride) * (a->count - 1) + element;
        // Two things are tested: the view must lie in its buffer, and the accessor in its view.
        // The length is compared with what is left after the offset, which cannot wrap once the
        // offset itself has passed.
        if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset ||
            a->byteOffset > view.byteLength ||
            end > static_cast<std::uint64_t>(view.byteOffset) + view.byteLength) {
            return Fail(where, what + " reaches past the end of its buffer");
        }
        base = buffer.data() + start;
        return true;
    }

    // ---- nodes ---------------------------------------------------------------------------------------

    bool Nodes() {
        // glTF lists only children, so the links are turned round into parents_, where -1 marks a
        // root. The checks leave a set of plain trees, which World and Skin need in order to walk
        // upwards.
        const std::size_t n = file_.nodes.size();
        parents_.assign(n, -1);
        locals_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const gltf::Node& node = file_.nodes[i];
            for (int child : node.children) {
                if (child < 0 || static_cast<std::size_t>(child) >= n ||
                    static_cast<std::size_t>(child) == i) {
                    return Fail("node " + std::to_string(i), "names a child that is not another node");
                }
                // A node listed twice by the same parent is caught here as well, since its entry
                // is already set the second time.
                if (parents_[static_cast<std::size_t>(child)] >= 0) {
                    return Fail("node " + std::to_string(child), "has two parents");
                }
                parents_[static_cast<std::size_t>(child)] = static_cast<int>(i);
            }
            if (!Local(node, locals_[i]))
                return Fail("node " + std::to_string(i), "has a transform that is not finite");
        }
        // Without this check the upward walks in World and Skin would never end. With two nodes
        // that are each other's parent, the third step exceeds the count of 2 and the file is
        // refused.
        for (std::size_t i = 0; i < n; ++i) {  // a parent chain longer than the node count is a cycle
            std::size_t steps = 0;
            for (int p = parents_[i]; p >= 0; p = parents_[static_cast<std::size_t>(p)]) {
                if (++steps > n) return Fail("node " + std::to_string(i), "is its own ancestor");
            }
        }
        return true;
    }

    static bool Local(const gltf::Node& node, JointTransform& out) {
        // A node gives either a matrix or separate translation, rotation and scale; a full matrix
        // takes precedence. Parts the node leaves out keep the defaults of `out`.
        if (node.matrix.size() == 16) {
            glm::mat4 m;
            // Both glTF and glm store matrices column by column, so the numbers are copied in
            // order.
            for (int k = 0; k < 16; ++k)
                glm::value_ptr(m)[k] = static_cast<float>(node.matrix[static_cast<std::size_t>(k)]);
            glm::vec3 skew;
            glm::vec4 perspective;
            // The matrix is mirrored before it is split, so the parts come out left-handed
            // already. Skew and perspective are dropped, because a JointTransform is filled with
            // only the other three. A matrix that cannot be taken apart makes the call fail.
            if (!glm::decompose(Mirror(m), out.Scale, out.Rotation, out.Translation, skew, perspective))
                return false;
        } else {
            if (node.translation.size() == 3) {
                out.Translation = Mirror(Vec3(node.translation[0], node.translation[1], node.translation[2]));
            }
            if (node.rotation.size() == 4) {
                // glTF writes a quaternion as x, y, z, w, while this constructor takes w first,
                // hence the index 3 in front.
                out.Rotation =
                    Mirror(Quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                                static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2])));
                const float length = glm::length(out.Rotation);
                // Written as a negated comparison so that NaN is refused along with zero; neither
                // could be normalised by the division below.
                if (!(length > 0) || !std::isfinite(length)) return false;
                out.Rotation /= length;
            }
            // Scale runs along the axes and has no direction, so mirroring z leaves it unchanged.
            if (node.scale.size() == 3) out.Scale = Vec3(node.scale[0], node.scale[1], node.scale[2]);
        }
        const auto finite = [](Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); };
        return finite(out.Translation) && finite(out.Scale) && Finite(out.Rotation.w);
    }

    // Multiplies each ancestor's matrix in from the left while walking up, giving root * ... *
    // node in left-handed space. The walk ends because Nodes has refused cycles; -1 gives the
    // identity.
    glm::mat4 World(int node) const {
        glm::mat4 m(1);
        for (int p = node; p >= 0; p = parents_[static_cast<std::size_t>(p)])
            m = ToMatrix(locals_[static_cast<std::size_t>(p)]) * m;
        return m;
    }

    // ---- images and materials -----------------------------------------------------------------------

    bool Images() {
        // One texture is stored per image, in the file's order, so an image's index in the file is
        // also its index in out_.Textures. Materials depends on that.
        for (std::size_t i = 0; i < file_.images.size(); ++i) {
            const gltf::Image& image = file_.images[i];
            host::TextureData t;
            // Names follow the pattern of the meshes: an unnamed first image of "models/a.glb"
            // becomes "models/a.glb#image0".
            t.Name = name_ + "#" + (image.name.empty() ? "image" + std::to_string(i) : image.name);
            t.Width = image.width;
            t.Height = image.height;
            t.Pixels = image.image;
            // An image that did not go through LoadImage has no pixels here, or not four bytes for
            // each, and is refused.
            if (t.Width <= 0 || t.Height <= 0 ||
                t.Pixels.size() !=
                    static_cast<std::size_t>(t.Width) * static_cast<std::size_t>(t.Height) * 4) {
                return Fail("image " + std::to_string(i), "is not an embedded PNG");
            }
            out_.Textures.push_back(std::move(t));
        }
        return true;
    }

    bool Materials() {
        for (std::size_t i = 0; i < file_.materials.size(); ++i) {
            const gltf::Material& m = file_.materials[i];
            ModelMaterial material;
            material.Name = m.name;
            const std::vector<double>& c = m.pbrMetallicRoughness.baseColorFactor;
            // Without four factors the material keeps its default base colour.
            if (c.size() == 4) {
                material.BaseColor = {static_cast<float>(c[0]), static_cast<float>(c[1]),
                                      static_cast<float>(c[2]), static_cast<float>(c[3])};
            }
            const int texture = m.pbrMetallicRoughness.baseColorTexture.index;
            if (texture >= 0) {
                if (static_cast<std::size_t>(texture) >= file_.textures.size()) {
                    return Fail("material " + Quoted(m.name), "names no texture of the file");
                }
                // A material names a texture, and the texture in turn names an image. Only the
                // image index is kept, and it can be used directly on out_.Textures.
                const int source = file_.textures[static_cast<std::size_t>(texture)].source;
                if (source < 0 || static_cast<std::size_t>(source) >= out_.Textures.size()) {
                    return Fail("material " + Quoted(m.name), "its texture names no image of the file");
                }
                material.Texture = source;
            }
            out_.Materials.push_back(std::move(material));
        }
        return true;
    }

    // ---- the skin --------------------------------------------------------------------------------------

    bool Skin() {
        // A model without a skin is valid. jointOfNode_ and remap_ then stay empty, and Animations
        // takes an empty jointOfNode_ to mean that no node is a joint.
        if (file_.skins.empty()) return true;
        if (file_.skins.size() > 1)
            return Fail("", "has " + std::to_string(file_.skins.size()) + " skins; a model has one");
        const gltf::Skin& skin = file_.skins[0];
        const std::size_t n = skin.joints.size();
        if (n == 0 || n > kMaxJointsPerSkin) {
            return Fail("skin", "needs 1 to " + std::to_string(kMaxJointsPerSkin) + " joints, not " +
                                    std::to_string(n));
        }
        // The reverse of skin.joints: the joint number for each node, or -1 for nodes that are not
        // joints. It also exposes a node listed as two joints, which would make that number
        // ambiguous.
        std::vector<int> jointOfNode(file_.nodes.size(), -1);
        for (std::size_t j = 0; j < n; ++j) {
            const int node = skin.joints[j];
            if (node < 0 || static_cast<std::size_t>(node) >= file_.nodes.size() ||
                jointOfNode[static_cast<std::size_t>(node)] >= 0) {
                return Fail("skin", "joint " + std::to_string(j) + " is not a node of its own");
            }
            jointOfNode[static_cast<std::size_t>(node)] = static_cast<int>(j);
        }
        // Each joint's parent joint is its nearest ancestor among the joints; order them by depth so that
        // parents come first.
        std::vector<int> parentJoint(n, -1);
        std::vector<int> depth(n, 0);
        std::vector<int> aboveRoot(n, -1);  // the node just above a root joint
        for (std::size_t j = 0; j < n; ++j) {
            int p = parents_[static_cast<std::size_t>(skin.joints[j])];
            // Nodes between a joint and its parent joint are stepped over. The first one passed is
            // remembered in case no joint follows: for a root joint under a plain "Armature" node,
            // aboveRoot ends up as that node. If a joint is found after all, the note is erased.
            while (p >= 0 && jointOfNode[static_cast<std::size_t>(p)] < 0) {
                if (aboveRoot[j] < 0) aboveRoot[j] = p;
                p = parents_[static_cast<std::size_t>(p)];
            }
            if (p >= 0) {
                parentJoint[j] = jointOfNode[static_cast<std::size_t>(p)];
                aboveRoot[j] = -1;
            }
        }
        for (std::size_t j = 0; j < n; ++j) {
            // Depth is the number of joints above: 0 for a root, 1 for its children.
            for (int p = parentJoint[j]; p >= 0; p = parentJoint[static_cast<std::size_t>(p)]) ++depth[j];
        }
        order_.resize(n);
        for (std::size_t j = 0; j < n; ++j) order_[j] = static_cast<int>(j);
        // A stable sort keeps the file's order among joints of equal depth. With depths 1, 2, 0
        // for joints 0, 1, 2, order_ becomes 2, 0, 1.
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            return depth[static_cast<std::size_t>(a)] < depth[static_cast<std::size_t>(b)];
        });
        // The inverse of order_: in the example above remap_ becomes 1, 2, 0, so old joint 0 is
        // now joint 1. Anything from the file that names a joint has to pass through it.
        remap_.assign(n, 0);
        for (std::size_t k = 0; k < n; ++k) remap_[static_cast<std::size_t>(order_[k])] = static_cast<int>(k);

        // When the skin gives no matrices they are the identity, as glTF defines.
        std::vector<glm::mat4> inverseBind(n, glm::mat4(1));
        if (skin.inverseBindMatrices >= 0) {
            std::vector<float> values;
            if (!Floats(skin.inverseBindMatrices, 16, values, "skin's inverse bind matrices")) return false;
            if (values.size() != n * 16) return Fail("skin", "needs one inverse bind matrix per joint");
            for (std::size_t j = 0; j < n; ++j) {
                glm::mat4 m;
                std::memcpy(glm::value_ptr(m), &values[j * 16], sizeof(float) * 16);
                inverseBind[j] = Mirror(m);
            }
        }
        Skeleton& s = out_.Skeleton;
        // The parallel arrays of the skeleton are filled in the new order, while `j` still
        // addresses the file's own tables. Parents are translated too, so a joint's parent has a
        // lower index than the joint itself and one forward pass can build poses.
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t j = static_cast<std::size_t>(order_[k]);
            const int node = skin.joints[j];
            const std::string& nodeName = file_.nodes[static_cast<std::size_t>(node)].name;
            s.JointNames.push_back(nodeName.empty() ? "joint" + std::to_string(j) : nodeName);
            s.Parents.push_back(parentJoint[j] < 0 ? -1 : remap_[static_cast<std::size_t>(parentJoint[j])]);
            s.Rest.push_back(locals_[static_cast<std::size_t>(node)]);
            s.InverseBind.push_back(inverseBind[j]);
            // Nodes above a root joint are not part of the skeleton, so their combined transform
            // is stored with that joint. Joints with a parent joint, and roots with nothing above
            // them, get the identity.
            s.RootParent.push_back(parentJoint[j] < 0 && aboveRoot[j] >= 0 ? World(aboveRoot[j])
                                                                           : glm::mat4(1));
        }
        // Kept for Animations, whose channels name nodes. The numbers in it are still the file's
        // joint numbers, not the new ones.
        jointOfNode_ = std::move(jointOfNode);
        return true;
    }

    // ---- meshes -----------------------------------------------------------------------------------------

    bool Meshes() {
        // In glTF the node, not the mesh, names the skin, so a mesh counts as skinned as soon as
        // one node uses it with a skin. Index 0 is the only one possible, as Skin() allows a
        // single skin. The meshes themselves are read in their own space, without the node's
        // transform.
        std::vector<bool> skinned(file_.meshes.size(), false);
        for (const gltf::Node& node : file_.nodes) {
            if (node.mesh < 0) continue;
            if (static_cast<std::size_t>(node.mesh) >= file_.meshes.size())
                return Fail("node " + Quoted(node.name), "names no mesh of the file");
            if (node.skin >= 0) {
                if (node.skin != 0 || file_.skins.empty())
                    return Fail("node " + Quoted(node.name), "names no skin of the file");
                skinned[static_cast<std::size_t>(node.mesh)] = true;
            }
        }
        for (std::size_t i = 0; i < file_.meshes.size(); ++i) {
            if (!Mesh(file_.meshes[i], i, skinned[i])) return false;
        }
        return true;
    }

    // Joins the primitives of one glTF mesh into shared vertex and index arrays, with one index
    // range and material for each. The vertex arrays must stay equally long at the end of each
    // round, since one index addresses them together. `f` and `u` are scratch space that each read
    // overwrites.
    bool Mesh(const gltf::Mesh& mesh, std::size_t index, bool skinned) {
        host::MeshData out;
        out.Name = name_ + "#" + (mesh.name.empty() ? "mesh" + std::to_string(index) : mesh.name);
        const std::string where = "mesh " + Quoted(mesh.name.empty() ? std::to_string(index) : mesh.name);
        bool anyNormals = false, anyUvs = false;
        std::vector<float> f;
        std::vector<std::uint32_t> u;
        for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
            const gltf::Primitive& prim = mesh.primitives[p];
            const std::string at = where + " primitive " + std::to_string(p);
            if (prim.mode != TINYGLTF_MODE_TRIANGLES) return Fail(at, "is not a list of triangles");
            const auto attribute = [&](const char* key) {
                const auto it = prim.attributes.find(key);
                return it == prim.attributes.end() ? -1 : it->second;
            };
            const int position = attribute("POSITION");
            if (position < 0) return Fail(at, "has no POSITION");
            if (!Floats(position, 3, f, at + " POSITION")) return false;
            // The number of vertices from earlier primitives. It shifts this primitive's indices
            // into the joined arrays.
            const std::size_t base = out.Positions.size();
            const std::size_t count = f.size() / 3;
            // Indices are 32 bits wide, so the vertex count must not outgrow them.
            if (base + count > std::numeric_limits<std::uint32_t>::max())
                return Fail(at, "has too many vertices");
            for (std::size_t v = 0; v < count; ++v)
                out.Positions.push_back(ToFloat3(Mirror(Vec3(f[v * 3], f[v * 3 + 1], f[v * 3 + 2]))));
            if (const int normal = attribute("NORMAL"); normal >= 0) {
                if (!Floats(normal, 3, f, at + " NORMAL") || !SameCount(f.size() / 3, count, at + " NORMAL"))
                    return false;
                for (std::size_t v = 0; v < count; ++v)
                    out.Normals.push_back(ToFloat3(Mirror(Vec3(f[v * 3], f[v * 3 + 1], f[v * 3 + 2]))));
                anyNormals = true;
            } else {
                // A primitive without normals gets an upward one per vertex to keep the array in
                // step with the positions. If no primitive has any, the filler is thrown away at
                // the end.
                out.Normals.resize(base + count, host::Float3{0, 1, 0});
            }
            if (const int uv = attribute("TEXCOORD_0"); uv >= 0) {
                if (!Floats(uv, 2, f, at + " TEXCOORD_0") ||
                    !SameCount(f.size() / 2, count, at + " TEXCOORD_0"))
                    return false;
                for (std::size_t v = 0; v < count; ++v) out.Uvs.push_back({f[v * 2], f[v * 2 + 1]});
                anyUvs = true;
            } else {
                // Filler for the same reason as with the normals; it is dropped again when no
                // primitive brings texture coordinates.
                out.Uvs.resize(base + count);
            }
            if (skinned) {
                const int joints = attribute("JOINTS_0"), weights = attribute("WEIGHTS_0");
                if (joints < 0 || weights < 0) return Fail(at, "is skinned but lacks JOINTS_0 or WEIGHTS_0");
                if (!Uints(joints, 4, u, at + " JOINTS_0") ||
                    !SameCount(u.size() / 4, count, at + " JOINTS_0"))
                    return false;
                if (!Floats(weights, 4, f, at + " WEIGHTS_0") ||
                    !SameCount(f.size() / 4, count, at + " WEIGHTS_0"))
                    return false;
                for (std::size_t v = 0; v < count; ++v) {
                    std::array<std::uint16_t, 4> j{};
                    for (std::size_t k = 0; k < 4; ++k) {
                        const std::uint32_t joint = u[v * 4 + k];
                        // Exporters may leave any number in a slot that has no weight, so a joint
                        // outside the skin is an error only when its weight is not zero. An unused
                        // slot of that kind stays at joint 0.
                        if (joint >= remap_.size()) {
                            if (f[v * 4 + k] != 0)
                                return Fail(at + " JOINTS_0", "names joint " + std::to_string(joint) +
                                                                  " of a skin of " +
                                                                  std::to_string(remap_.size()));
                            continue;
                        }
                        // Vertices store the new joint number, matching the order of the inverse
                        // bind matrices copied from the skeleton below.
                        j[k] = static_cast<std::uint16_t>(remap_[joint]);
                    }
                    out.Joints.push_back(j);
                    out.Weights.push_back({f[v * 4], f[v * 4 + 1], f[v * 4 + 2], f[v * 4 + 3]});
                }
            }
            host::MeshPrimitive range;
            range.FirstIndex = static_cast<std::uint32_t>(out.Indices.size());
            range.Material = prim.material;
            // A negative material means the primitive has none and is passed on as it is; only an
            // index past the end is refused.
            if (prim.material >= 0 && static_cast<std::size_t>(prim.material) >= out_.Materials.size()) {
                return Fail(at, "names no material of the file");
            }
            if (prim.indices >= 0) {
                if (!Uints(prim.indices, 1, u, at + " indices")) return false;
            } else {
                // Without an index list the vertices form triangles in the order they come, so the
                // list 0, 1, 2, ... is written out and handled like a given one.
                u.resize(count);
                for (std::size_t v = 0; v < count; ++v) u[v] = static_cast<std::uint32_t>(v);
            }
            if (u.size() % 3 != 0)
                return Fail(at, std::to_string(u.size()) + " indices do not make whole triangles");
            for (std::uint32_t i : u) {
                // Checked against this primitive's own count before the shift; otherwise a bad
                // index could land on a vertex of another primitive. With 4 earlier vertices,
                // index 2 becomes 6. The order within a triangle is kept, because flipping z
                // together with the handedness leaves its winding as seen unchanged.
                if (i >= count)
                    return Fail(at, "index " + std::to_string(i) + " is past its " + std::to_string(count) +
                                        " vertices");
                out.Indices.push_back(static_cast<std::uint32_t>(base) + i);
            }
            range.IndexCount = static_cast<std::uint32_t>(u.size());
            out.Primitives.push_back(range);
        }
        // Reached with no vertices only when the mesh lists no primitives, as View refuses empty
        // accessors. The bounds below need a first vertex.
        if (out.Positions.empty()) return Fail(where, "has no triangles");
        if (!anyNormals) out.Normals.clear();
        if (!anyUvs) out.Uvs.clear();
        if (skinned) {
            // Each skinned mesh carries its own copy of the joint matrices and parents, in the
            // same new order as its vertices' joints.
            for (const glm::mat4& m : out_.Skeleton.InverseBind) out.InverseBindMatrices.push_back(ToHost(m));
            out.JointParents = out_.Skeleton.Parents;
        }
        // Starting from a real vertex rather than zero keeps the origin out of the box when the
        // mesh lies away from it.
        out.BoundsMin = out.BoundsMax = out.Positions.front();
        for (const host::Float3& p : out.Positions) {
            out.BoundsMin = {std::min(out.BoundsMin.X, p.X), std::min(out.BoundsMin.Y, p.Y),
                             std::min(out.BoundsMin.Z, p.Z)};
            out.BoundsMax = {std::max(out.BoundsMax.X, p.X), std::max(out.BoundsMax.Y, p.Y),
                             std::max(out.BoundsMax.Z, p.Z)};
        }
        out_.Meshes.push_back(std::move(out));
        return true;
    }

    // Attributes of one primitive describe the same vertices, so their lengths must match that of
    // POSITION exactly.
    bool SameCount(std::size_t got, std::size_t want, const std::string& where) {
        if (got == want) return true;
        return Fail(where,
                    "has " + std::to_string(got) + " entries for " + std::to_string(want) + " vertices");
    }

    static host::Float3 ToFloat3(Vec3 v) { return {v.x, v.y, v.z}; }

    // ---- animations ------------------------------------------------------------------------------------

    bool Animations() {
        for (std::size_t i = 0; i < file_.animations.size(); ++i) {
            const gltf::Animation& a = file_.animations[i];
            // An animation yields a clip even when none of its channels concern the skeleton; such
            // a clip has no channels and keeps its default duration.
            SkeletalClip clip;
            clip.Name = a.name.empty() ? "clip" + std::to_string(i) : a.name;
            const std::string where = "animation " + Quoted(clip.Name);
            for (std::size_t c = 0; c < a.channels.size(); ++c) {
                const gltf::AnimationChannel& ch = a.channels[c];
                const std::string at = where + " channel " + std::to_string(c);
                if (ch.target_path == "weights") continue;  // morph targets are not drawn
                if (ch.target_node < 0 || static_cast<std::size_t>(ch.target_node) >= file_.nodes.size()) {
                    return Fail(at, "targets no node of the file");
                }
                // Two steps lead from a node to the number stored: node to the file's joint, then
                // remap_ to the new one. If node 5 is joint 0 and remap_[0] is 1, the channel
                // drives joint 1.
                const int joint =
                    jointOfNode_.empty() ? -1 : jointOfNode_[static_cast<std::size_t>(ch.target_node)];
                if (joint < 0) continue;  // only the skeleton is animated
                if (ch.sampler < 0 || static_cast<std::size_t>(ch.sampler) >= a.samplers.size())
                    return Fail(at, "names no sampler");
                const gltf::AnimationSampler& s = a.samplers[static_cast<std::size_t>(ch.sampler)];
                ClipChannel out;
                out.Joint = remap_[static_cast<std::size_t>(joint)];
                int components = 3;
                if (ch.target_path == "translation") {
                    out.Path = ClipPath::Translation;
                } else if (ch.target_path == "rotation") {
                    out.Path = ClipPath::Rotation;
                    components = 4;
                } else if (ch.target_path == "scale") {
                    out.Path = ClipPath::Scale;
                } else {
                    return Fail(at, "animates " + Quoted(ch.target_path));
                }
                if (s.interpolation == "STEP") {
                    out.Interpolation = ClipInterpolation::Step;
                } else if (s.interpolation == "CUBICSPLINE") {
                    // Each interpolation name is matched exactly; an empty one counts as linear,
                    // which is glTF's default.
                    out.Interpolation = ClipInterpolation::CubicSpline;
                } else if (s.interpolation == "LINEAR" || s.interpolation.empty()) {
                    out.Interpolation = ClipInterpolation::Linear;
                } else {
                    return Fail(at, "has the interpolation " + Quoted(s.interpolation));
                }
                std::vector<float> values;
                if (!Floats(s.input, 1, out.Times, at + " times") ||
                    !Floats(s.output, components, values, at + " values"))
                    return false;
                for (std::size_t k = 0; k < out.Times.size(); ++k) {
                    // Times must rise strictly. Two equal keys would leave an interval of zero
                    // length, by which interpolation could not divide.
                    if (out.Times[k] < 0 || (k > 0 && !(out.Times[k] > out.Times[k - 1])))
                        return Fail(at, "key times must rise from 0 or later");
                }
                // A cubic spline key holds three entries: the incoming tangent, the value and the
                // outgoing tangent. Four keys therefore need 12 values, against 4 for the other
                // two kinds.
                const std::size_t perKey = out.Interpolation == ClipInterpolation::CubicSpline ? 3 : 1;
                if (values.size() / static_cast<std::size_t>(components) != out.Times.size() * perKey) {
                    return Fail(at, "has " +
                                        std::to_string(values.size() / static_cast<std::size_t>(components)) +
                                        " values for " + std::to_string(out.Times.size()) + " key times");
                }
                for (std::size_t k = 0; k < values.size() / static_cast<std::size_t>(components); ++k) {
                    const float* v = &values[k * static_cast<std::size_t>(components)];
                    if (components == 3) {
                        // Follows the same mirroring as the rest pose: translations flip z and
                        // scales stay. Spline tangents take the same signs, since flipping a sign
                        // carries over to a curve's slope.
                        out.Values.push_back(out.Path == ClipPath::Translation ? Vec4(v[0], v[1], -v[2], 0)
                                                                               : Vec4(v[0], v[1], v[2], 0));
                    } else {
                        // The rotation counterpart of Mirror(Quat), but stored in the file's order
                        // x, y, z, w. The length is not normalised here.
                        out.Values.push_back(Vec4(-v[0], -v[1], v[2], v[3]));
                    }
                }
                // Times are not empty and rise, so the last is the largest. The clip lasts as long
                // as its longest channel: ends at 1.5 and 2.0 give 2.0.
                clip.Duration = std::max(clip.Duration, out.Times.back());
                clip.Channels.push_back(std::move(out));
            }
            out_.Clips.push_back(std::move(clip));
        }
        return true;
    }

    // Held by reference, like out_, so both must outlive the Reader.
    const gltf::Model& file_;
    std::string name_;
    Model& out_;
    std::string error_;
    // Indexed by node, as are locals_ and jointOfNode_; order_ and remap_ are indexed by joint.
    std::vector<int> parents_;
    std::vector<JointTransform> locals_;
    std::vector<int> jointOfNode_;
    std::vector<int> order_;  // skin joint index by new index
    std::vector<int> remap_;  // new index by skin joint index
};

}  // namespace

// Parses into local objects and moves the result out only at the end, so `out` keeps its former
// contents when false is returned.
bool ParseGlb(std::span<const std::uint8_t> bytes, const std::string& name, Model& out, std::string& error) {
    // The glTF binary header is 12 bytes long and starts with these four letters. The length is
    // tested first so that the comparison has bytes to read.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "glTF", 4) != 0) {
        error = name + ": not a glTF binary file";
        return false;
    }
    // tinygltf takes the length as an unsigned int, and a larger one would be cut short by the
    // cast below.
    if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
        error = name + ": too large";
        return false;
    }
    gltf::TinyGLTF loader;
    gltf::Model file;
    // Registered before loading, because images are decoded during the load. The pointer to `file`
    // is how LoadImage reaches the buffers for its range check.
    loader.SetImageLoader(LoadImage, &file);
    std::string err, warn;
    bool ok = false;
    // Turns an exception from the parser into an ordinary failure, so callers have only the return
    // value and `error` to deal with.
    try {
        ok = loader.LoadBinaryFromMemory(&file, &err, &warn, bytes.data(),
                                         static_cast<unsigned int>(bytes.size()));
    } catch (const std::exception& e) {  // the JSON reader's own faults
        err = e.what();
    }
    if (!ok) {
        while (!err.empty() && err.back() == '\n') err.pop_back();
        // Closing newlines are already gone, so the remaining ones separate messages; semicolons
        // keep the whole text on one line.
        for (char& c : err) {
            if (c == '\n') c = ';';
        }
        error = name + ": not a readable glTF file (" + (err.empty() ? "no reason given" : err) + ")";
        return false;
    }
    Model model;
    Reader reader(file, name, model);
    if (!reader.Read()) {
        error = reader.Error();
        return false;
    }
    out = std::move(model);
    return true;
}

// The name is both the path under the content directory and the prefix for the names of meshes and
// textures. A failure at either step returns null, with the model's name put before the message.
std::shared_ptr<Model> Model::LoadAsset(AssetStore& store, const std::string& name, std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!ReadFileBytes(store.ContentDir() / name, bytes, error)) {
        error = "model " + Quoted(name) + ": " + error;
        return nullptr;
    }
    auto model = std::make_shared<Model>();
    if (!ParseGlb(bytes, name, *model, error)) {
        error = "model " + Quoted(name) + ": " + error;
        return nullptr;
    }
    return model;
}

std::shared_ptr<const host::MeshData> LoadMeshData(AssetStore& store, std::string_view name,
                                                   std::string& error) {
    // "models/a.glb#Body" asks for the mesh "Body" of that file, while a name without '#' takes
    // the whole string as the file and returns its first mesh. The model itself comes from the
    // store, not from a direct parse.
    const std::size_t hash = name.find('#');
    const std::string file(name.substr(0, hash));
    std::shared_ptr<Model> model = store.Get<Model>(file, error);
    if (!model) return nullptr;
    if (hash == std::string_view::npos) {
        if (model->Meshes.empty()) {
            error = "model " + Quoted(file) + " has no mesh";
            return nullptr;
        }
        // This shared pointer points at the mesh but shares ownership of the whole model, so the
        // mesh stays valid for as long as the caller holds it. The return at the end does the
        // same.
        return {model, &model->Meshes.front()};
    }
    const host::MeshData* mesh = model->FindMesh(name.substr(hash + 1));
    if (!mesh) {
        error = "model " + Quoted(file) + " has no mesh " + Quoted(name.substr(hash + 1));
        return nullptr;
    }
    return {model, mesh};
}

}  // namespace engine
