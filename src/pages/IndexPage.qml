import QtQuick

PlaceholderPage {
    title: "首页"
}
