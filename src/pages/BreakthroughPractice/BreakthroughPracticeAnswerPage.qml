import QtQuick
import Kalvo

PlaceholderPage {
    required property int id
    // 1 the standard practice, 2 a personal one.
    required property int type
    required property string name
    title: name
    details: "id " + id + " · type " + type
}
