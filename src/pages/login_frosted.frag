#version 440
// The sign-in card's frosted glass: the blurred backdrop under translucent white, cut to the
// card's rounded outline.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 cardSize; // pixels
    float radius;  // pixels
    float tint;    // the white's alpha
};
layout(binding = 1) uniform sampler2D blurred;

void main()
{
    vec4 frosted = texture(blurred, qt_TexCoord0) * (1.0 - tint) + vec4(tint);
    // Distance to the rounded outline, antialiased over one pixel.
    vec2 p = abs(qt_TexCoord0 * cardSize - 0.5 * cardSize) - (0.5 * cardSize - vec2(radius));
    float d = length(max(p, 0.0)) + min(max(p.x, p.y), 0.0) - radius;
    fragColor = frosted * clamp(0.5 - d, 0.0, 1.0) * qt_Opacity;
}
