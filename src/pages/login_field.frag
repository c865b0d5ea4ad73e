#version 440
// The outline of a sign-in field: a pill filled with one colour and bordered with another,
// each edge antialiased over one pixel. One quad, where a rounded Rectangle is hundreds of thin
// triangles that the software renderer sets up one by one every frame.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 boxSize;      // pixels
    float radius;      // pixels
    float borderWidth; // pixels
    vec4 fillColor;    // premultiplied
    vec4 borderColor;  // premultiplied
};

void main()
{
    vec2 at = qt_TexCoord0 * boxSize;
    // Distance to the outline (negative inside), then to the border's inner edge.
    vec2 p = abs(at - 0.5 * boxSize) - (0.5 * boxSize - vec2(radius));
    float d = length(max(p, 0.0)) + min(max(p.x, p.y), 0.0) - radius;
    float box = clamp(0.5 - d, 0.0, 1.0);
    float fill = clamp(0.5 - (d + borderWidth), 0.0, 1.0);
    fragColor = (borderColor * (box - fill) + fillColor * fill) * qt_Opacity;
}
