#version 440
// The sign-in card's blurred backdrop, worked out at a quarter of the card's size (the blur
// holds nothing finer; the card samples it once per pixel). It mixes levels of the backdrop at 1/8,
// 1/16 and 1/32 of the card's size as a radius-64 fast blur mixes its downscaled levels; four taps
// around each point widen every level to the softness of that blur's own downscaling. The
// backdrop is drawn at a quarter of the card's size too, so those levels are its second to fourth,
// each the one before at half its size, as in a mipmap.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texel; // one pixel of the card, in texture coordinates
};
// The backdrop's second to fourth levels: each the level before at half its size.
layout(binding = 1) uniform sampler2D level1;
layout(binding = 2) uniform sampler2D level2;
layout(binding = 3) uniform sampler2D level3;

vec4 around(sampler2D level, float lod)
{
    vec2 d = 0.7 * exp2(lod) * texel;
    return 0.25 * (texture(level, qt_TexCoord0 + vec2(-d.x, -d.y))
                   + texture(level, qt_TexCoord0 + vec2(d.x, -d.y))
                   + texture(level, qt_TexCoord0 + vec2(-d.x, d.y))
                   + texture(level, qt_TexCoord0 + vec2(d.x, d.y)));
}

void main()
{
    fragColor = (0.2 * around(level1, 3.0) + 0.4 * around(level2, 4.0) + 0.4 * around(level3, 5.0)) * qt_Opacity;
}
