import QtQuick
import Kalvo
import Kalvo.Core

// One lesson of the course list: number, title, day, scores and knowledge points, the cover
// of a lesson not open yet, and the lesson's print panel.
Item {
    id: card
    required property int index
    required property ListPageState page
    required property string number
    required property string name
    required property string day
    required property bool isClosed
    required property var quiz
    required property var practice
    required property var wrong
    required property var knowledges
    required property string doneText
    required property int knowledgeCount
    required property bool doneBelow
    required property bool doneAll
    required property bool printOpen
    required property var choices
    required property bool printing

    readonly property bool showInfo: page.isShowInfo
    readonly property color middle: "#FFEE52"

    function hasChoice(material: string): bool {
        return choices.some(c => c.material === material)
    }
    function isChosen(material: string): bool {
        return choices.some(c => c.material === material && c.selected)
    }

    objectName: "lessonCard_" + index
    width: ((GridView.view as GridView)?.cellWidth ?? ScreenUtil.w(603)) - ScreenUtil.w(30)
    height: width * 156 / 573

    // A tap anywhere that no control takes is a tap on the card.
    MouseArea {
        anchors.fill: parent
        onClicked: card.page.cardTapped(card.index)
    }

    Image {
        anchors.fill: parent
        source: card.page.cardPicture
    }

    component StatGroup: Row {
        id: group
        property string label
        property var stat
        property color labelColor
        spacing: ScreenUtil.w(4)
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: group.label
            color: group.labelColor
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(15)
        }
        Text {
            objectName: "value"
            anchors.verticalCenter: parent.verticalCenter
            visible: group.stat.kind !== "label"
            text: group.stat.text
            textFormat: Text.PlainText
            color: group.stat.color
            font.family: group.stat.kind === "number" ? "HarmonyOS Sans Bold" : "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(18)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: group.stat.kind === "number"
            text: group.stat.unit
            color: group.labelColor
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(15)
        }
    }

    component StripDivider: Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(1, ScreenUtil.w(1))
        height: ScreenUtil.w(14)
        color: Qt.rgba(1, 1, 1, 0.3)
    }

    Item {
        id: topRow
        x: ScreenUtil.w(20)
        y: ScreenUtil.w(20)
        width: card.width - ScreenUtil.w(40)
        height: ScreenUtil.w(33)

        Text {
            objectName: "number"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - (card.showInfo ? infoRow.width + ScreenUtil.w(10) : 0)
            text: card.number
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.family: "HarmonyOS Sans Bold"
            font.pixelSize: ScreenUtil.sp(20)
        }

        Row {
            id: infoRow
            objectName: "infoRow"
            visible: card.showInfo
            anchors.right: parent.right
            height: parent.height
            spacing: ScreenUtil.w(8)

            Rectangle {
                objectName: "strip"
                height: ScreenUtil.w(33)
                width: stripRow.width + ScreenUtil.w(20)
                radius: ScreenUtil.r(8)
                color: Qt.rgba(0, 0, 0, 0.12)
                Row {
                    id: stripRow
                    anchors.centerIn: parent
                    height: parent.height
                    spacing: ScreenUtil.w(8)
                    StatGroup {
                        objectName: "quizStat"
                        anchors.verticalCenter: parent.verticalCenter
                        label: "课后小测"
                        stat: card.quiz
                        labelColor: card.middle
                    }
                    StripDivider {}
                    StatGroup {
                        objectName: "practiceStat"
                        anchors.verticalCenter: parent.verticalCenter
                        label: "强化练习"
                        stat: card.practice
                        labelColor: card.middle
                    }
                    StripDivider {}
                    StatGroup {
                        objectName: "wrongStat"
                        anchors.verticalCenter: parent.verticalCenter
                        label: "错题"
                        stat: card.wrong
                        labelColor: card.middle
                    }
                }
            }

            Rectangle {
                objectName: "printButton"
                height: ScreenUtil.w(33)
                width: ScreenUtil.w(62)
                radius: ScreenUtil.r(8)
                color: Qt.rgba(1, 0xEE / 255, 0x52 / 255, 0.3)
                Text {
                    anchors.centerIn: parent
                    text: "打印"
                    color: card.middle
                    font.family: "HarmonyOS Sans Bold"
                    font.pixelSize: ScreenUtil.sp(16)
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: card.page.printButtonTapped(card.index)
                }
            }
        }
    }

    Item {
        id: titleRow
        x: ScreenUtil.w(20)
        anchors.top: topRow.bottom
        anchors.topMargin: ScreenUtil.w(10)
        width: card.width - ScreenUtil.w(40)
        height: ScreenUtil.w(36)

        Text {
            objectName: "name"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - dayText.width - ScreenUtil.w(12)
            text: card.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "white"
            font.family: "HarmonyOS Sans Bold"
            font.pixelSize: ScreenUtil.sp(26)
        }
        Text {
            id: dayText
            objectName: "day"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width * 0.4)
            text: card.day
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Qt.rgba(1, 1, 1, 0.8)
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(16)
        }
    }

    Row {
        objectName: "knowledgeRow"
        visible: card.showInfo
        x: ScreenUtil.w(20)
        anchors.top: titleRow.bottom
        anchors.topMargin: ScreenUtil.w(10)

        Repeater {
            model: card.knowledges
            delegate: Column {
                required property var modelData
                objectName: "knowledge"
                width: ScreenUtil.w(modelData.columnWidth)
                spacing: ScreenUtil.w(4)
                Text {
                    width: ScreenUtil.w(parent.modelData.barWidth)
                    text: parent.modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Qt.rgba(1, 1, 1, 0.5)
                    font.family: "HarmonyOS Sans"
                    font.pixelSize: ScreenUtil.sp(14)
                }
                Rectangle {
                    objectName: "bar"
                    width: ScreenUtil.w(parent.modelData.barWidth)
                    height: ScreenUtil.w(5)
                    radius: ScreenUtil.r(3)
                    color: parent.modelData.color
                }
            }
        }
    }

    Row {
        objectName: "progress"
        visible: card.showInfo && card.doneBelow
        anchors.right: parent.right
        anchors.rightMargin: ScreenUtil.w(20)
        anchors.bottom: parent.bottom
        anchors.bottomMargin: ScreenUtil.w(14)
        Text {
            anchors.baseline: ofTotal.baseline
            text: card.doneText
            textFormat: Text.PlainText
            color: card.middle
            font.family: "HarmonyOS Sans Bold"
            font.pixelSize: ScreenUtil.sp(32)
        }
        Text {
            id: ofTotal
            anchors.bottom: parent.bottom
            text: "/" + card.knowledgeCount
            color: Qt.rgba(1, 1, 1, 0.8)
            font.family: "HarmonyOS Sans"
            font.pixelSize: ScreenUtil.sp(18)
        }
    }

    Image {
        objectName: "doneBadge"
        visible: card.showInfo && card.doneAll
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        width: ScreenUtil.w(94)
        height: ScreenUtil.w(94)
        source: "qrc:/assets/images/lesson/lesson-done.png"
    }

    Rectangle {
        objectName: "cover"
        visible: card.isClosed
        anchors.fill: parent
        radius: ScreenUtil.r(20)
        color: Qt.rgba(0, 0, 0, 0.5)
        Column {
            anchors.centerIn: parent
            spacing: ScreenUtil.w(8)
            Image {
                anchors.horizontalCenter: parent.horizontalCenter
                width: ScreenUtil.w(25)
                height: ScreenUtil.w(25)
                source: "qrc:/assets/images/lesson/no_open.png"
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: "暂未开放"
                color: "white"
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(18)
            }
        }
        // Whatever lies under the cover, a tap on it is a tap on the card.
        MouseArea {
            anchors.fill: parent
            onClicked: card.page.cardTapped(card.index)
        }
    }

    component Choice: Item {
        id: choice
        property string material
        property string label
        property bool chosen
        property color labelColor
        signal tapped()
        objectName: "choice_" + material
        width: choiceRow.width
        height: choiceRow.height
        Row {
            id: choiceRow
            spacing: ScreenUtil.w(6)
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: ScreenUtil.w(20)
                height: ScreenUtil.w(20)
                source: choice.chosen ? "qrc:/assets/images/lesson/print_selected.png"
                                      : "qrc:/assets/images/lesson/print_select_bg.png"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: choice.label
                color: choice.labelColor
                font.family: "HarmonyOS Sans"
                font.pixelSize: ScreenUtil.sp(18)
            }
        }
        MouseArea {
            anchors.fill: parent
            anchors.margins: -ScreenUtil.w(6)
            onClicked: choice.tapped()
        }
    }

    Rectangle {
        objectName: "printPanel"
        visible: card.printOpen
        anchors.fill: parent
        radius: ScreenUtil.r(20)
        color: Qt.rgba(0, 0, 0, 0.5)

        // The panel's free area is the card's: it counts as activity and opens nothing.
        MouseArea {
            anchors.fill: parent
            onClicked: card.page.cardTapped(card.index)
        }

        Image {
            objectName: "printClose"
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.margins: ScreenUtil.w(14)
            width: ScreenUtil.w(20)
            height: ScreenUtil.w(20)
            source: "qrc:/assets/images/lesson/print_close.png"
            MouseArea {
                anchors.fill: parent
                anchors.margins: -ScreenUtil.w(10)
                onClicked: card.page.closePrintPanel(card.index)
            }
        }

        Column {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: ScreenUtil.w(6)
            spacing: ScreenUtil.w(17)

            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: ScreenUtil.w(30)
                Choice {
                    material: "textbook"
                    label: "教材"
                    visible: card.hasChoice(material)
                    chosen: card.isChosen(material)
                    labelColor: card.middle
                    onTapped: card.page.choiceTapped(card.index, material)
                }
                Choice {
                    material: "standard"
                    label: "强化练习"
                    visible: card.hasChoice(material)
                    chosen: card.isChosen(material)
                    labelColor: card.middle
                    onTapped: card.page.choiceTapped(card.index, material)
                }
                Choice {
                    material: "exam"
                    label: "课后小测"
                    visible: card.hasChoice(material)
                    chosen: card.isChosen(material)
                    labelColor: card.middle
                    onTapped: card.page.choiceTapped(card.index, material)
                }
            }

            Rectangle {
                objectName: "printSubmit"
                anchors.horizontalCenter: parent.horizontalCenter
                width: ScreenUtil.w(100)
                height: ScreenUtil.w(31)
                radius: ScreenUtil.r(8)
                color: card.middle
                opacity: card.printing ? 0.5 : 1
                Text {
                    anchors.centerIn: parent
                    text: "打印"
                    color: "black"
                    font.family: "HarmonyOS Sans Bold"
                    font.pixelSize: ScreenUtil.sp(16)
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: card.page.printTapped(card.index)
                }
            }
        }
    }
}
