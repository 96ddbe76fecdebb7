// A vertical gradient from the camera's background colour overhead to a pale horizon.
uniform mat4 u_InverseViewProj;
uniform vec3 u_Zenith;
uniform vec3 u_Horizon;
uniform vec3 u_Ground;

in vec2 v_Uv;
in vec2 v_Ndc;

out vec4 o_Color;

void main() {
    vec4 far = u_InverseViewProj * vec4(v_Ndc, 1.0, 1.0);
    vec4 near = u_InverseViewProj * vec4(v_Ndc, -1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    vec3 sky = dir.y >= 0.0 ? mix(u_Horizon, u_Zenith, sqrt(dir.y)) : mix(u_Horizon, u_Ground, sqrt(-dir.y));
    o_Color = vec4(sky, 1.0);
}
