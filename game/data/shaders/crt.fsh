// The screen effect's fragment stage.
// least real: draws the picture unchanged; the effect (radial distortion, rounded border, RGB separation,
// scanlines, noise over time, brightness) replaces it. Every setting is read, so that the program keeps
// each uniform the controller looks up.
#version 120
varying vec2 v_vTexcoord;
varying vec4 v_vColour;

uniform sampler2D qm_BaseTexture;
uniform vec4 uni_crt_sizes;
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
uniform float uni_timer;

void main()
{
    vec4 colour = v_vColour * texture2D(qm_BaseTexture, v_vTexcoord);
    float settings = uni_crt_sizes.x + uni_crt_sizes.y + uni_crt_sizes.z + uni_crt_sizes.w
        + uni_radial_distortion_amount + uni_use_radial_distortion + uni_use_border + uni_use_RGB_separation
        + uni_use_scanlines + uni_use_noise + uni_border_corner_size + uni_border_corner_smoothness
        + uni_noise_strength + uni_timer;
    // Never true for the controller's settings; the compiler cannot know that.
    if (uni_brightness < -1.0e30)
        colour.rgb += vec3(settings);
    gl_FragColor = colour;
}
