// The screen effect's fragment stage: the finished frame as if on a cathode-ray tube. Each part is switched by
// its "use" setting (on above 0.5): radial distortion bends the picture, RGB separation takes red and blue one
// surface pixel to either side, scanlines darken every odd screen row, noise flickers with the timer, and a
// border with rounded corners frames the screen (its corner size grows to about 2 while the screen switches
// off, which closes it to black).
#version 120
varying vec2 v_vTexcoord;
varying vec4 v_vColour;

uniform sampler2D qm_BaseTexture;
uniform vec4 uni_crt_sizes;          // surface width and height, screen width and height, in pixels
uniform float uni_radial_distortion_amount;
uniform float uni_use_radial_distortion;
uniform float uni_use_border;
uniform float uni_use_RGB_separation;
uniform float uni_use_scanlines;
uniform float uni_use_noise;
uniform float uni_border_corner_size;
uniform float uni_border_corner_smoothness;
uniform float uni_brightness;
uniform float uni_noise_strength;
uniform float uni_timer;             // microseconds since the game started

void main()
{
    vec2 u = v_vTexcoord;
    if (uni_use_radial_distortion > 0.5) {
        vec2 centre = u - 0.5;
        u = 0.5 + centre * (1.0 + uni_radial_distortion_amount * dot(centre, centre));
    }
    vec4 colour = texture2D(qm_BaseTexture, u);
    if (uni_use_RGB_separation > 0.5) {
        vec2 shift = vec2(1.0 / max(uni_crt_sizes.x, 1.0), 0.0);
        colour.r = texture2D(qm_BaseTexture, u + shift).r;
        colour.b = texture2D(qm_BaseTexture, u - shift).b;
    }
    if (uni_use_scanlines > 0.5 && mod(floor(u.y * uni_crt_sizes.w), 2.0) >= 1.0)
        colour.rgb *= 0.75;
    if (uni_use_noise > 0.5) {
        // The timer is taken modulo a few seconds so its float keeps enough precision to animate.
        float phase = mod(uni_timer, 4096000.0) * 0.001;
        float h = fract(sin(dot(u * uni_crt_sizes.zw, vec2(12.9898, 78.233)) + phase) * 43758.5453);
        colour.rgb += (h - 0.5) * uni_noise_strength;
    }
    colour.rgb *= uni_brightness;
    if (uni_use_border > 0.5) {
        float k = uni_border_corner_size;
        vec2 q = abs(u - 0.5) - 0.5 + k;
        float d = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - k;
        colour.rgb *= clamp(-d * uni_border_corner_smoothness, 0.0, 1.0);
    }
    // Outside the bent picture is black.
    if (u.x < 0.0 || u.y < 0.0 || u.x > 1.0 || u.y > 1.0)
        colour.rgb = vec3(0.0);
    gl_FragColor = colour * v_vColour;
}
