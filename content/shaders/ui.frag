// Sprite (or font atlas: white, coverage in alpha) times tint; a radially filled quad keeps only the
// angle swept clockwise from its top.
uniform sampler2D u_Texture;

in vec2 v_Uv;
in vec4 v_Color;
in vec3 v_Sweep;

out vec4 o_Color;

const float kTurn = 6.28318530718;

void main() {
    if (v_Sweep.z < 1.0) {
        // 0 straight up, a quarter turn to the right (y is down in the quad's frame).
        float swept = atan(v_Sweep.x, -v_Sweep.y);
        if (swept < 0.0) swept += kTurn;
        if (swept >= v_Sweep.z * kTurn) discard;
    }
    o_Color = texture(u_Texture, v_Uv) * v_Color;
}
