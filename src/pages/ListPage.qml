import QtQuick
import Kalvo
import Kalvo.Core

// The course list of one school stage and subject: the textbook chosen by its four filters,
// and its lessons as cards.
Item {
    id: page
    // Ids are whole numbers of any size: a QML int would cut them to 32 bits.
    required property real sectionId
    required property real subjectId
    required property bool isShowInfo
    required property string subject
    property real routeId

    ListProvider {
        id: holder
        sectionId: page.sectionId
        subjectId: page.subjectId
    }
    ListPageState {
        id: pageState
        provider: holder
        sectionId: page.sectionId
        isShowInfo: page.isShowInfo
        subject: page.subject
        routeId: page.routeId
    }

    // The filter panel's run, 0 closed to 1 open, and its eased progress.
    property real filterRun: pageState.isFilterOpen ? 1 : 0
    Behavior on filterRun {
        NumberAnimation { duration: 300 }
    }
    readonly property real filterProgress: pageState.easeOut(filterRun)

    Image {
        anchors.fill: parent
        source: "qrc:/assets/images/lesson/list_bg.png"
        fillMode: Image.PreserveAspectCrop
    }

    StepSpinner {
        objectName: "spinner"
        anchors.centerIn: parent
        width: ScreenUtil.w(96)
        height: ScreenUtil.w(96)
        running: holder.loading
        visible: holder.loading
        color: "#1EF9FF"
    }

    Item {
        id: content
        objectName: "content"
        anchors.fill: parent
        // Kept while hidden, so the grid keeps its place across reloads.
        visible: !holder.loading && !holder.error

        Item {
            id: header
            objectName: "header"
            y: ScreenUtil.h(35)
            width: parent.width
            height: pageState.showHeaderButtons ? ScreenUtil.w(82) : ScreenUtil.w(35)
            // What the back control, the arrow and the buttons leave for the title.
            readonly property real titleRoom: Math.max(0, (headerButtons.visible ? headerButtons.x - ScreenUtil.w(20)
                                                                               : width - ScreenUtil.w(30))
                                                          - headerLeft.x - backControl.width - separator.width
                                                          - 2 * headerLeft.spacing - titleRow.spacing - titleArrow.width)

            Row {
                id: headerLeft
                x: ScreenUtil.w(30)
                anchors.verticalCenter: parent.verticalCenter
                spacing: ScreenUtil.w(20)

                Item {
                    id: backControl
                    objectName: "backControl"
                    anchors.verticalCenter: parent.verticalCenter
                    width: backRow.width
                    height: backRow.height
                    Row {
                        id: backRow
                        spacing: ScreenUtil.w(6)
                        Image {
                            anchors.verticalCenter: parent.verticalCenter
                            width: ScreenUtil.w(35)
                            height: ScreenUtil.w(35)
                            source: "qrc:/assets/images/back.png"
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "返回"
                            color: "white"
                            font.family: "HarmonyOS Sans"
                            font.pixelSize: ScreenUtil.sp(26)
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: pageState.back()
                    }
                }
                Rectangle {
                    id: separator
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.max(1, ScreenUtil.w(1))
                    height: ScreenUtil.w(24)
                    color: Qt.rgba(1, 1, 1, 0.7)
                }
                Item {
                    objectName: "titleControl"
                    anchors.verticalCenter: parent.verticalCenter
                    width: titleRow.width
                    height: Math.max(titleRow.height, ScreenUtil.w(44))
                    Row {
                        id: titleRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: ScreenUtil.w(10)
                        Text {
                            objectName: "title"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, header.titleRoom)
                            text: pageState.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: "white"
                            font.family: "HarmonyOS Sans Bold"
                            font.pixelSize: ScreenUtil.sp(30)
                        }
                        Image {
                            id: titleArrow
                            anchors.verticalCenter: parent.verticalCenter
                            width: ScreenUtil.w(24)
                            height: ScreenUtil.w(24)
                            source: "qrc:/assets/images/lesson/arrow.png"
                            rotation: 180 * page.filterProgress
                        }
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: pageState.toggleFilter()
                    }
                }
            }

            Row {
                id: headerButtons
                objectName: "headerButtons"
                visible: pageState.showHeaderButtons
                anchors.right: parent.right
                anchors.rightMargin: ScreenUtil.w(70)
                anchors.verticalCenter: parent.verticalCenter
                spacing: ScreenUtil.w(20)
                Image {
                    objectName: "practiceButton"
                    width: ScreenUtil.w(181)
                    height: ScreenUtil.w(82)
                    source: "qrc:/assets/images/lesson/break_through.png"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: pageState.practiceTapped()
                    }
                }
                Image {
                    objectName: "reviewBookButton"
                    width: ScreenUtil.w(181)
                    height: ScreenUtil.w(82)
                    source: "qrc:/assets/images/lesson/review_book.png"
                    MouseArea {
                        anchors.fill: parent
                        onClicked: pageState.reviewBookTapped()
                    }
                }
            }
        }

        Item {
            id: filterPanel
            objectName: "filterPanel"
            anchors.top: header.bottom
            anchors.topMargin: ScreenUtil.h(30)
            width: parent.width
            height: filterColumn.height * page.filterProgress
            clip: true

            Column {
                id: filterColumn
                x: ScreenUtil.w(70)
                width: parent.width - ScreenUtil.w(140)
                spacing: ScreenUtil.w(16)
                bottomPadding: ScreenUtil.w(35)

                Repeater {
                    model: pageState.filters
                    delegate: Item {
                        id: filterRow
                        required property string key
                        required property string label
                        required property ListChipModel chips
                        objectName: "filterRow_" + key
                        width: parent ? parent.width : 0
                        height: Math.max(rowLabel.height, chipFlow.height)

                        Text {
                            id: rowLabel
                            y: (ScreenUtil.w(44) - height) / 2
                            text: filterRow.label + "："
                            color: "white"
                            font.family: "HarmonyOS Sans Bold"
                            font.pixelSize: ScreenUtil.sp(24)
                        }
                        Flow {
                            id: chipFlow
                            x: rowLabel.width + ScreenUtil.w(10)
                            width: filterRow.width - x
                            spacing: ScreenUtil.w(10)

                            Repeater {
                                model: filterRow.chips
                                delegate: Rectangle {
                                    id: chip
                                    required property ListPageState page
                                    required property string rowKey
                                    required property string name
                                    required property bool selected
                                    required property int index
                                    objectName: "chip_" + rowKey + "_" + index
                                    width: chipText.width + ScreenUtil.w(40)
                                    height: ScreenUtil.w(44)
                                    radius: height / 2
                                    color: selected ? Qt.rgba(0, 0xDC / 255, 1, 0.3) : "transparent"

                                    Text {
                                        id: chipText
                                        objectName: "chipText"
                                        anchors.centerIn: parent
                                        width: Math.min(implicitWidth, chipFlow.width - ScreenUtil.w(40))
                                        text: chip.name
                                        textFormat: Text.PlainText
                                        elide: Text.ElideRight
                                        color: chip.selected ? "#1EF9FF" : Qt.rgba(1, 1, 1, 0.8)
                                        font.family: chip.selected ? "HarmonyOS Sans Bold" : "HarmonyOS Sans"
                                        font.pixelSize: ScreenUtil.sp(22)
                                    }
                                    MouseArea {
                                        anchors.fill: parent
                                        onClicked: chip.page.chipTapped(chip.rowKey, chip.index)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        Item {
            id: lessonArea
            objectName: "lessonArea"
            anchors.top: filterPanel.bottom
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.leftMargin: ScreenUtil.w(30)
            anchors.rightMargin: ScreenUtil.w(30)
            clip: true

            // Only the top corners are round: the lower ones fall below the area.
            Rectangle {
                width: parent.width
                height: parent.height + radius
                radius: ScreenUtil.r(30)
                color: Qt.rgba(0, 0, 0, 0.3)
            }

            GridView {
                id: grid
                objectName: "lessonGrid"
                readonly property real gap: ScreenUtil.w(30)
                anchors.fill: parent
                anchors.leftMargin: ScreenUtil.w(40)
                // Each cell carries the gap at its right, so the last column's overhangs the margin.
                anchors.rightMargin: ScreenUtil.w(40) - gap
                topMargin: ScreenUtil.w(40)
                bottomMargin: ScreenUtil.w(40) - gap
                cellWidth: width / 3
                cellHeight: (cellWidth - gap) * 156 / 573 + gap
                flickableDirection: Flickable.VerticalFlick
                boundsBehavior: Flickable.DragAndOvershootBounds
                model: pageState.lessons
                delegate: LessonCard {}
            }
        }
    }

    // Shown over the whole page while the last load failed.
    NetErrorDialog {
        id: netErrorSlot
        objectName: "netErrorSlot"
        anchors.fill: parent
        visible: holder.error
        onRetry: pageState.retry()
        onClose: pageState.closePage()
    }
}
