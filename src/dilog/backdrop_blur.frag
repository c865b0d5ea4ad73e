#version 440
// The three smallest levels, weighed as a radius-64 fast blur weighs them, under black.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float dim; // the black's alpha
};
layout(binding = 1) uniform sampler2D level1;
layout(binding = 2) uniform sampler2D level2;
layout(binding = 3) uniform sampler2D level3;

void main()
{
    vec4 blurred = 0.2 * texture(level1, qt_TexCoord0) + 0.4 * texture(level2, qt_TexCoord0)
                   + 0.4 * texture(level3, qt_TexCoord0);
    fragColor = vec4(blurred.rgb * (1.0 - dim), blurred.a * (1.0 - dim) + dim) * qt_Opacity;
}
