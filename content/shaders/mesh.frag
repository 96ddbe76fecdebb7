// A sun with a shadow map, hemisphere ambient, base colour times texture, distance fog towards the sky's
// horizon.
uniform sampler2D u_Texture;  // white when the material has none
uniform sampler2DShadow u_ShadowMap;
uniform vec3 u_ToSun;
uniform vec3 u_SunColor;
uniform vec3 u_SkyAmbient;
uniform vec3 u_GroundAmbient;
uniform vec3 u_CameraPos;
uniform vec3 u_FogColor;
uniform vec2 u_Fog;  // start and end distance
uniform float u_ShadowTexel;

in vec3 v_WorldPos;
in vec3 v_Normal;
in vec2 v_Uv;
in vec4 v_Color;
in vec4 v_LightPos;

out vec4 o_Color;

float Sunlight(float facing) {
    vec3 p = v_LightPos.xyz / v_LightPos.w * 0.5 + 0.5;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    // Steeper surfaces need a larger bias against acne.
    float bias = u_ShadowTexel * (1.0 + 2.0 * (1.0 - facing));
    float lit = 0.0;
    lit += texture(u_ShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * u_ShadowTexel, p.z - bias));
    lit += texture(u_ShadowMap, vec3(p.xy + vec2(0.5, -0.5) * u_ShadowTexel, p.z - bias));
    lit += texture(u_ShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * u_ShadowTexel, p.z - bias));
    lit += texture(u_ShadowMap, vec3(p.xy + vec2(0.5, 0.5) * u_ShadowTexel, p.z - bias));
    return lit * 0.25;
}

void main() {
    vec4 base = texture(u_Texture, v_Uv) * v_Color;
    vec3 n = normalize(v_Normal);
    float facing = dot(n, u_ToSun);
    float sun = facing > 0.0 ? facing * Sunlight(facing) : 0.0;
    vec3 ambient = mix(u_GroundAmbient, u_SkyAmbient, n.y * 0.5 + 0.5);
    vec3 lit = base.rgb * (ambient + u_SunColor * sun);
    float fog = clamp((distance(v_WorldPos, u_CameraPos) - u_Fog.x) / max(u_Fog.y - u_Fog.x, 0.001), 0.0, 1.0);
    o_Color = vec4(mix(lit, u_FogColor, fog * 0.85), base.a);
}
