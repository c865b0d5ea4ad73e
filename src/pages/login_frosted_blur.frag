#version 440
// The sign-in card's blurred backdrop, worked out at a quarter of the card's size (the blur
// holds nothing finer; the card samples it once per pixel). It mixes mipmap levels at 1/8, 1/16
// and 1/32 of the card's size as a radius-64 fast blur mixes its downscaled levels; four taps
// around each point widen every level to the softness of that blur's own downscaling. The
// backdrop is drawn at a quarter of the card's size too, so those levels are its second to fourth.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texel; // one pixel of the card, in texture coordinates
};
layout(binding = 1) uniform sampler2D backdrop;

const float drawnAt = 2.0; // the backdrop's size is the card's divided by 2^drawnAt

vec4 level(float lod)
{
    vec2 d = 0.7 * exp2(lod) * texel;
    float l = lod - drawnAt;
    return 0.25 * (textureLod(backdrop, qt_TexCoord0 + vec2(-d.x, -d.y), l)
                   + textureLod(backdrop, qt_TexCoord0 + vec2(d.x, -d.y), l)
                   + textureLod(backdrop, qt_TexCoord0 + vec2(-d.x, d.y), l)
                   + textureLod(backdrop, qt_TexCoord0 + vec2(d.x, d.y), l));
}

void main()
{
    fragColor = (0.2 * level(3.0) + 0.4 * level(4.0) + 0.4 * level(5.0)) * qt_Opacity;
}
