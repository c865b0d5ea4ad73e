#version 440
// The inside of the sign-in card's frosted glass, where the outline cuts nothing: the blurred
// backdrop under translucent white, opaque, so that the window skips the slide behind it.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 cardSize;  // pixels
    vec2 origin;    // pixels
    vec2 pieceSize; // pixels
    float tint;     // the white's alpha
};
layout(binding = 1) uniform sampler2D blurred;

void main()
{
    vec2 at = origin + qt_TexCoord0 * pieceSize;
    fragColor = (texture(blurred, at / cardSize) * (1.0 - tint) + vec4(tint)) * qt_Opacity;
}
