#version 440
// The sign-in card's frosted glass in one pass: the backdrop blurred, under translucent white,
// cut to the card's rounded outline. The blur mixes the backdrop's mipmap levels at 1/8, 1/16
// and 1/32 of its size as a radius-64 fast blur mixes its downscaled levels; four taps around
// each point widen every level to the softness of that blur's own downscaling.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 cardSize; // pixels
    float radius;  // pixels
    float tint;    // the white's alpha
    vec2 texel;    // one pixel of the backdrop, in texture coordinates
};
layout(binding = 1) uniform sampler2D backdrop;

vec4 level(float lod)
{
    vec2 d = 0.7 * exp2(lod) * texel;
    return 0.25 * (textureLod(backdrop, qt_TexCoord0 + vec2(-d.x, -d.y), lod)
                   + textureLod(backdrop, qt_TexCoord0 + vec2(d.x, -d.y), lod)
                   + textureLod(backdrop, qt_TexCoord0 + vec2(-d.x, d.y), lod)
                   + textureLod(backdrop, qt_TexCoord0 + vec2(d.x, d.y), lod));
}

void main()
{
    vec4 blurred = 0.2 * level(3.0) + 0.4 * level(4.0) + 0.4 * level(5.0);
    vec4 frosted = blurred * (1.0 - tint) + vec4(tint);
    // Distance to the rounded outline, antialiased over one pixel.
    vec2 p = abs(qt_TexCoord0 * cardSize - 0.5 * cardSize) - (0.5 * cardSize - vec2(radius));
    float d = length(max(p, 0.0)) + min(max(p.x, p.y), 0.0) - radius;
    fragColor = frosted * clamp(0.5 - d, 0.0, 1.0) * qt_Opacity;
}
