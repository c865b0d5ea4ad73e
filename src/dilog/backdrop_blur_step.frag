#version 440
layout(location = 0) in vec2 tap0;
layout(location = 1) in vec2 tap1;
layout(location = 2) in vec2 tap2;
layout(location = 3) in vec2 tap3;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float xStep;
    float yStep;
};
layout(binding = 1) uniform sampler2D source;

void main()
{
    fragColor = 0.25 * (texture(source, tap0) + texture(source, tap1) + texture(source, tap2) + texture(source, tap3))
                * qt_Opacity;
}
