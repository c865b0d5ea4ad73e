import QtQuick

// One step of BackdropBlur: `source` at half its size, four taps around each point.
ShaderEffect {
    property variant source
    property real xStep: 1 / width
    property real yStep: 1 / height
    visible: false
    smooth: true
    vertexShader: "qrc:/kalvo/shaders/dilog/backdrop_blur_step.vert.qsb"
    fragmentShader: "qrc:/kalvo/shaders/dilog/backdrop_blur_step.frag.qsb"
}
