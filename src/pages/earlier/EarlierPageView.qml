import QtQuick
import Kalvo
import Kalvo.Core

// The item pages side by side, one in view: the student cannot swipe; the state moves it, over
// 300 ms or at once, and hears of the page shown as soon as it is more than half in view. Only
// the pages in view are made, so a countdown or quiz reached again starts afresh.
ListView {
    id: view
    required property EarlierPageState pageState

    // The item page, when not the frame's own (see EarlierLessonFrame).
    property Component itemPage: null
    // The page last told to the state.
    property int reported: 0

    objectName: "pageView"
    orientation: ListView.Horizontal
    interactive: false
    boundsBehavior: Flickable.StopAtBounds
    cacheBuffer: 0
    clip: true
    model: pageState.pages

    // Not "??": the compiled binding of Qt 6.4 leaves the view without a delegate.
    delegate: itemPage ? itemPage : frameItemPage

    Component {
        id: frameItemPage
        EarlierItemPage {
            width: view.width
            height: view.height
            pageState: view.pageState
            // The view also makes the page that only touches its edge: its content waits.
            inView: x < view.contentX + view.width - 1 && x + width > view.contentX + 1
        }
    }

    function pageAt(index) {
        return originX + index * width
    }

    NumberAnimation {
        id: move
        target: view
        property: "contentX"
        duration: 300
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
    }

    onContentXChanged: {
        if (width <= 0)
            return
        const page = Math.round((contentX - originX) / width)
        if (page !== reported && page >= 0 && page < count) {
            reported = page
            pageState.pageReported(page)
        }
    }
    // A new size keeps the page in view.
    onWidthChanged: if (!move.running) contentX = pageAt(reported)

    Connections {
        target: view.pageState
        function onMoveRequested(index, animated) {
            move.stop()
            if (animated) {
                move.from = view.contentX
                move.to = view.pageAt(index)
                move.start()
            } else {
                view.contentX = view.pageAt(index)
            }
        }
    }

    Component.onCompleted: {
        reported = pageState.currentIndex
        contentX = pageAt(reported)
        pageState.pageViewAttached = true
    }
    Component.onDestruction: pageState.pageViewAttached = false
}
