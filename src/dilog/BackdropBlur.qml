import QtQuick

// A radius-64 fast blur of `source` over the whole item. Such a blur shows only its three
// smallest levels (1/8, 1/16 and 1/32 of the item), so the source is drawn straight at a quarter
// of the size, and each step halves the picture, averaging four taps around each point; the
// result mixes the last three as the fast blur weighs them.
Item {
    id: blur
    property Item source
    // Hides the source from the window while the blur shows: for an opaque source that the blur
    // covers whole, so the window does not draw what nobody sees.
    property bool hideSource: false
    // Black laid over the blur, 0 to 1.
    property real dim: 0
    // The source has no transparent parts: the blur is drawn without blending.
    property bool opaque: hideSource

    // The level sizes of a fast blur of this item: its size rounded up to 32, then halved.
    readonly property int baseWidth: Math.ceil(width / 32) * 32
    readonly property int baseHeight: Math.ceil(height / 32) * 32

    // The texture is as big as asked for, not as big as the source (which is the default).
    ShaderEffectSource {
        id: quarter
        width: blur.baseWidth / 4
        height: blur.baseHeight / 4
        textureSize.width: width
        textureSize.height: height
        sourceItem: blur.source
        hideSource: blur.hideSource && blur.visible
        live: true
        visible: false
        smooth: true
    }
    BackdropBlurStep { id: step1; source: quarter; width: quarter.width / 2; height: quarter.height / 2 }
    ShaderEffectSource { id: eighth; anchors.fill: step1; sourceItem: step1; hideSource: true; visible: false; smooth: true }
    BackdropBlurStep { id: step2; source: eighth; width: eighth.width / 2; height: eighth.height / 2 }
    ShaderEffectSource { id: sixteenth; anchors.fill: step2; sourceItem: step2; hideSource: true; visible: false; smooth: true }
    BackdropBlurStep { id: step3; source: sixteenth; width: sixteenth.width / 2; height: sixteenth.height / 2 }
    ShaderEffectSource { id: thirtySecond; anchors.fill: step3; sourceItem: step3; hideSource: true; visible: false; smooth: true }

    // The mix is as smooth as its finest level: worked out at that level's size, then stretched
    // over the item, opaque as its source.
    ShaderEffect {
        id: mix
        width: eighth.width
        height: eighth.height
        visible: false
        property variant level1: eighth
        property variant level2: sixteenth
        property variant level3: thirtySecond
        property real dim: blur.dim
        fragmentShader: "qrc:/kalvo/shaders/dilog/backdrop_blur.frag.qsb"
    }
    ShaderEffectSource { id: mixed; sourceItem: mix; hideSource: true; visible: false; smooth: true }
    ShaderEffect {
        anchors.fill: parent
        property variant source: mixed
        blending: !blur.opaque
    }
}
