// Lit meshes and the shadow map: one instance per mesh draw (world matrix, tint, texture offset and scale,
// first skinning matrix). SKINNED poses vertices by up to four joints read from the frame's pose texture.
layout(location = 0) in vec3 a_Position;
layout(location = 1) in vec3 a_Normal;
layout(location = 2) in vec2 a_Uv;
layout(location = 3) in vec4 a_Joints;
layout(location = 4) in vec4 a_Weights;
layout(location = 5) in vec4 i_World0;
layout(location = 6) in vec4 i_World1;
layout(location = 7) in vec4 i_World2;
layout(location = 8) in vec4 i_World3;
layout(location = 9) in vec4 i_Color;
layout(location = 10) in vec4 i_UvTransform;  // offset xy, scale zw, as the material gives them
layout(location = 11) in float i_PoseFirst;

uniform mat4 u_ViewProj;
uniform mat4 u_LightViewProj;
#ifdef SKINNED
uniform sampler2D u_Pose;  // RGBA32F, four texels a matrix (its columns), 1024 texels a row
#endif

out vec3 v_WorldPos;
out vec3 v_Normal;
out vec2 v_Uv;
out vec4 v_Color;
out vec4 v_LightPos;

#ifdef SKINNED
mat4 PoseMatrix(float joint) {
    int first = (int(i_PoseFirst + 0.5) + int(joint + 0.5)) * 4;
    mat4 m;
    for (int c = 0; c < 4; ++c) {
        int texel = first + c;
        m[c] = texelFetch(u_Pose, ivec2(texel % 1024, texel / 1024), 0);
    }
    return m;
}
#endif

void main() {
    mat4 world = mat4(i_World0, i_World1, i_World2, i_World3);
    vec4 position = vec4(a_Position, 1.0);
    vec3 normal = a_Normal;
#ifdef SKINNED
    mat4 skin = PoseMatrix(a_Joints.x) * a_Weights.x + PoseMatrix(a_Joints.y) * a_Weights.y +
                PoseMatrix(a_Joints.z) * a_Weights.z + PoseMatrix(a_Joints.w) * a_Weights.w;
    position = skin * position;
    normal = mat3(skin) * normal;
#endif
    vec4 worldPos = world * position;
    v_WorldPos = worldPos.xyz;
    v_Normal = transpose(inverse(mat3(world))) * normal;
    // Uv (0,0) is the top-left of the picture; the material's offset and scale work from the bottom-left.
    vec2 fromBottom = vec2(a_Uv.x, 1.0 - a_Uv.y) * i_UvTransform.zw + i_UvTransform.xy;
    v_Uv = vec2(fromBottom.x, 1.0 - fromBottom.y);
    v_Color = i_Color;
    v_LightPos = u_LightViewProj * worldPos;
    gl_Position = u_ViewProj * worldPos;
}
