// Canvas quads and glyphs, in screen pixels (origin top-left, y down).
layout(location = 0) in vec2 a_Position;
layout(location = 1) in vec2 a_Uv;
layout(location = 2) in vec4 a_Color;
// x, y: the point in its quad's own frame, -1..1 from its centre (y down); z: its radial fill in turns,
// 2 when it is not filled radially.
layout(location = 3) in vec3 a_Sweep;

uniform vec2 u_Screen;

out vec2 v_Uv;
out vec4 v_Color;
out vec3 v_Sweep;

void main() {
    v_Uv = a_Uv;
    v_Color = a_Color;
    v_Sweep = a_Sweep;
    gl_Position = vec4(a_Position.x / u_Screen.x * 2.0 - 1.0, 1.0 - a_Position.y / u_Screen.y * 2.0, 0.0, 1.0);
}
