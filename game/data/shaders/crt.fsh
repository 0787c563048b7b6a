// The screen effect's fragment stage: the finished frame as if on a cathode-ray tube. Each part is switched by
// its "use" setting: radial distortion bends the picture, RGB separation shifts red and blue a pixel apart,
// scanlines darken every other row, noise flickers with the timer, and a border with rounded corners frames
// the screen (its corner size grows to about 2 while the screen switches off, which closes it to black).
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
uniform float uni_timer;             // microseconds

void main()
{
    vec2 uv = v_vTexcoord;
    if (uni_use_radial_distortion > 0.5) {
        vec2 centre = uv - 0.5;
        uv = 0.5 + centre * (1.0 + uni_radial_distortion_amount * dot(centre, centre));
    }
    vec2 screen = max(uni_crt_sizes.zw, vec2(1.0));
    vec2 texel = 1.0 / max(uni_crt_sizes.xy, vec2(1.0));
    vec4 colour = texture2D(qm_BaseTexture, uv);
    if (uni_use_RGB_separation > 0.5) {
        colour.r = texture2D(qm_BaseTexture, uv + vec2(texel.x, 0.0)).r;
        colour.b = texture2D(qm_BaseTexture, uv - vec2(texel.x, 0.0)).b;
    }
    colour *= v_vColour;
    if (uni_use_scanlines > 0.5) {
        float line = sin(uv.y * screen.y * 3.14159265);
        colour.rgb *= 0.8 + 0.2 * line * line;
    }
    if (uni_use_noise > 0.5) {
        float seed = dot(floor(uv * screen) + fract(uni_timer * 0.000001) * 97.0, vec2(12.9898, 78.233));
        float noise = fract(sin(seed) * 43758.5453);
        colour.rgb = mix(colour.rgb, vec3(noise), uni_noise_strength * 0.5);
    }
    colour.rgb *= uni_brightness;
    // Outside the bent picture is black.
    if (uv.x < 0.0 || uv.y < 0.0 || uv.x > 1.0 || uv.y > 1.0)
        colour.rgb = vec3(0.0);
    if (uni_use_border > 0.5) {
        float corner = uni_border_corner_size;
        vec2 q = abs(uv - 0.5) - vec2(0.5 - corner);
        float distance = length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - corner;
        colour.rgb *= clamp(-distance * uni_border_corner_smoothness, 0.0, 1.0);
    }
    gl_FragColor = colour;
}
