import QtQuick
import Kalvo

// The teacher is still writing: three dots that swell one after the other, only while shown.
MarkDots {
    dot: ScreenUtil.r(10)
    color: "#1EF9FF"
    implicitWidth: dot * 4.6
    height: dot * 2
}
