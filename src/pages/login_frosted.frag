#version 440
// The rim of the sign-in card's frosted glass: the blurred backdrop under translucent white,
// cut to the card's rounded outline. Each piece covers a part of the card, at `origin` (pixels
// from the card's top left) and `pieceSize` big.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 cardSize;  // pixels
    vec2 origin;    // pixels
    vec2 pieceSize; // pixels
    float radius;   // pixels
    float tint;     // the white's alpha
};
layout(binding = 1) uniform sampler2D blurred;

void main()
{
    vec2 at = origin + qt_TexCoord0 * pieceSize;
    vec4 frosted = texture(blurred, at / cardSize) * (1.0 - tint) + vec4(tint);
    // Distance to the rounded outline, antialiased over one pixel.
    vec2 p = abs(at - 0.5 * cardSize) - (0.5 * cardSize - vec2(radius));
    float d = length(max(p, 0.0)) + min(max(p.x, p.y), 0.0) - radius;
    fragColor = frosted * clamp(0.5 - d, 0.0, 1.0) * qt_Opacity;
}
