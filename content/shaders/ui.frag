// Sprite (or font atlas: white, coverage in alpha) times tint.
uniform sampler2D u_Texture;

in vec2 v_Uv;
in vec4 v_Color;

out vec4 o_Color;

void main() {
    o_Color = texture(u_Texture, v_Uv) * v_Color;
}
