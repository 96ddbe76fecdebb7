// A soft round spark.
uniform vec4 u_Color;

in vec2 v_Corner;
in float v_Fade;

out vec4 o_Color;

void main() {
    float r = dot(v_Corner, v_Corner);
    if (r > 1.0) discard;
    o_Color = vec4(u_Color.rgb, u_Color.a * v_Fade * (1.0 - r));
}
