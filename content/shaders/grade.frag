// The colour grade: saturation -100 is grey, 0 leaves the picture as it is, 100 doubles the colour.
uniform sampler2D u_Scene;
uniform float u_Saturation;

in vec2 v_Uv;
in vec2 v_Ndc;

out vec4 o_Color;

void main() {
    vec4 c = texture(u_Scene, v_Uv);
    float luma = dot(c.rgb, vec3(0.2126, 0.7152, 0.0722));
    vec3 graded = u_Saturation == 0.0 ? c.rgb : clamp(mix(vec3(luma), c.rgb, 1.0 + u_Saturation / 100.0), 0.0, 1.0);
    o_Color = vec4(graded, 1.0);
}
