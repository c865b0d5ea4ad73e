import QtQuick
import Kalvo

// The mark under the selected lesson tab. An unselected tab keeps its room, so its title stays
// where it is.
Image {
    property bool selected
    width: ScreenUtil.w(24)
    height: ScreenUtil.h(6)
    source: "qrc:/assets/images/lesson/tab_down.png"
    opacity: selected ? 1 : 0
}
