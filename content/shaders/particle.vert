// A particle system as camera-facing quads: particle gl_InstanceID of u_Count, born in turn over each cycle,
// thrown up from the system's origin in a cone and pulled down, shrinking and fading over its life.
uniform mat4 u_ViewProj;
uniform mat4 u_World;
uniform vec3 u_CameraRight;
uniform vec3 u_CameraUp;
uniform float u_Time;
uniform float u_Duration;
uniform float u_Looping;
uniform float u_Count;
uniform float u_Life;
uniform float u_Size;

out vec2 v_Corner;
out float v_Fade;

float Hash(float n) {
    return fract(sin(n * 12.9898) * 43758.5453);
}

void main() {
    float i = float(gl_InstanceID);
    float birth = i / u_Count * u_Duration;
    float age = u_Time - birth;
    if (u_Looping > 0.5 && age < 0.0) age += u_Duration;
    if (u_Looping > 0.5) age = mod(age, max(u_Duration, u_Life));
    float life = age / u_Life;
    // The quad as a triangle strip of four corners.
    vec2 corner = vec2(gl_VertexID == 1 || gl_VertexID == 3 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
    if (age < 0.0 || life >= 1.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);  // not alive: off the screen
        v_Corner = corner;
        v_Fade = 0.0;
        return;
    }
    float angle = Hash(i + 1.0) * 6.2831853;
    float spread = 0.35 + 0.65 * Hash(i + 7.0);
    vec3 velocity = vec3(cos(angle) * spread, 2.5 + 1.5 * Hash(i + 13.0), sin(angle) * spread);
    vec3 local = velocity * age + vec3(0.0, -2.0, 0.0) * age * age;
    vec3 centre = (u_World * vec4(local, 1.0)).xyz;
    float size = u_Size * (1.0 - 0.6 * life);
    vec3 position = centre + (u_CameraRight * corner.x + u_CameraUp * corner.y) * size;
    v_Corner = corner;
    v_Fade = 1.0 - life;
    gl_Position = u_ViewProj * vec4(position, 1.0);
}
