import QtQuick
import Kalvo
import Kalvo.Core

// The sign-in page (route "login"): the slideshow, the frosted card with the two fields and
// the login button, and the clock. It scales by its own factors, not by ScreenUtil: the
// design frame is set up only from the home page on.
Item {
    id: page
    readonly property real dx: width / 1920
    readonly property real dy: height / 1080
    property alias pageState: loginState
    // The window shows the page once its first picture and the card's pictures are in, so
    // that its first frame holds the whole page. They are decoded off the UI thread while the
    // page is made (the logo alone, scaled as it is read, took 10 ms there).
    readonly property bool readyToShow: foregroundLayer.pictureSettled && settled(logo)
                                        && settled(loginButton) && phoneField.prefixSettled
                                        && passwordField.prefixSettled && settled(firstFrost)
    function settled(image) {
        return image.status === Image.Ready || image.status === Image.Error || image.status === Image.Null
    }
    // The picture behind is asked for once the first frame is on screen: asked for together,
    // the two were decoded one after the other, the one behind first; asked for as the first
    // came in, it was decoded while the first frame was drawn. It shows 15 s later.
    property bool firstPictureIn: false
    Connections {
        target: page.readyToShow && !page.firstPictureIn ? page.Window.window : null
        function onFrameSwapped() { page.firstPictureIn = true }
    }

    // The first frame of the run draws the card's blur worked out ahead from the first slide
    // (see login_first_frost.h): the card's own blur takes five offscreen passes, whose shaders
    // that frame would wait for. They are made on the frames after it; every later sign-in page
    // blurs on its own at once.
    property bool drawsFirstFrame: false
    readonly property url firstFrostSource: drawsFirstFrame
                                            ? loginState.firstFrostSource(width, height, Qt.rect(card.x, card.y, card.width, card.height))
                                            : ""
    // The card's own blur also stands in while the one worked out ahead is not in (the window
    // shown at another size than it was laid out at asks for it anew).
    readonly property bool blurLive: String(firstFrostSource) === "" || firstPictureIn
                                     || firstFrost.status !== Image.Ready

    Component.onCompleted: {
        drawsFirstFrame = !(Window.window && Window.window.visible)
        updateStrip.startUpdater()
    }

    // The back action: refused, unless it is the second within a second (then we leave).
    function handleBack() {
        loginState._onWillPop()
        return true
    }

    LoginPageState {
        id: loginState
        phone: phoneField.text
        password: passwordField.text
        onFocusPasswordRequested: passwordField.forceActiveFocus()
        onUnfocusRequested: page.forceActiveFocus()
        onLeaveRequested: Qt.quit()
    }

    // Drives the slideshow's drawing while the page is on screen.
    FrameAnimation {
        id: frames
        running: page.visible
        // What lies behind the card moves by a fraction of one of its blurred pixels from one
        // frame to the next: the card takes it again on every other frame, and at most 20 times
        // a second.
        property real backdropTakenAt: -1
        property int backdropFrame: -2
        onRunningChanged: if (running) { backdropFrame = -2; backdropTakenAt = -1 } // counted anew
        onTriggered: {
            if (currentFrame - backdropFrame >= 2 && elapsedTime - backdropTakenAt >= 0.05) {
                backdropFrame = currentFrame
                backdropTakenAt = elapsedTime
                backdropSource.scheduleUpdate()
            }
        }
    }
    readonly property real foregroundProgress: {
        frames.currentFrame
        loginState.foregroundIndex
        loginState.frontLayer
        return loginState.layerProgress(true)
    }
    readonly property real backgroundProgress: {
        frames.currentFrame
        loginState.backgroundIndex
        loginState.frontLayer
        return loginState.layerProgress(false)
    }

    // A tap that no control takes removes the focus from the fields.
    MouseArea {
        anchors.fill: parent
        onClicked: page.forceActiveFocus()
    }

    Item {
        id: slides
        anchors.fill: parent
        clip: true

        // The layer behind is drawn only while the one in front lets it show. While the page is
        // covered the layers stand still (see LoginSlideLayer.following).
        LoginSlideLayer {
            id: foregroundLayer
            objectName: "foregroundLayer"
            anchors.fill: parent
            following: page.visible
            Binding on z {
                value: loginState.frontLayer === "foreground" ? 1 : 0
                when: page.visible
                restoreMode: Binding.RestoreNone
            }
            Binding on visible {
                value: foregroundLayer.z === 1 || !backgroundLayer.coversAll
                when: page.visible
                restoreMode: Binding.RestoreNone
            }
            dx: page.dx
            dy: page.dy
            source: loginState.backgroundSource(loginState.foregroundIndex)
            slogan: loginState.slogans[loginState.foregroundSloganIndex][0]
            sourceLine: loginState.slogans[loginState.foregroundSloganIndex][1]
            pictureScale: loginState.scaleAt(page.foregroundProgress)
            fade: loginState.opacityAt(page.foregroundProgress)
        }
        LoginSlideLayer {
            id: backgroundLayer
            objectName: "backgroundLayer"
            anchors.fill: parent
            following: page.visible
            Binding on z {
                value: loginState.frontLayer === "background" ? 1 : 0
                when: page.visible
                restoreMode: Binding.RestoreNone
            }
            Binding on visible {
                value: backgroundLayer.z === 1 || !foregroundLayer.coversAll
                when: page.visible
                restoreMode: Binding.RestoreNone
            }
            dx: page.dx
            dy: page.dy
            source: page.firstPictureIn ? loginState.backgroundSource(loginState.backgroundIndex) : ""
            slogan: loginState.slogans[loginState.backgroundSloganIndex][0]
            sourceLine: loginState.slogans[loginState.backgroundSloganIndex][1]
            pictureScale: loginState.scaleAt(page.backgroundProgress)
            fade: loginState.opacityAt(page.backgroundProgress)
        }
    }

    // The frosted card: what lies behind it, blurred, under translucent white.
    Item {
        id: card
        objectName: "card"
        x: 100 * page.dx
        width: 400 * page.dx
        height: 780 * page.dy
        anchors.verticalCenter: parent.verticalCenter

        // Only the part of the slides behind the card, at a quarter of its size, blurred at
        // that size too: the blur holds nothing finer.
        ShaderEffectSource {
            id: backdropSource
            sourceItem: page.blurLive ? slides : null
            sourceRect: Qt.rect(card.x, card.y, card.width, card.height)
            width: blur.width
            height: blur.height
            textureSize.width: blur.width
            textureSize.height: blur.height
            live: false // taken again by the page's frames
        }
        // Its smaller levels, each the one before drawn at half its size, as a mipmap holds
        // them: built by the software renderer as a mipmap, they cost about 60 ms of the first
        // frame.
        component HalfLevel: ShaderEffectSource {
            id: halfLevel
            required property Item before
            required property bool live
            sourceItem: halfLevel.live ? halfLevel.before : null
            hideSource: true
            width: Math.max(1, Math.floor(halfLevel.before.width / 2))
            height: Math.max(1, Math.floor(halfLevel.before.height / 2))
            textureSize.width: width
            textureSize.height: height
            smooth: true
        }
        HalfLevel { id: level1; before: backdropSource; live: page.blurLive }
        HalfLevel { id: level2; before: level1; live: page.blurLive }
        HalfLevel { id: level3; before: level2; live: page.blurLive; visible: false }
        ShaderEffect {
            id: blur
            width: Math.ceil(card.width / 4)
            height: Math.ceil(card.height / 4)
            visible: false
            property variant level1: level1
            property variant level2: level2
            property variant level3: level3
            property size texel: Qt.size(1 / card.width, 1 / card.height)
            fragmentShader: "qrc:/kalvo/shaders/pages/login_frosted_blur.frag.qsb"
        }
        ShaderEffectSource {
            id: blurredSource
            sourceItem: page.blurLive ? blur : null
            hideSource: true
            visible: false
            live: page.visible
            smooth: true
        }
        // The blur of the first frame of the run, worked out ahead; a texture of the same size
        // and filtering as the card's own.
        Image {
            id: firstFrost
            objectName: "firstFrost"
            visible: false
            asynchronous: true
            cache: false
            smooth: true
            source: page.firstPictureIn ? "" : page.firstFrostSource
        }
        readonly property Item blurred: page.blurLive ? blurredSource : firstFrost
        // The glass in five pieces: the inside, which the outline does not cut, drawn opaque
        // (the window then skips the slide behind it), and the rim around it, cut to the
        // rounded outline: a band at the top and bottom holding the corners, and a pixel-wide
        // strip at each side for an edge between pixels.
        component FrostPiece: ShaderEffect {
            property variant blurred
            property size cardSize
            property point origin: Qt.point(x, y)
            property size pieceSize: Qt.size(width, height)
            property real radius
            property real tint: 0x2E / 255
            fragmentShader: "qrc:/kalvo/shaders/pages/login_frosted.frag.qsb"
        }
        readonly property real radius: 28 * page.dx
        readonly property size glassSize: Qt.size(width, height)
        FrostPiece {
            objectName: "frostInside"
            x: 1
            y: card.radius
            width: card.width - 2
            height: card.height - 2 * card.radius
            blurred: card.blurred
            cardSize: card.glassSize
            blending: false
            fragmentShader: "qrc:/kalvo/shaders/pages/login_frosted_inside.frag.qsb"
        }
        FrostPiece {
            width: card.width
            height: card.radius
            blurred: card.blurred
            cardSize: card.glassSize
            radius: card.radius
        }
        FrostPiece {
            y: card.height - card.radius
            width: card.width
            height: card.radius
            blurred: card.blurred
            cardSize: card.glassSize
            radius: card.radius
        }
        FrostPiece {
            y: card.radius
            width: 1
            height: card.height - 2 * card.radius
            blurred: card.blurred
            cardSize: card.glassSize
            radius: card.radius
        }
        FrostPiece {
            x: card.width - 1
            y: card.radius
            width: 1
            height: card.height - 2 * card.radius
            blurred: card.blurred
            cardSize: card.glassSize
            radius: card.radius
        }
        Rectangle {
            anchors.fill: parent
            radius: card.radius
            color: "transparent"
            border.width: Math.max(1, 1.5 * page.dx)
            border.color: "#66FFFFFF"
        }

        Image {
            id: logo
            objectName: "logo"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 80 * page.dy
            width: 240 * page.dx
            height: 200 * page.dy
            source: loginState.cardSource("assets/images/logo.png")
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 480
            sourceSize.height: 400
        }

        LoginField {
            id: phoneField
            objectName: "phoneField"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 340 * page.dy
            width: 320 * page.dx
            height: 64 * page.dy
            dx: page.dx
            dy: page.dy
            placeholderText: "请输入手机号"
            prefixSource: "qrc:/assets/images/input_phone.png"
            maximumLength: 11
            inputMethodHints: Qt.ImhPreferNumbers | Qt.ImhNoPredictiveText
            KeyNavigation.tab: passwordField
            onAccepted: loginState.phoneSubmitted()
        }

        LoginField {
            id: passwordField
            objectName: "passwordField"
            anchors.horizontalCenter: parent.horizontalCenter
            y: 434 * page.dy
            width: 320 * page.dx
            height: 64 * page.dy
            dx: page.dx
            dy: page.dy
            placeholderText: "请输入密码"
            prefixSource: "qrc:/assets/images/input_pwd.png"
            echoMode: TextInput.Password
            passwordCharacter: "•"
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
            onAccepted: loginState.passwordSubmitted()
        }

        Image {
            id: loginButton
            objectName: "loginButton"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 90 * page.dy
            width: 320 * page.dx
            height: 80 * page.dy
            source: loginState.cardSource("assets/images/login_btn.png")
            asynchronous: true
            sourceSize.width: 640
            sourceSize.height: 160
            opacity: loginState.isLogging ? 0.7 : (buttonArea.pressed ? 0.85 : 1)
            MouseArea {
                id: buttonArea
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: loginState.toLogin()
            }
        }
    }

    // Its date line hangs 32 pixels below the clock's box.
    ClockWidget {
        id: clock
        objectName: "clock"
        anchors.right: parent.right
        anchors.rightMargin: 50 * page.dx
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 113 * page.dy
    }

    // Topmost: the update strip over the page's top right corner.
    UpdateStrip {
        id: updateStrip
        objectName: "updateStrip"
        dx: page.dx
        dy: page.dy
    }
}
