#version 440
// Four taps about one output pixel away, turned a little off the axes, so that halving the
// picture leaves no grid in it.
layout(location = 0) in vec4 qt_Vertex;
layout(location = 1) in vec2 qt_MultiTexCoord0;
layout(location = 0) out vec2 tap0;
layout(location = 1) out vec2 tap1;
layout(location = 2) out vec2 tap2;
layout(location = 3) out vec2 tap3;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    float xStep; // one output pixel, in texture coordinates
    float yStep;
};

void main()
{
    vec2 t = qt_MultiTexCoord0;
    tap0 = vec2(t.x + xStep, t.y + 0.36 * yStep);
    tap1 = vec2(t.x + 0.36 * xStep, t.y - yStep);
    tap2 = vec2(t.x - 0.36 * xStep, t.y + yStep);
    tap3 = vec2(t.x - xStep, t.y - 0.36 * yStep);
    gl_Position = qt_Matrix * qt_Vertex;
}
